#include "installer/safe_paths.h"

#include "installer/install_log.h"
#include "installer/install_scope.h"
#include "platform/files.h"
#include "platform/folder_list.h"
#include "platform/shell_folders.h"

#include <vector>

namespace {

std::string Trimmed(std::string p) {
    for (char& c : p) c = c == '/' ? '\\' : c;
    while (p.size() > 2 && p.back() == '\\') p.pop_back();
    return p;
}

// Whether inner is folder itself or lies below it.
bool AtOrBelow(const std::string& inner, const std::string& folder) {
    if (folder.empty() || inner.size() < folder.size()) return false;
    if (!SameNameIgnoringCase(inner.substr(0, folder.size()), folder)) return false;
    return inner.size() == folder.size() || inner[folder.size()] == '\\' || folder.back() == '\\';
}

}  // namespace

bool LinkOnTheWay(const std::string& path, const std::string& top) {
    const std::string p = Trimmed(path), t = Trimmed(top);
    if (IsLinkOrReparsePoint(t)) return true;
    if (!AtOrBelow(p, t)) return IsLinkOrReparsePoint(p);
    for (std::size_t at = t.size() + 1; at <= p.size(); ++at) {
        if (at != p.size() && p[at] != '\\') continue;
        if (IsLinkOrReparsePoint(p.substr(0, at))) return true;
    }
    return false;
}

std::string ProtectedFolderProblem(const std::string& folder) {
    const std::string f = Trimmed(folder);
    if (f.size() <= 3) return "a drive's root";
    static const ShellFolder known[] = {ShellWindows,        ShellProgramFiles,  ShellProgramFilesX86, ShellProfile,
                                        ShellDesktop,        ShellDocuments,     ShellRoamingAppData,  ShellLocalAppData,
                                        ShellPrograms,       ShellCommonDesktop, ShellCommonPrograms,  ShellCommonAppData};
    static const char* const names[] = {"the Windows folder",      "the Program Files folder", "the Program Files folder",
                                        "the user's profile",      "the desktop",              "the Documents folder",
                                        "the application data folder", "the application data folder",
                                        "the Start menu",          "the common desktop",       "the common Start menu",
                                        "the common application data folder"};
    for (std::size_t i = 0; i < sizeof known / sizeof known[0]; ++i) {
        const std::string k = Trimmed(ShellFolderPath(known[i]));
        if (k.empty()) continue;
        if (SameNameIgnoringCase(f, k)) return names[i];
        if (AtOrBelow(k, f)) return std::string("a folder that holds ") + names[i];
    }
    // The record's own folder, in either scope.
    const InstallScope scope = CurrentInstallScope();
    for (InstallScope s : {ScopeUser, ScopeMachine}) {
        SetInstallScope(s);
        const std::string records = UninstallFolder();
        if (!records.empty() && (AtOrBelow(f, records) || AtOrBelow(records, f))) {
            SetInstallScope(scope);
            return "the install record's folder";
        }
    }
    SetInstallScope(scope);
    return "";
}
