#include "installer/setup_driver.h"

int main() { return RunSetup(); }
