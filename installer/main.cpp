#include "installer/run_state.h"
#include "installer/setup_driver.h"
#include "platform/program_folder.h"

int main() {
    // The media lie beside Setup.exe, wherever it was started from.
    EnterProgramFolder();
    ResetForRun();
    return RunSetup();
}
