// The Win32 cases on the SDL device: its environment is the process's.
#include "tests/standin/win32_cases.h"

#include <cstdlib>

void StartCaseDevice() {}

void SetCaseEnvironment(const char* name, const char* value) { setenv(name, value, 1); }
