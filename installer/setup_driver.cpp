/*
 * Takes the installer from start-up to its exit code: units and hooks are set up and a notice is
 * shown, then the page table is walked in order between InitDesktop and ShutdownDesktop. Pages
 * answer through state kept here: EndRun stops the walk, while SetRunExitCode only sets what a
 * completed walk returns. That state outlives a run, so ResetSetupDriver must come before another.
 */
#include "installer/setup_driver.h"

#include "gui/desktop_shell.h"
#include "platform/files.h"
#include "platform/run_observer.h"
#include "platform/engine.h"
#include "installer/file_names.h"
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
int LastPageCode = 0;

}  // namespace

void EndRun(int code) {
    Ended = true;
    EndCode = code;
}

bool RunEnded() { return Ended; }

void SetRunExitCode(int code) { LastPageCode = code; }

std::vector<std::string> SetupPageNames() {
    std::vector<std::string> names;
    for (const PageEntry& page : Pages) names.emplace_back(page.name);
    return names;
}

int RunSetup() {
    InitializeUnits();
    ConnectPackedFiles();
    InformationNotice("Setup", StartNotice);
    SetReadOnlyOpening();
    ReadFileNamesKind();

    InitDesktop();
    for (const PageEntry& page : Pages) {
        NotePageStarted(page.name);
        page.run();
        // Tested only once the page has returned, so a page must return after calling EndRun. This
        // exit skips ShutdownDesktop and ignores LastPageCode.
        if (Ended) return EndCode;
    }
    ShutdownDesktop();
    return LastPageCode;
}

void ResetSetupDriver() {
    Ended = false;
    EndCode = 0;
    LastPageCode = 0;
}
