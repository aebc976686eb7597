/*
 * Takes over the display and gives it back. TakeDisplay hides the cursor, switches the mode and
 * opens DirectDraw on HostWindow, which must exist by then; ReleaseDisplay undoes these steps in
 * reverse. DisplayTaken turns a repeated take or release into a no-op. PresentFrame blits the
 * changed rows of WorkSurface, then pumps messages.
 */
#include "platform/presentation.h"

#include "platform/drawhost.h"
#include "platform/engine.h"
#include "platform/host_window_proc.h"
#include "platform/surface.h"

#include "platform/win32api.h"

#include <cstring>

bool DisplayTaken = false;
bool ModeChanged = false;
std::int32_t DisplayMaxX = 0;
std::int32_t DisplayMaxY = 0;

namespace {
// The mode found by SetDisplayMode, switched to and back from.
DEVMODEA DisplayModeRecord{};
}  // namespace

void PresentFrame() {
    // The frame buffer has noted the rows written since the last present.
    DirectDrawBlitRows(WorkSurface.pixels, TakeFrameRows());
    PumpAndWait();
}

void TakeDisplay(std::int32_t width, std::int32_t height) {
    if (DisplayTaken) return;
    SetSystemCursorVisible(false);
    DelayMs(100);
    SetDisplayMode(width, height, 16);
    DelayMs(200);
    // Inclusive limits: a width of 800 gives 799.
    DisplayMaxX = width - 1;
    DisplayMaxY = height - 1;
    GetDefaultDirectDraw(HostWindow, width, height);
    DelayMs(200);
    SetSystemCursorVisible(false);
    DisplayTaken = true;
}

void ReleaseDisplay() {
    if (!DisplayTaken) return;
    DelayMs(100);
    CloseDirectDraw();
    DelayMs(200);
    RestoreDisplayMode();
    DelayMs(200);
    DisplayTaken = false;
    SetSystemCursorVisible(true);
}

// Uses the first mode that matches size and depth exactly. Without one, the mode and ModeChanged
// stay as they are.
void SetDisplayMode(std::int32_t width, std::int32_t height, std::int32_t bits) {
    bool found = false;
    for (DWORD mode = 0; mode < 65535; ++mode) {
        std::memset(&DisplayModeRecord, 0, sizeof DisplayModeRecord);
        // The call needs dmSize set beforehand, and the record is cleared on each pass.
        DisplayModeRecord.dmSize = sizeof DisplayModeRecord;
        if (!EnumDisplaySettingsA(nullptr, mode, &DisplayModeRecord)) break;
        if (DisplayModeRecord.dmPelsWidth == static_cast<DWORD>(width) &&
            DisplayModeRecord.dmPelsHeight == static_cast<DWORD>(height) &&
            DisplayModeRecord.dmBitsPerPel == static_cast<DWORD>(bits)) {
            found = true;
            break;
        }
    }
    if (!found) return;
    ModeChanged = true;
    ChangeDisplaySettingsA(&DisplayModeRecord, 0);
}

void RestoreDisplayMode() {
    // A null mode returns to the settings stored in the registry.
    if (ModeChanged) ChangeDisplaySettingsA(nullptr, 0);
}

void ResetPresentation() {
    DisplayTaken = false;
    ModeChanged = false;
    DisplayModeRecord = DEVMODEA{};
    DisplayMaxX = 0;
    DisplayMaxY = 0;
    ResetDrawHost();
}
