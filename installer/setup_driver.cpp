#include "setup_driver.h"

#include "../graphics/drawing.h"
#include "../gui/desktop_shell.h"
#include "../platform/files.h"
#include "../platform/win32api.h"
#include "installer_state.h"
#include "startup.h"

namespace {

const char* const StartNotice =
    "Setup will diagnose your graphic card....\r"
    "Setup se kiem tra Card man hinh cua ban\r"
    "Nhap chuot vao Ok hoac nhan phim Enter";

}  // namespace

int RunSetup() {
    InitializeUnits();
    MessageBoxA(nullptr, StartNotice, "Setup", MB_OK | MB_ICONINFORMATION | MB_SETFOREGROUND | MB_TOPMOST);
    SetReadOnlyOpening();

    // The desktop: graphics on and the screen in the desktop colour.
    StartGraphics();
    DesktopState = 0;
    SetFillColor(ColorDesktop);
    FillBox(0, 0, ScreenMaxX(), ScreenMaxY());

    // The pages run here, in their order.

    ShutdownDesktop();
    return 0;
}
