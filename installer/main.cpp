#include "installer/program_role.h"
#include "installer/run_state.h"
<<<<<<< HEAD
=======
#include "installer/setup_driver.h"
#include "platform/program_folder.h"
>>>>>>> wt-links

int main() {
    // The media lie beside Setup.exe, wherever it was started from.
    EnterProgramFolder();
    ResetForRun();
    return RunProgram();
}
