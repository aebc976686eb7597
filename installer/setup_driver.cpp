#include "installer/setup_driver.h"

#include "gui/desktop_shell.h"
#include "platform/files.h"
#include "platform/run_observer.h"
#include "platform/win32api.h"
#include "installer/installer_state.h"
#include "installer/pages/pages.h"
#include "installer/startup.h"
#include "installer/toolkit_hooks.h"

namespace {

const char* const StartNotice =
    "Setup will diagnose your graphic card....\r"
    "Setup se kiem tra Card man hinh cua ban\r"
    "Nhap chuot vao Ok hoac nhan phim Enter";

struct PageEntry {
    const char* name;  // the page's function name, for runners watching the run
    void (*run)();
};

// The pages, in the order of the run.
const PageEntry Pages[] = {
    {"GraphicsCheckPage", GraphicsCheckPage},
    {"WelcomePage", WelcomePage},
    {"LicencePage", LicencePage},
    {"UserDetailsPage", UserDetailsPage},
    {"CopyFilesPage", CopyFilesPage},
};

bool Ended = false;
int EndCode = 0;

}  // namespace

void EndRun(int code) {
    Ended = true;
    EndCode = code;
}

bool RunEnded() { return Ended; }

int RunSetup() {
    Ended = false;
    EndCode = 0;
    DestDir.clear();
    CancelRequested = false;
    CancelButtonId = 0;

    InitializeUnits();
    ConnectPackedFiles();
    MessageBoxA(nullptr, StartNotice, "Setup", MB_OK | MB_ICONINFORMATION | MB_SETFOREGROUND | MB_TOPMOST);
    SetReadOnlyOpening();

    InitDesktop();
    for (const PageEntry& page : Pages) {
        NotePageStarted(page.name);
        page.run();
        if (Ended) return EndCode;
    }
    ShutdownDesktop();
    return 0;
}
