// The shell of the stand-in: the user's folders come from the simulated
// environment, as a Windows of today lays them out below the user's
// profile, and the machine's are where a 64-bit Windows of today has them,
// unless a test has said otherwise.
#include "platform/standin/shell_standin.h"

#include "platform/standin/win32_standin.h"
#include "platform/wide_text.h"

#include <string>

namespace {

struct Override {
    bool set = false;
    std::string path;
};
Override Overrides[ShellFolderCount];

// Each folder: its name for runners, and where it lies below the profile
// (a user's folder) or on the machine (one of the machine's).
struct Folder {
    const char* name;
    bool machine;
    const char* path;
};
const Folder Folders[ShellFolderCount] = {
    {"desktop", false, "\\Desktop"},
    {"programs", false, "\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs"},
    {"localappdata", false, "\\AppData\\Local"},
    {"common-desktop", true, "C:\\Users\\Public\\Desktop"},
    {"common-programs", true, "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs"},
    {"common-appdata", true, "C:\\ProgramData"},
    {"programfiles-x86", true, "C:\\Program Files (x86)"},
    {"windows", true, "C:\\Windows"},
    {"programfiles", true, "C:\\Program Files"},
    {"profile", false, ""},
    {"documents", false, "\\Documents"},
    {"appdata", false, "\\AppData\\Roaming"},
};

static_assert(ShellRoamingAppData + 1 == ShellFolderCount, "a folder of the enum without its row above");

bool Known(ShellFolder which) { return which >= 0 && which < ShellFolderCount; }

std::string Profile() {
    char buffer[1024];
    DWORD n = GetEnvironmentVariableA("USERPROFILE", buffer, sizeof buffer);
    if (n == 0 || n >= sizeof buffer) return "";
    // The shell answers in UTF-8: the environment's bytes as they are when
    // they are UTF-8, else as the stand-in's code page has them.
    std::string bytes(buffer, n);
    return IsUtf8(bytes) ? bytes : Cp1252ToUtf8(bytes);
}

}  // namespace

void StandInSetShellFolder(ShellFolder which, const char* path) {
    if (!Known(which)) return;
    Override& o = Overrides[which];
    o.set = path != nullptr;
    o.path = path != nullptr ? path : "";
    while (!o.path.empty() && (o.path.back() == '\\' || o.path.back() == '/')) o.path.pop_back();
}

void StandInResetShellFolders() {
    for (Override& o : Overrides) o = Override{};
}

bool StandInShellFolderByName(const std::string& name, ShellFolder& which) {
    for (int i = 0; i < ShellFolderCount; ++i) {
        if (name == Folders[i].name) {
            which = static_cast<ShellFolder>(i);
            return true;
        }
    }
    return false;
}

std::string StandInShellFolderNames() {
    std::string names;
    for (const Folder& f : Folders) names += (names.empty() ? "" : ", ") + std::string(f.name);
    return names;
}

std::string ShellFolderPath(ShellFolder which) {
    if (!Known(which)) return "";
    if (Overrides[which].set) return Overrides[which].path;
    if (Folders[which].machine) return Folders[which].path;
    std::string profile = Profile();
    while (!profile.empty() && profile.back() == '\\') profile.pop_back();
    return profile.empty() ? std::string() : profile + Folders[which].path;
}
