#include "installer/run_state.h"
#include "installer/setup_driver.h"

int main() {
    ResetForRun();
    return RunSetup();
}
