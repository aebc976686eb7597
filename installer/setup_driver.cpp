#include "setup_driver.h"

#include "../gui/desktop_shell.h"
#include "../platform/files.h"
#include "../platform/win32api.h"
#include "installer_state.h"
#include "startup.h"
#include "toolkit_hooks.h"

namespace {

const char* const StartNotice =
    "Setup will diagnose your graphic card....\r"
    "Setup se kiem tra Card man hinh cua ban\r"
    "Nhap chuot vao Ok hoac nhan phim Enter";

}  // namespace

int RunSetup() {
    InitializeUnits();
    ConnectPackedFiles();
    MessageBoxA(nullptr, StartNotice, "Setup", MB_OK | MB_ICONINFORMATION | MB_SETFOREGROUND | MB_TOPMOST);
    SetReadOnlyOpening();

    InitDesktop();

    // The pages run here, in their order.

    ShutdownDesktop();
    return 0;
}
