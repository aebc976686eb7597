// Setup.exe starts from a media folder that anyone may have written to, so
// no DLL may come from there or from the current folder. This runs before
// any other code of the program (the first constructor) and before user32
// and gdi32 are loaded: they are delay-loaded (cmake/windows_program.cmake),
// so they and the DLLs they load at their start come from the system folder.
#include <windows.h>

namespace {

using SetDefaultDllDirectoriesFn = BOOL(WINAPI*)(DWORD);
using SetDllDirectoryAFn = BOOL(WINAPI*)(LPCSTR);

template <typename Fn>
Fn KernelFunction(HMODULE kernel, const char* name) {
    // Through void(*)(): the one function type that converts to any other
    // without a warning.
    return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(GetProcAddress(kernel, name)));
}

__attribute__((constructor(101))) void RestrictDllSearch() {
    HMODULE kernel = GetModuleHandleA("kernel32.dll");
    if (kernel == nullptr) return;
    // Windows 8 and later, 7 and Vista with KB2533623: the system folder only.
    auto setDefault = KernelFunction<SetDefaultDllDirectoriesFn>(kernel, "SetDefaultDllDirectories");
    if (setDefault != nullptr && setDefault(LOAD_LIBRARY_SEARCH_SYSTEM32)) return;
    // XP SP1 and later: at least not the current folder.
    auto setDirectory = KernelFunction<SetDllDirectoryAFn>(kernel, "SetDllDirectoryA");
    if (setDirectory != nullptr) setDirectory("");
}

}  // namespace
