#include "platform/program_folder.h"

#include "platform/win32api.h"

#include <string>

void EnterProgramFolder() {
    // Wide, so that a folder with letters beyond the system's code page
    // is found; grown past MAX_PATH for a long one.
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0) return;
        if (n < path.size()) {
            path.resize(n);
            break;
        }
        if (path.size() >= 32768) return;
        path.resize(path.size() * 2);
    }
    std::size_t cut = path.find_last_of(L"\\/");
    if (cut == std::wstring::npos) return;
    // "C:\Setup.exe": the folder is the root, "C:\".
    path.resize(cut == 2 && path[1] == L':' ? cut + 1 : cut);
    SetCurrentDirectoryW(path.c_str());
}
