#include "installer/install_scope.h"

#include "installer/product.h"
#include "platform/registry.h"

#include <cstdint>
#include <cstdio>

namespace {
InstallScope Scope = ScopeUser;
}  // namespace

void SetInstallScope(InstallScope scope) {
    Scope = scope;
    UseRegistryHive(scope == ScopeMachine ? RegistryMachine : RegistryUser);
}

InstallScope CurrentInstallScope() { return Scope; }
bool MachineScope() { return Scope == ScopeMachine; }
const char* ScopeName() { return Scope == ScopeMachine ? "per-machine" : "per-user"; }
const char* HiveName() { return Scope == ScopeMachine ? "HKLM" : "HKCU"; }

ShellFolder DesktopFolder() { return Scope == ScopeMachine ? ShellCommonDesktop : ShellDesktop; }
ShellFolder ProgramsFolder() { return Scope == ScopeMachine ? ShellCommonPrograms : ShellPrograms; }
ShellFolder RecordBaseFolder() { return Scope == ScopeMachine ? ShellCommonAppData : ShellLocalAppData; }

std::string DefaultDestination() {
    if (Scope == ScopeUser) return Product.defaultFolder;
    std::string base = ShellFolderPath(ShellProgramFilesX86);
    if (base.empty()) return "";
    std::string folder = Product.defaultFolder;
    while (!folder.empty() && (folder.back() == '\\' || folder.back() == '/')) folder.pop_back();
    std::size_t cut = folder.find_last_of("\\/:");
    return base + "\\" + (cut == std::string::npos ? folder : folder.substr(cut + 1));
}

std::string RunLockName() {
    // A key of an older block (its name) may hold what a lock's name cannot:
    // those letters go, and a hash of the whole key keeps two keys apart.
    std::string name;
    std::uint32_t hash = 2166136261u;
    bool changed = false;
    for (char c : Product.id) {
        hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
        bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
                     c == '_';
        name += plain ? c : '_';
        changed = changed || !plain;
    }
    if (name.size() > 64) name.resize(64), changed = true;
    if (changed || name.empty()) {
        char hex[10];
        std::snprintf(hex, sizeof hex, "-%08X", hash);
        name += hex;
    }
    return name + ".Setup";
}

void ResetInstallScope() { Scope = ScopeUser; }
