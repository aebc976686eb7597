#include "installer/program_role.h"
#include "installer/run_state.h"
#include "platform/program_folder.h"

int main() {
    // The media lie beside Setup.exe, wherever it was started from; the
    // uninstaller's pictures beside Uninstall.exe.
    EnterProgramFolder();
    ResetForRun();
    return RunProgram();
}
