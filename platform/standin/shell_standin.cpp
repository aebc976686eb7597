// The shell of the stand-in: its folders come from the simulated
// environment, as a Windows of today lays them out below the user's
// profile, unless a test has said otherwise.
#include "platform/standin/shell_standin.h"

#include "platform/standin/win32_standin.h"
#include "platform/wide_text.h"

#include <string>

namespace {

struct Override {
    bool set = false;
    std::string path;
};
Override Overrides[3];

const char* const Below[3] = {"\\Desktop", "\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs",
                              "\\AppData\\Local"};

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
    Override& o = Overrides[which];
    o.set = path != nullptr;
    o.path = path != nullptr ? path : "";
    while (!o.path.empty() && (o.path.back() == '\\' || o.path.back() == '/')) o.path.pop_back();
}

void StandInResetShellFolders() {
    for (Override& o : Overrides) o = Override{};
}

bool StandInShellFolderByName(const std::string& name, ShellFolder& which) {
    if (name == "desktop") which = ShellDesktop;
    else if (name == "programs") which = ShellPrograms;
    else if (name == "localappdata") which = ShellLocalAppData;
    else return false;
    return true;
}

std::string ShellFolderPath(ShellFolder which) {
    if (Overrides[which].set) return Overrides[which].path;
    std::string profile = Profile();
    while (!profile.empty() && profile.back() == '\\') profile.pop_back();
    return profile.empty() ? std::string() : profile + Below[which];
}
