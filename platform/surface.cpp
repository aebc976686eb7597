/*
 * Draws lines, pixels and rectangular copies on 16-bit pixel buffers, and on the one shared
 * buffer, WorkSurface, that holds the frame. The Surface functions index straight into a buffer
 * and trust their coordinates, while the Frame functions check or clip against WorkSurface first.
 * Writes that land in WorkSurface are reported by row through NoteFrameRows, so that a present can
 * tell what changed. CreateSurface must run before a surface is drawn on, and FrameSaveRect and
 * FrameRestoreRect work as a pair, the second freeing what the first allocated.
 */
#include "platform/surface.h"

#include "platform/engine.h"

#include <algorithm>
#include <cstring>

Surface WorkSurface;
// Both ends are inclusive rows; they start as the whole frame.
std::int32_t FrameChangedTop = 0;
std::int32_t FrameChangedBottom = FrameHeight - 1;

namespace {

// Pairs of pixels go in one 32-bit store; memcpy keeps it free of
// alignment and aliasing trouble and compiles to the plain store.
inline void StorePair(Color16* at, std::uint32_t pair) { std::memcpy(at, &pair, 4); }

// An odd count leaves one pixel after the pairs: for 5, two stores cover four pixels and the last
// is written alone.
void FillRun(Color16* at, std::int32_t count, Color16 c) {
    std::uint32_t pair = static_cast<std::uint32_t>(c) | (static_cast<std::uint32_t>(c) << 16);
    for (std::int32_t i = 0; i < count / 2; ++i, at += 2) StorePair(at, pair);
    if (count & 1) *at = c;
}

// Two pixels take 4 bytes and an odd one 2, so a width of 5 (half 2, odd 1) copies 10 bytes. The
// rows must not overlap, as memcpy requires.
void CopyRow(Color16* dest, const Color16* src, std::int32_t halfWidth, std::int32_t oddWidth) {
    std::memcpy(dest, src, static_cast<std::size_t>(halfWidth) * 4 + static_cast<std::size_t>(oddWidth) * 2);
}

// Without a pixel buffer every position counts as off the frame.
bool OnFrame(std::int32_t x, std::int32_t y) {
    return WorkSurface.pixels != nullptr && x >= 0 && y >= 0 && x < WorkSurface.width &&
           y < WorkSurface.height;
}

}  // namespace

// Overwrites the descriptor without releasing earlier pixels, so a surface that owns some must go
// through FreeSurface first. A width of 5 gives halfWidth 2, oddWidth 1 and pitch 10.
void CreateSurface(Surface& s, std::int32_t width, std::int32_t height, bool clear) {
    s.width = width;
    s.height = height;
    s.byteSize = width * height * 2;
    s.maxX = width - 1;
    s.halfWidth = width >> 1;
    s.oddWidth = width % 2;
    s.pitch = width * 2;
    s.halfHeight = height >> 1;
    s.maxY = height - 1;
    s.pixels = nullptr;
    void* block = nullptr;
    AllocTracked(block, static_cast<std::size_t>(s.byteSize));
    s.pixels = static_cast<Color16*>(block);
    s.owned = true;
    if (clear) std::memset(s.pixels, 0, static_cast<std::size_t>(s.byteSize));
    if (&s == &WorkSurface) NoteFrameRows(0, height - 1);
}

// Does nothing unless the surface owns its pixels, so a second call is harmless. The dimensions
// stay as they were.
void FreeSurface(Surface& s) {
    if (!s.owned) return;
    void* block = s.pixels;
    FreeTracked(block);
    s.pixels = nullptr;
    s.owned = false;
}

void SurfacePutPixel(Surface& s, std::int32_t x, std::int32_t y, Color16 c) {
    s.pixels[y * s.width + x] = c;
    // The frame is recognised by address: drawing through a copy of the descriptor would change
    // the pixels without reporting the rows.
    if (&s == &WorkSurface) NoteFrameRows(y, y);
}

Color16 SurfaceGetPixel(const Surface& s, std::int32_t x, std::int32_t y) {
    return s.pixels[y * s.width + x];
}

// Ends may come in either order and are both drawn: 7 and 3 fill the five pixels 3 to 7. Equal
// ends draw nothing.
void SurfaceHLine(Surface& s, std::int32_t x1, std::int32_t x2, std::int32_t y, Color16 c) {
    if (x1 == x2) return;
    std::int32_t a = std::min(x1, x2), b = std::max(x1, x2);
    FillRun(s.pixels + y * s.width + a, b - a + 1, c);
    if (&s == &WorkSurface) NoteFrameRows(y, y);
}

void SurfaceVLine(Surface& s, std::int32_t x, std::int32_t y1, std::int32_t y2, Color16 c) {
    if (y1 == y2) return;
    std::int32_t a = std::min(y1, y2), b = std::max(y1, y2);
    Color16* at = s.pixels + a * s.width + x;
    for (std::int32_t y = a; y <= b; ++y, at += s.width) *at = c;
    if (&s == &WorkSurface) NoteFrameRows(a, b);
}

namespace {

// The Bresenham walk shared by the surface line and the frame line; plot
// decides what a pixel write does.
template <class Plot>
void WalkLine(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, Plot plot) {
    // The longer axis advances on every step, and e decides when the shorter one follows. From
    // (0,0) to (5,2), e starts at -2 and the walk plots (0,0), (1,0), (2,1), (3,1), (4,2), (5,2).
    // Equal points plot once.
    std::int32_t sx = x1 < x2 ? 1 : -1;
    std::int32_t sy = y1 < y2 ? 1 : -1;
    std::int32_t dx = x1 > x2 ? x1 - x2 : x2 - x1;
    std::int32_t dy = y1 > y2 ? y1 - y2 : y2 - y1;
    plot(x1, y1);
    if (dx > dy) {
        std::int32_t e = -(dx >> 1);
        while (x1 != x2) {
            e += dy;
            x1 += sx;
            if (e > 0) {
                y1 += sy;
                e -= dx;
            }
            plot(x1, y1);
        }
    } else {
        std::int32_t e = -(dy >> 1);
        while (y1 != y2) {
            e += dx;
            y1 += sy;
            if (e > 0) {
                x1 += sx;
                e -= dy;
            }
            plot(x1, y1);
        }
    }
}

}  // namespace

void SurfaceLine(Surface& s, std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2,
                 Color16 c) {
    WalkLine(x1, y1, x2, y2, [&](std::int32_t x, std::int32_t y) { s.pixels[y * s.width + x] = c; });
    // WalkLine moves its own copies of the coordinates, so y1 and y2 still hold the ends here.
    if (&s == &WorkSurface) NoteFrameRows(std::min(y1, y2), std::max(y1, y2));
}

// No clipping: the whole of src must fit in dest at x, y.
void SurfacePut(Surface& dest, const Surface& src, std::int32_t x, std::int32_t y) {
    const Color16* from = src.pixels;
    for (std::int32_t r = 0; r < src.height; ++r, from += src.width)
        CopyRow(dest.pixels + (y + r) * dest.width + x, from, src.halfWidth, src.oddWidth);
    if (&dest == &WorkSurface) NoteFrameRows(y, y + src.height - 1);
}

// The size of dest decides how much is copied, so it must already be created.
void SurfaceGet(const Surface& src, Surface& dest, std::int32_t x, std::int32_t y) {
    Color16* to = dest.pixels;
    for (std::int32_t r = 0; r < dest.height; ++r, to += dest.width)
        CopyRow(to, src.pixels + (y + r) * src.width + x, dest.halfWidth, dest.oddWidth);
}

// Frame operations. Callers keep to the screen; should one not, the part
// of the shape that lies off the frame is dropped rather than written
// outside the buffer.

std::uint32_t FrameGetPixel(std::int32_t x, std::int32_t y) {
    // Off the frame reads as 0, which a caller can't tell from a pixel of value 0.
    if (!OnFrame(x, y)) return 0;
    return SurfaceGetPixel(WorkSurface, x, y);
}

void FrameHLine(std::int16_t x1, std::int16_t y, std::int16_t x2, Color16 c) {
    if (x1 == x2 || WorkSurface.pixels == nullptr) return;
    std::int32_t a = std::min<std::int32_t>(x1, x2), b = std::max<std::int32_t>(x1, x2);
    // Runs wholly off the frame must leave before the clamping, which would otherwise put a beyond
    // b. A run from -5 to 3 passes and is cut to 0 to 3.
    if (y < 0 || y > WorkSurface.maxY || b < 0 || a > WorkSurface.maxX) return;
    a = std::max(a, 0);
    b = std::min(b, WorkSurface.maxX);
    FillRun(WorkSurface.pixels + y * WorkSurface.width + a, b - a + 1, c);
    NoteFrameRows(y, y);
}

void FrameVLine(std::int16_t x, std::int16_t y1, std::int16_t y2, Color16 c) {
    if (y1 == y2 || WorkSurface.pixels == nullptr) return;
    std::int32_t a = std::min<std::int32_t>(y1, y2), b = std::max<std::int32_t>(y1, y2);
    if (x < 0 || x > WorkSurface.maxX || b < 0 || a > WorkSurface.maxY) return;
    a = std::max(a, 0);
    b = std::min(b, WorkSurface.maxY);
    Color16* at = WorkSurface.pixels + a * WorkSurface.width + x;
    for (std::int32_t yy = a; yy <= b; ++yy, at += WorkSurface.width) *at = c;
    NoteFrameRows(a, b);
}

void FrameLine(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2, Color16 c) {
    // The ends go in uncut, so the visible part follows the same pixels as the full line.
    WalkLine(x1, y1, x2, y2, [&](std::int32_t x, std::int32_t y) { FramePutPixel(x, y, c); });
}

// Corners are inclusive: 10 to 19 saves 10 columns. Reversed corners still give a region at least
// one pixel wide and high.
void FrameSaveRect(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, Surface& region) {
    std::int32_t w = std::max(x2 - x1 + 1, 1), h = std::max(y2 - y1 + 1, 1);
    CreateSurface(region, w, h, false);
    bool inside = WorkSurface.pixels != nullptr && x1 >= 0 && y1 >= 0 && x1 + w <= WorkSurface.width &&
                  y1 + h <= WorkSurface.height;
    if (inside) {
        SurfaceGet(WorkSurface, region, x1, y1);
        return;
    }
    // A rectangle partly off the frame is read pixel by pixel, with 0 stored for the positions
    // outside.
    for (std::int32_t r = 0; r < h; ++r)
        for (std::int32_t c = 0; c < w; ++c)
            region.pixels[r * w + c] = static_cast<Color16>(FrameGetPixel(x1 + c, y1 + r));
}

void FrameRestoreRect(std::int32_t x, std::int32_t y, Surface& region) {
    if (region.pixels != nullptr) {
        bool inside = x >= 0 && y >= 0 && x + region.width <= WorkSurface.width &&
                      y + region.height <= WorkSurface.height && WorkSurface.pixels != nullptr;
        if (inside) {
            SurfacePut(WorkSurface, region, x, y);
        } else {
            for (std::int32_t r = 0; r < region.height; ++r)
                for (std::int32_t c = 0; c < region.width; ++c)
                    FramePutPixel(x + c, y + r, region.pixels[r * region.width + c]);
        }
    }
    // The region is freed even when nothing was drawn, so each save can be restored only once.
    FreeSurface(region);
}

void ResetSurfaces() {
    // FreeSurface is not called here, so owned pixels have to be released before the descriptor is
    // overwritten.
    WorkSurface = Surface{};
    // Nothing presented yet: the first present takes the whole frame.
    FrameChangedTop = 0;
    FrameChangedBottom = FrameHeight - 1;
}
