// DLLs that Setup.exe does not import, loaded by their full path in the
// system folder: no copy beside the program or in the current folder is
// ever taken, and Setup.exe keeps importing only KERNEL32 and msvcrt.
#pragma once

#include "platform/win32api.h"

// Null when the system has no such DLL (dwmapi before Vista), without an
// error box.
HMODULE LoadSystemDll(const wchar_t* name);

// A function of module, null when module is null or lacks it (a call that
// only later Windows versions have).
template <typename Fn>
Fn SystemFunction(HMODULE module, const char* name) {
    if (module == nullptr) return nullptr;
    // Through void(*)(): the one function type that converts to any other
    // without a warning.
    return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}
