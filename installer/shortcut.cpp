#include "installer/shortcut.h"
#include "installer/installer_box.h"

#include "installer/install_scope.h"

#include "codec/vn_codepage.h"
#include "formats/windows_name.h"
#include "gui/message_box.h"
#include "installer/install_log.h"
#include "installer/installer_state.h"
#include "installer/product.h"
#include "installer/shell_link.h"
#include "platform/environment_utf8.h"
#include "platform/files.h"
#include "platform/shell_folders.h"

const char* const ShortcutNotMadeText = "Khong the tao Shortcut tren Windows desktop";

namespace {

std::vector<std::string> Written;

// A name from the product that stays where it is put (the one Windows
// name rule): no folder part, and a path of such names below the
// destination folder.
bool PlainFileName(const std::string& name) { return WindowsFileNameVerdict(name, true).ok(); }
bool BelowDestination(const std::string& path) { return WindowsPathVerdict(path, true).ok(); }

bool WriteLinkIn(const std::string& folder) {
    // The product's names come from Setup.exe's resources: one that would
    // put the link, or point it, outside its folder makes no link.
    if (folder.empty() || !PlainFileName(Product.shortcutName) || !BelowDestination(Product.shortcutProgram) ||
        (!Product.shortcutIcon.empty() && !BelowDestination(Product.shortcutIcon)))
        return false;
    const std::string path = folder + "\\" + ProductLinkName();
    if (!WriteShellLink(path, ProductLink())) return false;
    Written.push_back(path);
    RecordShortcut(path);
    return true;
}

}  // namespace

ShellLinkFields ProductLink() {
    const std::string dir = FileNameUtf8(DestDir);
    // The start-in folder without its last "\", unless it is a drive's root.
    std::string workDir = dir;
    if (workDir.size() > 3 && (workDir.back() == '\\' || workDir.back() == '/')) workDir.pop_back();
    ShellLinkFields link;
    link.target = dir + Product.shortcutProgram;
    std::string inCodePage;
    if (FileNameInCodePage(link.target, inCodePage)) link.targetInCodePage = inCodePage;
    link.workDir = workDir;
    link.icon = Product.shortcutIcon.empty() ? "" : dir + Product.shortcutIcon;
    // Windows shows the description as the link's tooltip: the product's
    // name as Windows shows it everywhere else, in Unicode.
    link.description = Product.name;
    return link;
}

std::string ProductLinkName() { return Product.shortcutName + ".lnk"; }

void CreateDesktopShortcut() {
    std::string desktop = ShellFolderPath(DesktopFolder());
    if (desktop.empty()) {
        std::string base = EnvironmentValueUtf8("USERPROFILE");
        if (base.empty()) base = EnvironmentValueUtf8("wIndir");
        desktop = base + "\\desktop";
    }
    if (!WriteLinkIn(desktop)) InstallerBox(100, 140, ShortcutNotMadeText, "Error", BoxOk, false);
}

void CreateStartMenuShortcut() {
    WriteLinkIn(ShellFolderPath(ProgramsFolder()));
}

const std::vector<std::string>& ShortcutsWritten() { return Written; }

void ResetShortcuts() { Written.clear(); }
