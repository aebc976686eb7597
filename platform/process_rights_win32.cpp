// Who the program runs as, and a run of its own file with an
// administrator's rights. advapi32 and shell32 are loaded by full path from
// the system folder and every call is taken with GetProcAddress, so that
// Setup.exe keeps importing only KERNEL32 and msvcrt.
#include "platform/process_rights.h"

#include "platform/system_dll_win32.h"
#include "platform/utf8_win32.h"
#include "platform/win32api.h"

#include <shellapi.h>

#include <string>
#include <vector>

namespace {

// A SID of the NT authority with up to two sub-authorities, laid out as
// the system lays out every SID, so that no allocation is needed.
struct NtSid {
    BYTE revision;
    BYTE subAuthorityCount;
    BYTE authority[6];
    DWORD subAuthority[2];
};

// S-1-5-32-544, the Administrators group; S-1-5-18, LocalSystem.
NtSid AdministratorsSid = {1, 2, {0, 0, 0, 0, 0, 5}, {32, 544}};
NtSid LocalSystemSid = {1, 1, {0, 0, 0, 0, 0, 5}, {18, 0}};

using CheckTokenMembershipFn = BOOL(WINAPI*)(HANDLE, void*, BOOL*);
using OpenProcessTokenFn = BOOL(WINAPI*)(HANDLE, DWORD, HANDLE*);
using GetTokenInformationFn = BOOL(WINAPI*)(HANDLE, int, void*, DWORD, DWORD*);
using EqualSidFn = BOOL(WINAPI*)(void*, void*);
using ShellExecuteExWFn = BOOL(WINAPI*)(SHELLEXECUTEINFOW*);

constexpr int TokenUserClass = 1;  // TOKEN_INFORMATION_CLASS TokenUser

// Loaded once; the process keeps them.
HMODULE Advapi32() {
    static HMODULE module = LoadSystemDll(L"advapi32.dll");
    return module;
}

HMODULE Shell32() {
    static HMODULE module = LoadSystemDll(L"shell32.dll");
    return module;
}

// The program's own file, however long its path.
std::wstring OwnProgram() {
    std::vector<wchar_t> path(MAX_PATH);
    for (;;) {
        DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0) return L"";
        if (n < path.size()) return std::wstring(path.data(), n);
        if (path.size() >= 32768) return L"";
        path.resize(path.size() * 2);
    }
}

}  // namespace

bool RunsAsAdministrator() {
    auto check = SystemFunction<CheckTokenMembershipFn>(Advapi32(), "CheckTokenMembership");
    BOOL member = FALSE;
    // No token: the thread's own, whose Administrators group counts only
    // where it is enabled (not in a filtered token under UAC).
    return check != nullptr && check(nullptr, &AdministratorsSid, &member) && member;
}

bool RunsAsLocalSystem() {
    auto openToken = SystemFunction<OpenProcessTokenFn>(Advapi32(), "OpenProcessToken");
    auto tokenInformation = SystemFunction<GetTokenInformationFn>(Advapi32(), "GetTokenInformation");
    auto equalSid = SystemFunction<EqualSidFn>(Advapi32(), "EqualSid");
    if (openToken == nullptr || tokenInformation == nullptr || equalSid == nullptr) return false;
    HANDLE token = nullptr;
    if (!openToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
    DWORD size = 0;
    tokenInformation(token, TokenUserClass, nullptr, 0, &size);
    bool system = false;
    if (size >= sizeof(TOKEN_USER) && size <= 65536) {
        // DWORDs, so that the SID inside is aligned.
        std::vector<DWORD> buffer((size + sizeof(DWORD) - 1) / sizeof(DWORD));
        if (tokenInformation(token, TokenUserClass, buffer.data(), size, &size)) {
            auto* user = reinterpret_cast<TOKEN_USER*>(buffer.data());
            system = user->User.Sid != nullptr && equalSid(user->User.Sid, &LocalSystemSid);
        }
    }
    CloseHandle(token);
    return system;
}

ElevationResult RunElevatedAndWait(const std::string& arguments, int& exitCode) {
    auto execute = SystemFunction<ShellExecuteExWFn>(Shell32(), "ShellExecuteExW");
    std::wstring program = OwnProgram();
    std::wstring wideArguments;
    if (execute == nullptr || program.empty() || !WideFromUtf8(arguments, wideArguments)) return ElevationFailed;

    SHELLEXECUTEINFOW info = {};
    info.cbSize = sizeof info;
    // The process handle to wait on; the call returns only once the
    // process has started, not while the shell is still at it.
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC;
    info.lpVerb = L"runas";
    info.lpFile = program.c_str();
    info.lpParameters = wideArguments.c_str();
    info.nShow = SW_SHOWNORMAL;
    if (!execute(&info)) return GetLastError() == ERROR_CANCELLED ? ElevationDeclined : ElevationFailed;
    if (info.hProcess == nullptr) return ElevationFailed;
    DWORD code = 0;
    bool ended = WaitForSingleObject(info.hProcess, INFINITE) == WAIT_OBJECT_0 && GetExitCodeProcess(info.hProcess, &code);
    CloseHandle(info.hProcess);
    if (!ended) return ElevationFailed;
    exitCode = static_cast<int>(code);
    return ElevationRan;
}
