// The Win32 cases on the sim device: its environment is the runner's.
#include "tests/standin/win32_cases.h"

#include "platform/standin/sim_device.h"

void StartCaseDevice() { sim::Reset(); }

void SetCaseEnvironment(const char* name, const char* value) { sim::SetEnvironment(name, value); }
