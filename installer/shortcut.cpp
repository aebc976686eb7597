#include "installer/shortcut.h"
#include "installer/installer_box.h"

#include "installer/install_scope.h"

#include "codec/vn_codepage.h"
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

// A name from the product that stays where it is put: no folder part, no
// character Windows refuses, not "." or "..", no trailing dot or space,
// no device name ("con", "lpt1.txt").
bool PlainFileName(const std::string& name) {
    if (name.empty() || name.size() > 255) return false;
    for (unsigned char c : name)
        if (c < 0x20 || std::string("<>:\"/\\|?*").find(static_cast<char>(c)) != std::string::npos) return false;
    if (name.back() == '.' || name.back() == ' ') return false;
    std::string stem = name.substr(0, name.find('.'));
    for (char& c : stem)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    while (!stem.empty() && stem.back() == ' ') stem.pop_back();
    for (const char* device : {"con", "prn", "aux", "nul"})
        if (stem == device) return false;
    if (stem.size() == 4 && (stem.rfind("com", 0) == 0 || stem.rfind("lpt", 0) == 0) && stem[3] >= '1' && stem[3] <= '9')
        return false;
    return true;
}

// A path below the destination folder: plain names between "\".
bool BelowDestination(const std::string& path) {
    std::size_t start = 0;
    for (;;) {
        std::size_t cut = path.find('\\', start);
        if (!PlainFileName(path.substr(start, cut == std::string::npos ? std::string::npos : cut - start))) return false;
        if (cut == std::string::npos) return true;
        start = cut + 1;
    }
}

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
