// The shell's folders on Windows. shell32 and ole32 are loaded only when
// asked, from the system folder by full path, so that Setup.exe imports
// nothing beyond KERNEL32 and msvcrt and no copy beside it is ever taken.
#include "platform/shell_folders.h"

#include "platform/environment_utf8.h"
#include "platform/system_dll_win32.h"
#include "platform/wide_text.h"
#include "platform/win32api.h"

namespace {

// A GUID as the shell takes it: the known-folder ids.
struct FolderId {
    DWORD data1;
    WORD data2, data3;
    BYTE data4[8];
};

// Each folder by its known-folder id (Vista and later) and its CSIDL (the
// systems before); a second CSIDL where the first may give nothing.
struct FolderNames {
    FolderId id;
    int csidl;
    int fallbackCsidl;
};

constexpr int NoCsidl = -1;

// In the order of the ShellFolder enum.
constexpr FolderNames Folders[] = {
    // FOLDERID_Desktop, CSIDL_DESKTOPDIRECTORY
    {{0xB4BFCC3A, 0xDB2C, 0x424C, {0xB0, 0x29, 0x7F, 0xE9, 0x9A, 0x87, 0xC6, 0x41}}, 0x0010, NoCsidl},
    // FOLDERID_Programs, CSIDL_PROGRAMS
    {{0xA77F5D77, 0x2E2B, 0x44C3, {0xA6, 0xA2, 0xAB, 0xA6, 0x01, 0x05, 0x4A, 0x51}}, 0x0002, NoCsidl},
    // FOLDERID_LocalAppData, CSIDL_LOCAL_APPDATA
    {{0xF1B32785, 0x6FBA, 0x4FCF, {0x9D, 0x55, 0x7B, 0x8E, 0x7F, 0x15, 0x70, 0x91}}, 0x001C, NoCsidl},
    // FOLDERID_PublicDesktop, CSIDL_COMMON_DESKTOPDIRECTORY
    {{0xC4AA340D, 0xF20F, 0x4863, {0xAF, 0xEF, 0xF8, 0x7E, 0xF2, 0xE6, 0xBA, 0x25}}, 0x0019, NoCsidl},
    // FOLDERID_CommonPrograms, CSIDL_COMMON_PROGRAMS
    {{0x0139D44E, 0x6AFE, 0x49F2, {0x86, 0x90, 0x3D, 0xAF, 0xCA, 0xE6, 0xFF, 0xB8}}, 0x0017, NoCsidl},
    // FOLDERID_ProgramData, CSIDL_COMMON_APPDATA
    {{0x62AB5D82, 0xFDC1, 0x4DC3, {0xA9, 0xDD, 0x07, 0x0D, 0x1D, 0x49, 0x5D, 0x97}}, 0x0023, NoCsidl},
    // FOLDERID_ProgramFilesX86, CSIDL_PROGRAM_FILESX86; a 32-bit XP has no
    // such folder of its own and may answer nothing: then CSIDL_PROGRAM_FILES.
    {{0x7C5A40EF, 0xA0FB, 0x4BFC, {0x87, 0x4A, 0xC0, 0xF2, 0xE0, 0xB9, 0xFA, 0x8E}}, 0x002A, 0x0026},
    // FOLDERID_Windows, CSIDL_WINDOWS
    {{0xF38BF404, 0x1D43, 0x42F2, {0x93, 0x05, 0x67, 0xDE, 0x0B, 0x28, 0xFC, 0x23}}, 0x0024, NoCsidl},
    // FOLDERID_ProgramFiles, CSIDL_PROGRAM_FILES: the native folder only on
    // a 32-bit system; a 64-bit one names it in ProgramW6432 (below).
    {{0x905E63B6, 0xC1BF, 0x494E, {0xB2, 0x9C, 0x65, 0xB7, 0x32, 0xD3, 0xD2, 0x1A}}, 0x0026, NoCsidl},
    // FOLDERID_Profile, CSIDL_PROFILE
    {{0x5E6C858F, 0x0E22, 0x4760, {0x9A, 0xFE, 0xEA, 0x33, 0x17, 0xB6, 0x71, 0x73}}, 0x0028, NoCsidl},
    // FOLDERID_Documents, CSIDL_PERSONAL
    {{0xFDD39AD0, 0x238F, 0x46AF, {0xAD, 0xB4, 0x6C, 0x85, 0x48, 0x03, 0x69, 0xC7}}, 0x0005, NoCsidl},
    // FOLDERID_RoamingAppData, CSIDL_APPDATA
    {{0x3EB685DB, 0x65F9, 0x4CF6, {0xA0, 0x3A, 0xE3, 0xEF, 0x65, 0x72, 0x9F, 0x3D}}, 0x001A, NoCsidl},
};
static_assert(sizeof Folders / sizeof Folders[0] == ShellFolderCount, "a folder of the enum without its row");

// The path the shell has for the folder, whether or not it exists yet.
constexpr DWORD KnownFolderDontVerify = 0x00004000;
constexpr int CsidlFlagDontVerify = 0x4000;
constexpr DWORD FolderPathCurrent = 0;

using GetKnownFolderPathFn = LONG(WINAPI*)(const FolderId*, DWORD, HANDLE, wchar_t**);
using GetFolderPathWFn = LONG(WINAPI*)(HWND, int, HANDLE, DWORD, wchar_t*);
using TaskMemFreeFn = void(WINAPI*)(void*);

// Loaded once; the process keeps them.
HMODULE Shell32() {
    static HMODULE module = LoadSystemDll(L"shell32.dll");
    return module;
}

HMODULE Ole32() {
    static HMODULE module = LoadSystemDll(L"ole32.dll");
    return module;
}

std::string Utf8(const wchar_t* text) {
    std::u16string wide;
    for (const wchar_t* p = text; *p != 0; ++p) wide += static_cast<char16_t>(*p);
    std::string out = Utf16ToUtf8(wide);
    while (!out.empty() && (out.back() == '\\' || out.back() == '/')) out.pop_back();
    return out;
}

std::string FolderOfCsidl(GetFolderPathWFn folderPath, int csidl) {
    wchar_t path[MAX_PATH + 1] = {};
    if (folderPath(nullptr, csidl | CsidlFlagDontVerify, nullptr, FolderPathCurrent, path) < 0) return "";
    path[MAX_PATH] = 0;
    return Utf8(path);
}

}  // namespace

std::string ShellFolderPath(ShellFolder which) {
    if (which < 0 || which >= ShellFolderCount) return "";
    const FolderNames& folder = Folders[which];
    if (which == ShellProgramFiles) {
        // A 32-bit program on 64-bit Windows gets "C:\Program Files (x86)"
        // for FOLDERID_ProgramFiles; only 64-bit Windows sets ProgramW6432,
        // to the native folder.
        std::string native = EnvironmentValueUtf8("ProgramW6432");
        while (!native.empty() && (native.back() == '\\' || native.back() == '/')) native.pop_back();
        if (!native.empty()) return native;
    }

    auto known = SystemFunction<GetKnownFolderPathFn>(Shell32(), "SHGetKnownFolderPath");
    auto taskMemFree = known != nullptr ? SystemFunction<TaskMemFreeFn>(Ole32(), "CoTaskMemFree") : nullptr;
    if (known != nullptr && taskMemFree != nullptr) {
        wchar_t* path = nullptr;
        LONG hr = known(&folder.id, KnownFolderDontVerify, nullptr, &path);
        std::string out = hr >= 0 && path != nullptr ? Utf8(path) : std::string();
        if (path != nullptr) taskMemFree(path);
        // The 32-bit Program Files may be unknown as such where the system
        // itself is 32-bit: its CSIDLs then.
        if (!out.empty() || folder.fallbackCsidl == NoCsidl) return out;
    }
    auto folderPath = SystemFunction<GetFolderPathWFn>(Shell32(), "SHGetFolderPathW");
    if (folderPath == nullptr) return "";
    std::string out = FolderOfCsidl(folderPath, folder.csidl);
    if (out.empty() && folder.fallbackCsidl != NoCsidl) out = FolderOfCsidl(folderPath, folder.fallbackCsidl);
    return out;
}
