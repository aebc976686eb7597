// The drawing state, the named colours and the primitives over the frame
// buffer. Only PutPixel clips to the clip limits; the others write exactly
// the pixels they name (and never outside the frame buffer).
#pragma once

#include "platform/surface.h"

#include <cstdint>

struct DrawingStateRecord {
    std::int16_t clipMaxX = 0;
    std::int16_t clipMaxY = 0;
    Color16 fillColor = 0;
    Color16 lineColor = 0;
};
extern DrawingStateRecord DrawingState;

using SavedRegion = Surface;

extern Color16 ColorBlack, ColorBlue, ColorGreen, ColorCyan, ColorRed, ColorMagenta, ColorDarkYellow,
    ColorLightGray, ColorDarkGray, ColorLightBlue, ColorLightGreen, ColorLightCyan, ColorLightRed,
    ColorLightMagenta, ColorYellow, ColorWhite;
extern Color16 ColorFrameLight, ColorFrameShadow, ColorFrameDark, ColorFrameHighlight, ColorFormFace,
    ColorButtonText, ColorFieldBack, ColorDesktop;

void StartGraphics();
void StopGraphics();
// The colour table alone (StartGraphics builds it after the engine starts).
void BuildColorTable();

constexpr std::int16_t ScreenMaxX() { return FrameWidth - 1; }
constexpr std::int16_t ScreenMaxY() { return FrameHeight - 1; }

inline void PutPixel(std::int16_t x, std::int16_t y, Color16 c) {
    if (x < 0 || y < 0 || x > DrawingState.clipMaxX || y > DrawingState.clipMaxY) return;
    FramePutPixel(x, y, c);
}

void DrawHLine(std::int16_t x1, std::int16_t y, std::int16_t x2, Color16 c);
void DrawVLine(std::int16_t x, std::int16_t y1, std::int16_t y2, Color16 c);
void DrawLine(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2, Color16 c);
void DrawRect(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2);
void DrawRectColor(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2, Color16 c);
void FillBox(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2);
void FillBoxColor(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2, Color16 c);
void DrawSunkenFrame(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2);
void SetFillColor(Color16 c);
void SetLineColor(Color16 c);
Color16 GetLineColor();
void SaveRegion(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2, SavedRegion& region);
void RestoreRegion(std::int16_t x, std::int16_t y, SavedRegion& region);

// The drawing state and the colour table as at program start (all zero).
void ResetDrawing();
