/*
 * Rounds by comparing the distance above the floor with one half.
 */
#pragma once

#include <cmath>
#include <cstdint>

// Nearest integer, halves to the even neighbour (1.5 -> 2, 2.5 -> 2).
inline std::int64_t RoundHalfEven(double v) {
    double fl = std::floor(v);
    double diff = v - fl;
    if (diff > 0.5) return static_cast<std::int64_t>(fl) + 1;
    if (diff < 0.5) return static_cast<std::int64_t>(fl);
    std::int64_t f = static_cast<std::int64_t>(fl);
    // For -2.5 the floor -3 is odd, so the result is -2.
    return (f % 2 == 0) ? f : f + 1;
}
