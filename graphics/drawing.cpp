/*
 * Draws lines, rectangles and filled boxes by handing coordinates to the platform's Frame
 * functions, with the larger shapes built from the line calls. StartGraphics has to run before
 * drawing, because it starts the engine, fills the colour variables and opens up the clip limits.
 * DrawRect and FillBox take their colour from DrawingState, while the variants with a colour
 * argument leave that state alone.
 */
#include "graphics/drawing.h"

#include "platform/engine.h"

// The clip limits are inclusive, so while they are still zero PutPixel lets only the pixel (0, 0)
// through.
DrawingStateRecord DrawingState;

// These are filled at run time, so a colour copied during static initialisation is 0.
Color16 ColorBlack, ColorBlue, ColorGreen, ColorCyan, ColorRed, ColorMagenta, ColorDarkYellow,
    ColorLightGray, ColorDarkGray, ColorLightBlue, ColorLightGreen, ColorLightCyan, ColorLightRed,
    ColorLightMagenta, ColorYellow, ColorWhite;
Color16 ColorFrameLight, ColorFrameShadow, ColorFrameDark, ColorFrameHighlight, ColorFormFace,
    ColorButtonText, ColorFieldBack, ColorDesktop;

void BuildColorTable() {
    ColorBlack = RgbToColor16(0, 0, 0);
    ColorBlue = RgbToColor16(0, 0, 191);
    ColorGreen = RgbToColor16(0, 191, 0);
    ColorCyan = RgbToColor16(0, 191, 191);
    ColorRed = RgbToColor16(191, 0, 0);
    ColorMagenta = RgbToColor16(191, 0, 191);
    ColorDarkYellow = RgbToColor16(191, 191, 0);
    ColorLightGray = RgbToColor16(192, 192, 192);
    ColorDarkGray = RgbToColor16(128, 128, 128);
    ColorLightBlue = RgbToColor16(0, 0, 255);
    ColorLightGreen = RgbToColor16(0, 255, 0);
    ColorLightCyan = RgbToColor16(0, 255, 255);
    ColorLightRed = RgbToColor16(255, 0, 0);
    ColorLightMagenta = RgbToColor16(255, 0, 255);
    ColorYellow = RgbToColor16(255, 255, 0);
    ColorWhite = RgbToColor16(255, 255, 255);
    ColorFrameLight = RgbToColor16(212, 208, 200);
    ColorFrameShadow = RgbToColor16(128, 128, 128);
    ColorFrameDark = RgbToColor16(0, 0, 0);
    ColorFrameHighlight = RgbToColor16(255, 255, 255);
    ColorFormFace = RgbToColor16(236, 233, 216);
    ColorButtonText = RgbToColor16(0, 0, 0);
    ColorFieldBack = RgbToColor16(255, 255, 255);
    ColorDesktop = RgbToColor16(58, 110, 165);
}

// The line and fill colours are not touched here and stay 0 until a caller sets them.
void StartGraphics() {
    EngineStart();
    BuildColorTable();
    DrawingState.clipMaxX = ScreenMaxX();
    DrawingState.clipMaxY = ScreenMaxY();
}

void StopGraphics() { EngineStop(); }

void DrawHLine(std::int16_t x1, std::int16_t y, std::int16_t x2, Color16 c) { FrameHLine(x1, y, x2, c); }

void DrawVLine(std::int16_t x, std::int16_t y1, std::int16_t y2, Color16 c) { FrameVLine(x, y1, y2, c); }

void DrawLine(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2, Color16 c) {
    FrameLine(x1, y1, x2, y2, c);
}

// Each side leaves out one of its end pixels, so every corner is painted once. For (0, 0) to (3,
// 2) the top covers x 0 to 2, the right y 0 to 1, the bottom x 1 to 3 and the left y 1 to 2: 10
// pixels in all. With x1 equal to x2 the horizontal sides get their ends reversed.
void DrawRectColor(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2, Color16 c) {
    DrawHLine(x1, y1, static_cast<std::int16_t>(x2 - 1), c);
    DrawVLine(x2, y1, static_cast<std::int16_t>(y2 - 1), c);
    DrawHLine(static_cast<std::int16_t>(x1 + 1), y2, x2, c);
    DrawVLine(x1, static_cast<std::int16_t>(y1 + 1), y2, c);
}

void DrawRect(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2) {
    DrawRectColor(x1, y1, x2, y2, DrawingState.lineColor);
}

void FillBoxColor(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2, Color16 c) {
    // Both ends are included, so y1 = 10 and y2 = 12 fill three rows, and y1 > y2 fills none. The
    // 32-bit counter lets the loop end even when y2 is 32767.
    for (std::int32_t y = y1; y <= y2; ++y) DrawHLine(x1, static_cast<std::int16_t>(y), x2, c);
}

void FillBox(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2) {
    FillBoxColor(x1, y1, x2, y2, DrawingState.fillColor);
}

// The frame is two pixels thick and lies inside the given corners; the interior is left as it was.
// The order matters where edges meet: the bottom and right lines come last, so their light colours
// win at the bottom-left and top-right corners.
void DrawSunkenFrame(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2) {
    auto s = [](int v) { return static_cast<std::int16_t>(v); };
    DrawLine(x1, y1, x2, y1, ColorFrameShadow);
    DrawLine(s(x1 + 1), s(y1 + 1), s(x2 - 1), s(y1 + 1), ColorFrameDark);
    DrawLine(x1, y1, x1, y2, ColorFrameShadow);
    DrawLine(s(x1 + 1), s(y1 + 1), s(x1 + 1), s(y2 - 1), ColorFrameDark);
    DrawLine(x1, y2, x2, y2, ColorFrameHighlight);
    DrawLine(s(x1 + 1), s(y2 - 1), s(x2 - 1), s(y2 - 1), ColorFrameLight);
    DrawLine(x2, y1, x2, y2, ColorFrameHighlight);
    DrawLine(s(x2 - 1), s(y1 + 1), s(x2 - 1), y2, ColorFrameLight);
}

void SetFillColor(Color16 c) { DrawingState.fillColor = c; }
void SetLineColor(Color16 c) { DrawingState.lineColor = c; }
Color16 GetLineColor() { return DrawingState.lineColor; }

void SaveRegion(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2, SavedRegion& region) {
    FrameSaveRect(x1, y1, x2, y2, region);
}

// Takes a position but no size, and the position need not be the one the region was saved from.
void RestoreRegion(std::int16_t x, std::int16_t y, SavedRegion& region) { FrameRestoreRect(x, y, region); }

void ResetDrawing() {
    // This zeroes the clip limits too, so StartGraphics must run again before PutPixel can reach
    // the whole screen.
    DrawingState = DrawingStateRecord{};
    // The colour table is empty until StartGraphics builds it.
    ColorBlack = ColorBlue = ColorGreen = ColorCyan = ColorRed = ColorMagenta = ColorDarkYellow = 0;
    ColorLightGray = ColorDarkGray = ColorLightBlue = ColorLightGreen = ColorLightCyan = ColorLightRed = 0;
    ColorLightMagenta = ColorYellow = ColorWhite = 0;
    ColorFrameLight = ColorFrameShadow = ColorFrameDark = ColorFrameHighlight = ColorFormFace = 0;
    ColorButtonText = ColorFieldBack = ColorDesktop = 0;
}
