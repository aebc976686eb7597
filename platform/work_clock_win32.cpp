#include "platform/work_clock.h"
#include "platform/win32api.h"

// KERNEL32 on every Windows; ticks of 10 to 16 ms are fine enough for
// blocks that take tens of milliseconds.
std::uint32_t WorkClockMs() { return GetTickCount(); }
