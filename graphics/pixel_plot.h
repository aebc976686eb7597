// PutPixel for positions worked out in 32 bits, as the text and picture
// drawing does: a position outside the 16-bit range is dropped instead of
// wrapping round onto the screen, so a long text or a large picture near
// an edge is cut there.
#pragma once

#include "graphics/drawing.h"

#include <cstdint>

inline void PlotPixel(std::int32_t x, std::int32_t y, Color16 c) {
    if (x < INT16_MIN || x > INT16_MAX || y < INT16_MIN || y > INT16_MAX) return;
    PutPixel(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), c);
}
