// The blit helper's share of the window procedure on Linux: both devices
// post mouse positions in frame coordinates already and keep their window
// the frame's own size, and neither sends WM_PAINT.
#include "platform/drawhost.h"

#include "platform/presentation.h"

void FramePointFromWindow(LPARAM lParam, std::uint16_t& x, std::uint16_t& y) {
    x = LOWORD(static_cast<std::uintptr_t>(lParam));
    y = HIWORD(static_cast<std::uintptr_t>(lParam));
}

RECT HostWindowNormalRect() { return {0, 0, DisplayMaxX, DisplayMaxY}; }

void DrawHostExposed() {}
