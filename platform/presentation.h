// Taking the display for the run and handing finished frames to the blit
// helper.
#pragma once

#include "platform/win32api.h"

#include <cstdint>

extern bool DisplayTaken;
extern bool ModeChanged;
extern DEVMODEA DisplayModeRecord;
// The taken display's largest coordinates (799 and 599 for 800 x 600).
extern LONG DisplayMaxX;
extern LONG DisplayMaxY;

void PresentFrame();
void TakeDisplay(std::int32_t width, std::int32_t height);
void ReleaseDisplay();
void SetDisplayMode(std::int32_t width, std::int32_t height, std::int32_t bits);
void RestoreDisplayMode();
