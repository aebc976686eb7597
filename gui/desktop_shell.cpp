#include "desktop_shell.h"

#include "../graphics/drawing.h"

std::int32_t DesktopState = 0;

void ShutdownDesktop() {
    DesktopState = 10;
    StopGraphics();
}
