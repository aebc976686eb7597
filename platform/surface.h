// 16-bit RGB565 surfaces, the frame buffer among them, and the few pixel
// operations the drawing layer builds on. Surface operations do not clip;
// the frame operations keep every write inside the frame buffer.
#pragma once

#include "platform/frame_rows.h"
#include "platform/frame_size.h"

#include <cstdint>

using Color16 = std::uint16_t;

struct Surface {
    Color16* pixels = nullptr;
    std::int32_t byteSize = 0;
    std::int32_t width = 0;
    std::int32_t maxX = 0;
    std::int32_t halfWidth = 0;
    std::int32_t oddWidth = 0;
    std::int32_t pitch = 0;
    std::int32_t height = 0;
    std::int32_t halfHeight = 0;
    std::int32_t maxY = 0;
    bool owned = false;
};

extern Surface WorkSurface;

constexpr Color16 RgbToColor16(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return static_cast<Color16>(((r & 0xF8) << 8) | ((g & 0xFC) << 3) | (b >> 3));
}

void CreateSurface(Surface& s, std::int32_t width, std::int32_t height, bool clear);
void FreeSurface(Surface& s);
void SurfacePutPixel(Surface& s, std::int32_t x, std::int32_t y, Color16 c);
Color16 SurfaceGetPixel(const Surface& s, std::int32_t x, std::int32_t y);
void SurfaceHLine(Surface& s, std::int32_t x1, std::int32_t x2, std::int32_t y, Color16 c);
void SurfaceVLine(Surface& s, std::int32_t x, std::int32_t y1, std::int32_t y2, Color16 c);
void SurfaceLine(Surface& s, std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2,
                 Color16 c);
void SurfacePut(Surface& dest, const Surface& src, std::int32_t x, std::int32_t y);
void SurfaceGet(const Surface& src, Surface& dest, std::int32_t x, std::int32_t y);

constexpr std::int32_t FrameMaxX() { return FrameWidth - 1; }
constexpr std::int32_t FrameMaxY() { return FrameHeight - 1; }

// The rows of the frame buffer written since the presentation last took
// them (top above bottom: none), so that a present need not compare the
// whole frame to find what changed. Every write to the frame buffer goes
// through the operations of this header, which note their rows here.
extern std::int32_t FrameChangedTop;
extern std::int32_t FrameChangedBottom;
inline void NoteFrameRows(std::int32_t top, std::int32_t bottom) {
    if (top < FrameChangedTop) FrameChangedTop = top;
    if (bottom > FrameChangedBottom) FrameChangedBottom = bottom;
}
inline void ForgetFrameRows() {
    FrameChangedTop = FrameHeight;
    FrameChangedBottom = -1;
}
// The rows noted so far, for the present that shows them; they are
// forgotten.
inline FrameRows TakeFrameRows() {
    const FrameRows rows{FrameChangedTop, FrameChangedBottom};
    ForgetFrameRows();
    return rows;
}

// Inline: text, pictures and GIF pictures all come through here.
inline void FramePutPixel(std::int32_t x, std::int32_t y, Color16 c) {
    if (WorkSurface.pixels != nullptr && x >= 0 && y >= 0 && x < WorkSurface.width && y < WorkSurface.height) {
        WorkSurface.pixels[y * WorkSurface.width + x] = c;
        NoteFrameRows(y, y);
    }
}
std::uint32_t FrameGetPixel(std::int32_t x, std::int32_t y);
void FrameHLine(std::int16_t x1, std::int16_t y, std::int16_t x2, Color16 c);
void FrameVLine(std::int16_t x, std::int16_t y1, std::int16_t y2, Color16 c);
void FrameLine(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2, Color16 c);
void FrameSaveRect(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, Surface& region);
void FrameRestoreRect(std::int32_t x, std::int32_t y, Surface& region);

// The frame buffer's record as at program start (ResetEngine has freed
// its pixels).
void ResetSurfaces();
