#include "installer/program_role.h"
#include "installer/run_state.h"

int main() {
    ResetForRun();
    return RunProgram();
}
