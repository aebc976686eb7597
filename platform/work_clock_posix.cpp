/*
 * Reads the monotonic clock, unmoved by changes of the system date, as wrapping 32-bit
 * milliseconds.
 */
#include "platform/work_clock.h"

#include <time.h>

std::uint32_t WorkClockMs() {
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(t.tv_sec) * 1000u +
                                      static_cast<std::uint64_t>(t.tv_nsec) / 1000000u);
}
