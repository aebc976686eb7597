// The shell's folders on Windows. shell32 and ole32 are loaded only when
// asked, from the system folder by full path, so that Setup.exe imports
// nothing beyond KERNEL32 and msvcrt and no copy beside it is ever taken.
#include "platform/shell_folders.h"

#include "platform/wide_text.h"
#include "platform/win32api.h"

namespace {

// A GUID as the shell takes it: the known-folder ids.
struct FolderId {
    DWORD data1;
    WORD data2, data3;
    BYTE data4[8];
};

constexpr FolderId DesktopId = {0xB4BFCC3A, 0xDB2C, 0x424C, {0xB0, 0x29, 0x7F, 0xE9, 0x9A, 0x87, 0xC6, 0x41}};
constexpr FolderId ProgramsId = {0xA77F5D77, 0x2E2B, 0x44C3, {0xA6, 0xA2, 0xAB, 0xA6, 0x01, 0x05, 0x4A, 0x51}};
constexpr FolderId LocalAppDataId = {0xF1B32785, 0x6FBA, 0x4FCF, {0x9D, 0x55, 0x7B, 0x8E, 0x7F, 0x15, 0x70, 0x91}};

// The CSIDLs of the same folders, for systems before Vista.
constexpr int CsidlDesktopDirectory = 0x0010, CsidlPrograms = 0x0002, CsidlLocalAppData = 0x001C;
// The path the shell has for the folder, whether or not it exists yet.
constexpr DWORD KnownFolderDontVerify = 0x00004000;
constexpr int CsidlFlagDontVerify = 0x4000;
constexpr DWORD FolderPathCurrent = 0;

using GetKnownFolderPathFn = LONG(WINAPI*)(const FolderId*, DWORD, HANDLE, wchar_t**);
using GetFolderPathWFn = LONG(WINAPI*)(HWND, int, HANDLE, DWORD, wchar_t*);
using TaskMemFreeFn = void(WINAPI*)(void*);

template <typename Fn>
Fn Function(HMODULE module, const char* name) {
    if (module == nullptr) return nullptr;
    return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

HMODULE SystemDll(const wchar_t* name) {
    wchar_t folder[MAX_PATH];
    UINT n = GetSystemDirectoryW(folder, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return nullptr;
    std::wstring path(folder, n);
    path += L'\\';
    path += name;
    UINT oldMode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    HMODULE module = LoadLibraryW(path.c_str());
    SetErrorMode(oldMode);
    return module;
}

// Loaded once; the process keeps them.
HMODULE Shell32() {
    static HMODULE module = SystemDll(L"shell32.dll");
    return module;
}

HMODULE Ole32() {
    static HMODULE module = SystemDll(L"ole32.dll");
    return module;
}

std::string Utf8(const wchar_t* text) {
    std::u16string wide;
    for (const wchar_t* p = text; *p != 0; ++p) wide += static_cast<char16_t>(*p);
    std::string out = Utf16ToUtf8(wide);
    while (!out.empty() && (out.back() == '\\' || out.back() == '/')) out.pop_back();
    return out;
}

}  // namespace

std::string ShellFolderPath(ShellFolder which) {
    const FolderId* id = which == ShellDesktop ? &DesktopId : which == ShellPrograms ? &ProgramsId : &LocalAppDataId;
    int csidl = which == ShellDesktop ? CsidlDesktopDirectory : which == ShellPrograms ? CsidlPrograms : CsidlLocalAppData;

    auto known = Function<GetKnownFolderPathFn>(Shell32(), "SHGetKnownFolderPath");
    auto taskMemFree = known != nullptr ? Function<TaskMemFreeFn>(Ole32(), "CoTaskMemFree") : nullptr;
    if (known != nullptr && taskMemFree != nullptr) {
        wchar_t* path = nullptr;
        LONG hr = known(id, KnownFolderDontVerify, nullptr, &path);
        std::string out = hr >= 0 && path != nullptr ? Utf8(path) : std::string();
        if (path != nullptr) taskMemFree(path);
        return out;
    }
    auto folderPath = Function<GetFolderPathWFn>(Shell32(), "SHGetFolderPathW");
    if (folderPath == nullptr) return "";
    wchar_t path[MAX_PATH + 1] = {};
    if (folderPath(nullptr, csidl | CsidlFlagDontVerify, nullptr, FolderPathCurrent, path) < 0) return "";
    path[MAX_PATH] = 0;
    return Utf8(path);
}
