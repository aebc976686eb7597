// PutPixel for positions worked out in 32 bits, as the text, picture and
// widget drawing does: a position outside the 16-bit range is dropped
// instead of wrapping round onto the screen, so a long text, a large
// picture or a widget far off an edge is cut there.
#pragma once

#include "graphics/drawing.h"
#include "platform/frame_size.h"

#include <algorithm>
#include <cstdint>

inline void PlotPixel(std::int32_t x, std::int32_t y, Color16 c) {
    if (x < INT16_MIN || x > INT16_MAX || y < INT16_MIN || y > INT16_MAX) return;
    PutPixel(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), c);
}

// Bounds of a span worked out in 32 bits, for the 16-bit box fills: held
// just off the frame, which keeps the span's on-frame pixels and its ends
// distinct whatever the 32-bit values were.
inline std::int16_t ClampX(std::int32_t v) { return static_cast<std::int16_t>(std::clamp(v, -1, FrameWidth)); }
inline std::int16_t ClampY(std::int32_t v) { return static_cast<std::int16_t>(std::clamp(v, -1, FrameHeight)); }
