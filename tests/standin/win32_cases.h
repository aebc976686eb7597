// What the table of Win32 cases needs of the device it runs on, beside
// the Win32 calls themselves: each device's program gives these.
#pragma once

// The device as a program starts on it.
void StartCaseDevice();
// Sets an environment variable as the device's user would.
void SetCaseEnvironment(const char* name, const char* value);
