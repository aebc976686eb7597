// The real time that work takes, in milliseconds, for sizing work between
// input polls. Not the program's virtual clock: the simulator's time passes
// only as the program waits, and a copy must still answer a cancel soon in
// real time. Wraps after 49 days; take differences only.
#pragma once

#include <cstdint>

std::uint32_t WorkClockMs();
