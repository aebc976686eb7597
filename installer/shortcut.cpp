#include "installer/shortcut.h"

#include "graphics/vn_code_page.h"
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

bool WriteLinkIn(const std::string& folder) {
    if (folder.empty()) return false;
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
    link.workDir = workDir;
    link.icon = Product.shortcutIcon.empty() ? "" : dir + Product.shortcutIcon;
    link.description = VnTextUtf8(Product.title);
    return link;
}

std::string ProductLinkName() { return Product.shortcutName + ".lnk"; }

void CreateDesktopShortcut() {
    std::string desktop = ShellFolderPath(ShellDesktop);
    if (desktop.empty()) {
        std::string base = EnvironmentValueUtf8("USERPROFILE");
        if (base.empty()) base = EnvironmentValueUtf8("wIndir");
        desktop = base + "\\desktop";
    }
    if (!WriteLinkIn(desktop)) MessageBox(100, 140, ShortcutNotMadeText, "Error", BoxOk);
}

void CreateStartMenuShortcut() {
    WriteLinkIn(ShellFolderPath(ShellPrograms));
}

const std::vector<std::string>& ShortcutsWritten() { return Written; }

void ResetShortcuts() { Written.clear(); }
