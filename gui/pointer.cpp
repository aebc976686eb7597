/*
 * Draws the mouse arrow and the outline of a dragged box straight into the frame, keeping the
 * pixels beneath so that they can be put back. RedrawPointer, run by UpdatePointer, moves the
 * arrow. Code that changes the frame calls HidePointer first, or the saved square would later put
 * old pixels over the new picture. DragOutline runs its own polling loop and returns the box's
 * final corner.
 */
#include "gui/pointer.h"

#include "graphics/drawing.h"
#include "platform/host_window.h"
#include "platform/presentation.h"
#include "platform/surface.h"
#include "gui/events.h"

namespace {

constexpr int Side = 32;
constexpr std::uint8_t Black = 0;
constexpr std::uint8_t White = 15;
constexpr std::uint8_t Clear = 1;

// The arrow, row by row from the hot spot at the top left: B black, W white,
// anything else transparent. The rest of the 32 x 32 square is transparent.
constexpr const char* ArrowRows[] = {
    "B",
    "BB",
    "BWB",
    "BWWB",
    "BWWWB",
    "BWWWWB",
    "BWWWWWB",
    "BWWWWWWB",
    "BWWWWWWWB",
    "BWWWWWWWWB",
    "BWWWWWWWWWB",
    "BWWWWWWWWWWB",
    "BWWWWWWWWWWWB",
    "BWWWWWWWWWWWWB",
    "BWWWWWWWBBBBBBB",
    "BWWWBWWWB",
    "BWWB.BWWWB",
    "BWB..BWWWB",
    "BB....BWWWB",
    "B.....BWWWB",
    ".......BWWWB",
    ".......BWWWB",
    "........BWWWB",
    "........BWWWB",
    ".........BBB",
};

struct Shape {
    std::uint8_t at[Side * Side];
};

// Row j, column i is cell j * 32 + i, so the third row, "BWB", sets cells 64, 65 and 66 to black,
// white, black.
constexpr Shape BuildShape() {
    Shape s{};
    // Zero means black here, so without this fill every cell the rows leave out would be drawn
    // black.
    for (auto& v : s.at) v = Clear;
    int row = 0;
    for (const char* r : ArrowRows) {
        for (int i = 0; r[i] != 0; ++i) {
            if (r[i] == 'B') s.at[row * Side + i] = Black;
            if (r[i] == 'W') s.at[row * Side + i] = White;
        }
        ++row;
    }
    return s;
}

constexpr Shape PointerShape = BuildShape();

struct PointerRecord {
    Color16 saved[Side * Side] = {};
    std::int16_t drawnX = 0;
    std::int16_t drawnY = 0;
    // True while the arrow is in the frame, which is when saved holds the pixels beneath it.
    bool visible = false;
    // Asks for a redraw even if the mouse has not moved.
    bool stale = false;
    std::int32_t lastRedrawTick = 0;
};

PointerRecord Ptr;

// Only the part of the square on the screen is saved, drawn and put back.
bool OnScreen(std::int32_t x, std::int32_t y) {
    return x >= 0 && y >= 0 && x <= FrameMaxX() && y <= FrameMaxY();
}

// Applies the same screen test as the save in RedrawPointer, so cells that were not saved are not
// written back.
void RestoreUnderPointer() {
    for (int j = 0; j < Side; ++j)
        for (int i = 0; i < Side; ++i) {
            const std::int32_t x = Ptr.drawnX + i;
            const std::int32_t y = Ptr.drawnY + j;
            if (OnScreen(x, y)) FramePutPixel(x, y, Ptr.saved[j * Side + i]);
        }
}

// The drag outline: a one-pixel rectangle over x .. x + width, y .. y + height,
// with the four runs of pixels it covers saved before it is drawn.
constexpr int MaxRun = 1025;

struct OutlineFrame {
    std::int16_t x = 0;
    std::int16_t y = 0;
    std::int16_t width = 0;
    std::int16_t height = 0;
    Color16 colour = 0;
    bool drawn = false;
    Color16 left[MaxRun] = {};
    Color16 right[MaxRun] = {};
    Color16 top[MaxRun] = {};
    Color16 bottom[MaxRun] = {};
};

// Both ends count: a width of 470 covers 471 pixels. The limits of 0 and MaxRun keep the copies
// inside the four arrays.
int RunLength(std::int16_t extent) {
    const int n = extent + 1;
    return n < 0 ? 0 : (n > MaxRun ? MaxRun : n);
}

void SaveColumn(Color16* run, std::int32_t x, std::int32_t y, int n) {
    for (int k = 0; k < n; ++k) run[k] = static_cast<Color16>(FrameGetPixel(x, y + k));
}

void SaveRow(Color16* run, std::int32_t x, std::int32_t y, int n) {
    for (int k = 0; k < n; ++k) run[k] = static_cast<Color16>(FrameGetPixel(x + k, y));
}

void PutColumn(const Color16* run, std::int32_t x, std::int32_t y, int n) {
    for (int k = 0; k < n; ++k) FramePutPixel(x, y + k, run[k]);
}

void PutRow(const Color16* run, std::int32_t x, std::int32_t y, int n) {
    for (int k = 0; k < n; ++k) FramePutPixel(x + k, y, run[k]);
}

void DrawOutline(OutlineFrame& o) {
    // Drawing twice would save the outline's own pixels as the background.
    if (o.drawn) return;
    const int h = RunLength(o.height);
    const int w = RunLength(o.width);
    // All four runs are read before the rectangle is drawn. A corner pixel lies in two runs, and
    // both hold its original value, so the order of putting them back does not matter.
    SaveColumn(o.left, o.x, o.y, h);
    SaveColumn(o.right, o.x + o.width, o.y, h);
    SaveRow(o.top, o.x, o.y, w);
    SaveRow(o.bottom, o.x, o.y + o.height, w);
    const Color16 remembered = GetLineColor();
    SetLineColor(o.colour);
    DrawRect(o.x, o.y, static_cast<std::int16_t>(o.x + o.width), static_cast<std::int16_t>(o.y + o.height));
    SetLineColor(remembered);
    o.drawn = true;
}

void EraseOutline(OutlineFrame& o) {
    // The arrow may have been drawn over the outline and then holds outline pixels in its saved
    // square. It has to go first, or hiding it later would bring those pixels back.
    HidePointer();
    if (!o.drawn) return;
    const int h = RunLength(o.height);
    const int w = RunLength(o.width);
    PutColumn(o.left, o.x, o.y, h);
    PutColumn(o.right, o.x + o.width, o.y, h);
    PutRow(o.top, o.x, o.y, w);
    PutRow(o.bottom, o.x, o.y + o.height, w);
    o.drawn = false;
}

void MoveOutline(OutlineFrame& o, std::int16_t nx, std::int16_t ny) {
    if (o.drawn) {
        // Erasing uses the old x and y, so the position may change only afterwards.
        EraseOutline(o);
        o.x = nx;
        o.y = ny;
        DrawOutline(o);
    } else {
        o.x = nx;
        o.y = ny;
    }
}

// The one outline, alive during a DragOutline.
OutlineFrame Outline;

}  // namespace

void InitPointer() {
    Ptr.visible = false;
    Ptr.stale = false;
    Ptr.drawnX = 0;
    Ptr.drawnY = 0;
    Ptr.lastRedrawTick = static_cast<std::int32_t>(TickCount);
}

void RedrawPointer() {
    // After HidePointer the stale mark gets past this test, so the arrow returns even where the
    // mouse stands still.
    if (!Ptr.stale && PointerX == Ptr.drawnX && PointerY == Ptr.drawnY) return;
    const auto now = static_cast<std::int32_t>(TickCount);
    if (Ptr.lastRedrawTick == now) {
        // At most one redraw a tick: the next one then.
        WakeAtTick(static_cast<std::uint32_t>(now + 1));
        return;
    }
    Ptr.lastRedrawTick = now;
    Ptr.stale = false;
    // The old square is put back before the new one is saved, because the two may overlap: a move
    // from x = 100 to 110 shares 22 columns, which would otherwise be saved with parts of the
    // arrow in them.
    if (Ptr.visible) RestoreUnderPointer();
    const std::int32_t x = PointerX;
    const std::int32_t y = PointerY;
    for (int j = 0; j < Side; ++j)
        for (int i = 0; i < Side; ++i)
            if (OnScreen(x + i, y + j))
                Ptr.saved[j * Side + i] = static_cast<Color16>(FrameGetPixel(x + i, y + j));
    for (int j = 0; j < Side; ++j)
        for (int i = 0; i < Side; ++i) {
            if (!OnScreen(x + i, y + j)) continue;
            const std::uint8_t v = PointerShape.at[j * Side + i];
            if (v == Black) FramePutPixel(x + i, y + j, 0);
            else if (v == White) FramePutPixel(x + i, y + j, 0xFFFF);
        }
    Ptr.drawnX = static_cast<std::int16_t>(x);
    Ptr.drawnY = static_cast<std::int16_t>(y);
    Ptr.visible = true;
    PresentFrame();
}

// Changes the frame only; the caller presents it. The arrow comes back with a later RedrawPointer,
// which saves the background afresh.
void HidePointer() {
    if (Ptr.visible) {
        RestoreUnderPointer();
        Ptr.visible = false;
    }
    Ptr.stale = true;
}

void DragOutline(std::int16_t x, std::int16_t y, std::int16_t width, std::int16_t height,
                 std::int16_t& newX, std::int16_t& newY) {
    std::int32_t cx = x;
    std::int32_t cy = y;
    // The grip inside the box stays constant: grabbed at 250 with x = 200, the offset is 50, and a
    // pointer at 300 puts the box at 250.
    const std::int32_t offX = PointerX - x;
    const std::int32_t offY = PointerY - y;
    OutlineFrame& outline = Outline;
    outline = OutlineFrame{};
    outline.x = x;
    outline.y = y;
    outline.width = width;
    outline.height = height;
    outline.colour = ColorLightRed;
    // The pointer leaves the frame first, or the outline would save pieces
    // of the arrow and put them back when it moves away.
    HidePointer();
    DrawOutline(outline);
    while (PointerButtons == 1) {
        // Refreshes the position and the button that end this loop. It also consumes keys typed
        // during the drag and can change LastHitZone.
        PollEvent();
        if (PointerX - cx == offX && PointerY - cy == offY) continue;
        HidePointer();
        cx = PointerX - offX;
        cy = PointerY - offY;
        if (cx < 0) cx = 0;
        if (cy < 0) cy = 0;
        // With ScreenMaxX() at 799 and a width of 470, x stops at 329. These limits come after
        // those at 0, so a box larger than the screen gets a negative corner.
        if (cy + height > ScreenMaxY()) cy = ScreenMaxY() - height;
        if (cx + width > ScreenMaxX()) cx = ScreenMaxX() - width;
        MoveOutline(outline, static_cast<std::int16_t>(cx), static_cast<std::int16_t>(cy));
        PresentFrame();
    }
    newX = static_cast<std::int16_t>(cx);
    newY = static_cast<std::int16_t>(cy);
    // The erased outline is not presented here, so the caller has to present the frame. If the
    // button was already up, the corner comes back unchanged.
    EraseOutline(outline);
}

// Forgets the saved pixels without putting them back, so an arrow or outline still in the frame
// stays there.
void ResetPointer() {
    Ptr = PointerRecord{};
    Outline = OutlineFrame{};
}
