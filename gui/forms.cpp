#include "gui/forms.h"

#include "graphics/drawing.h"
#include "graphics/fonts.h"
#include "graphics/img_picture.h"
#include "graphics/pixel_plot.h"
#include "platform/engine.h"
#include "platform/files.h"
#include "platform/presentation.h"
#include "platform/short_string.h"
#include "gui/events.h"
#include "gui/pointer.h"

#include <algorithm>

namespace {

constexpr int FormWidth = 42;
constexpr int IconSize = 16;

// A 16 x 16 icon whose pixel (c, r), both from 1, lands at (left + c,
// top + r); pixels equal to the key (when there is one) are not drawn.
void DrawIcon(const std::string& name, std::int32_t left, std::int32_t top, std::int32_t key) {
    FileHandle f;
    OpenForRead(f, name);
    Color16 row[IconSize];
    for (int r = 1; r <= IconSize; ++r) {
        ReadImgPixels(f, row, IconSize);
        for (int c = 1; c <= IconSize; ++c)
            if (key < 0 || row[c - 1] != key) PlotPixel(left + c, top + r, row[c - 1]);
    }
    CloseFile(f);
}

}  // namespace

void DrawForm(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2, const std::string& title) {
    const std::int32_t w = x2 - x1, h = y2 - y1;
    Color16 P[FormWidth];

    FillBoxColor(ClampX(x1), ClampY(y1 + 5), ClampX(x2 - 2), ClampY(y2), ColorFormFace);

    FileHandle f;
    OpenForRead(f, "form.img");
    // Title bar: value 0 in the corner pieces lets the screen show through,
    // which shapes the corners; the stretched middle is always drawn.
    for (int r = 0; r <= 23; ++r) {
        ReadImgPixels(f, P, FormWidth);
        for (int c = 0; c <= 10; ++c)
            if (P[c] != 0) PlotPixel(x1 + c, y1 + r, P[c]);
        for (std::int32_t c = 10; c <= w - 10; ++c) PlotPixel(x1 + c, y1 + r, P[11]);
        for (int c = 1; c <= 10; ++c)
            if (P[42 - c] != 0) PlotPixel(x2 - c, y1 + r, P[42 - c]);
    }
    // Row 24 is passed over; row 25 is the side border.
    ReadImgPixels(f, P, FormWidth);
    ReadImgPixels(f, P, FormWidth);
    for (std::int32_t r = 23; r <= h - 3; ++r) {
        for (int c = 0; c <= 3; ++c) {
            PlotPixel(x1 + c, y1 + r, P[c]);
            PlotPixel(x2 - 1 - c, y1 + r, P[41 - c]);
        }
    }
    // Rows 26 ... 70 are never drawn; rows 71 ... 74 are the bottom border.
    for (int skip = 26; skip <= 70; ++skip) ReadImgPixels(f, P, FormWidth);
    for (std::int32_t r = h - 3; r <= h; ++r) {
        ReadImgPixels(f, P, FormWidth);
        for (int c = 0; c <= 4; ++c) PlotPixel(x1 + c, y1 + r, P[c]);
        for (std::int32_t c = 4; c <= w - 3; ++c) PlotPixel(x1 + c, y1 + r, P[11]);
        for (int k = 0; k <= 4; ++k) PlotPixel(x2 - 5 + k, y1 + r, P[37 + k]);
    }
    // The title, in whole characters that end left of column x2.
    std::string shown = Cut255(title);
    std::int32_t room = (w - 10) / GlyphWidth;
    if (room < 0) room = 0;
    if (static_cast<std::int32_t>(shown.size()) > room) shown.resize(static_cast<std::size_t>(room));
    DrawTextBuiltin(static_cast<std::int16_t>(x1 + 10), static_cast<std::int16_t>(y1 + 4), shown, ColorWhite);
    CloseFile(f);

    DrawIcon("close.img", x2 - 22, y1 + 4, -1);
    DrawIcon("HELP16.img", x2 - 42, y1 + 4, HelpIconTransparent);
}

bool CloseBoxClicked(std::int16_t right, std::int16_t top) {
    auto s = [](int v) { return static_cast<std::int16_t>(v); };
    const std::int16_t bx1 = s(right - 20), by1 = s(top + 2), bx2 = s(right - 2), by2 = s(top + 18);
    if (PointerButtons != 1 || !PointerIn(bx1, by1, bx2, by2)) return false;
    HidePointer();
    SavedRegion saved;
    SaveRegion(bx1, by1, bx2, by2, saved);
    SetFillColor(ColorWhite);
    FillBox(bx1, by1, bx2, by2);
    PresentFrame();
    DelayMs(50);
    RestoreRegion(bx1, by1, saved);
    PresentFrame();
    return true;
}
