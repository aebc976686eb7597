#include "installer/program_role.h"

#include "installer/install_log.h"
#include "installer/install_scope.h"
#include "installer/install_record.h"
#include "installer/product_load.h"
#include "installer/setup_driver.h"
#include "installer/uninstall/uninstaller.h"
#include "platform/files.h"
#include "platform/program_file.h"

#include <string>

namespace {

const char* const WipeSwitch = "/wipe-uninstaller ";

std::string Leaf(const std::string& path) {
    std::size_t at = path.find_last_of("\\/:");
    return at == std::string::npos ? path : path.substr(at + 1);
}

}  // namespace

int RunProgram() {
    std::string arguments = ProgramArguments();
    const bool uninstaller = SameNameIgnoringCase(Leaf(OwnProgramPath()), "Uninstall.exe");
    // The uninstaller is a copy of Setup.exe: its product (name, folder,
    // entry) is the one in its own resources, read before anything is named.
    const bool wipe = arguments.rfind(WipeSwitch, 0) == 0;
    if (uninstaller || wipe) LoadProduct();
    if (wipe) {
        // Only the uninstaller of a product that is gone: the path is its
        // own, never one from the command line.
        // Its own is the per-user or the per-machine one: whichever has an
        // uninstaller whose record is gone.
        FileNamesUtf8 = true;
        for (InstallScope scope : {ScopeMachine, ScopeUser}) {
            SetInstallScope(scope);
            std::string folder = UninstallFolder();
            if (!folder.empty() && !FileExists(folder + "\\" + InstallRecordName) &&
                FileExists(folder + "\\Uninstall.exe"))
                WipeAfterExit(arguments.substr(std::string(WipeSwitch).size()), folder + "\\Uninstall.exe");
        }
        return 0;
    }
    if (uninstaller) return RunUninstall(arguments);
    return RunSetup();
}
