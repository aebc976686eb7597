// Setup.exe starts from a media folder that anyone may have written to, so
// no DLL may come from there or from the current folder. This runs before
// any other code of the program (the first constructor) and before user32
// and gdi32 are loaded: they are delay-loaded (cmake/windows_program.cmake),
// so they and the DLLs they load at their start come from the system folder.
#include <windows.h>

#include <cstring>

namespace {

using SetDefaultDllDirectoriesFn = BOOL(WINAPI*)(DWORD);
using SetDllDirectoryAFn = BOOL(WINAPI*)(LPCSTR);

template <typename Fn>
Fn KernelFunction(HMODULE kernel, const char* name) {
    // Through void(*)(): the one function type that converts to any other
    // without a warning.
    return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(GetProcAddress(kernel, name)));
}

// The DLLs that the window and box code of the system loads later by name
// and that are not on the system's list of known DLLs. Not every loader
// applies the restriction below to a system DLL's own delay-loaded imports
// (Wine's does not), so each is loaded here first from the system folder by
// its full path; a later load by name then finds it loaded.
const char* const LateSystemDlls[] = {"version.dll", "imm32.dll", "uxtheme.dll", "dwmapi.dll", "comctl32.dll",
                                      "msimg32.dll", "winmm.dll", "usp10.dll", "winspool.drv"};

void PreloadFromSystemFolder() {
    char folder[MAX_PATH];
    UINT n = GetSystemDirectoryA(folder, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return;
    // A DLL this system does not have (dwmapi before Vista) is no error box.
    UINT oldMode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    for (const char* name : LateSystemDlls) {
        char path[MAX_PATH + 16];
        std::size_t len = n;
        std::memcpy(path, folder, len);
        path[len++] = '\\';
        std::size_t nameLen = std::strlen(name);
        if (len + nameLen + 1 > sizeof path) continue;
        std::memcpy(path + len, name, nameLen + 1);
        LoadLibraryA(path);
    }
    SetErrorMode(oldMode);
}

__attribute__((constructor(101))) void RestrictDllSearch() {
    HMODULE kernel = GetModuleHandleA("kernel32.dll");
    if (kernel != nullptr) {
        // Windows 8 and later, 7 and Vista with KB2533623: the system folder only.
        auto setDefault = KernelFunction<SetDefaultDllDirectoriesFn>(kernel, "SetDefaultDllDirectories");
        if (setDefault == nullptr || !setDefault(LOAD_LIBRARY_SEARCH_SYSTEM32)) {
            // XP SP1 and later: at least not the current folder.
            auto setDirectory = KernelFunction<SetDllDirectoryAFn>(kernel, "SetDllDirectoryA");
            if (setDirectory != nullptr) setDirectory("");
        }
    }
    PreloadFromSystemFolder();
}

}  // namespace
