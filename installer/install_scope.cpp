#include "installer/install_scope.h"

#include "installer/product.h"
#include "platform/registry.h"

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

std::string RunLockName() { return Product.id + ".Setup"; }

void ResetInstallScope() { Scope = ScopeUser; }
