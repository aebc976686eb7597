// Taking the display for the run and handing finished frames to the blit
// helper.
#pragma once

#include <cstdint>

extern bool DisplayTaken;
extern bool ModeChanged;
// The taken display's largest coordinates (799 and 599 for 800 x 600).
extern std::int32_t DisplayMaxX;
extern std::int32_t DisplayMaxY;

void PresentFrame();
void TakeDisplay(std::int32_t width, std::int32_t height);
void ReleaseDisplay();
void SetDisplayMode(std::int32_t width, std::int32_t height, std::int32_t bits);
void RestoreDisplayMode();

// No display taken and no mode changed, as at program start.
void ResetPresentation();
