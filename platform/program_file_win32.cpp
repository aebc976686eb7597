#include "platform/program_file.h"

#include "platform/media_archive.h"
#include "platform/utf8_win32.h"
#include "platform/win32api.h"

#include <string>

namespace {

// A result as long as the buffer means the path was cut off; that, like a failure, gives an empty
// string.
std::wstring OwnWide() {
    std::wstring path(32768, L'\0');
    DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    path.resize(n < path.size() ? n : 0);
    return path;
}

std::wstring Parent(const std::wstring& path) {
    std::size_t at = path.find_last_of(L"\\/");
    return at == std::wstring::npos ? std::wstring() : path.substr(0, at);
}

}  // namespace

std::string OwnProgramPath() {
    std::wstring w = OwnWide();
    return Utf8FromWide(w.c_str(), static_cast<int>(w.size()));
}

// For "C:\My Dir\Setup.exe" /S with the quotes, the result is /S; blanks around the arguments are
// dropped.
std::string ProgramArguments() {
    const wchar_t* line = GetCommandLineW();
    if (line == nullptr) return std::string();
    // The program's name as the system splits it: quoted, or up to a space.
    if (*line == L'"') {
        ++line;
        while (*line != 0 && *line != L'"') ++line;
        if (*line == L'"') ++line;
    } else {
        while (*line != 0 && *line != L' ' && *line != L'\t') ++line;
    }
    while (*line == L' ' || *line == L'\t') ++line;
    std::wstring rest(line);
    while (!rest.empty() && (rest.back() == L' ' || rest.back() == L'\t')) rest.pop_back();
    return Utf8FromWide(rest.c_str(), static_cast<int>(rest.size()));
}

bool CopyOwnProgram(const std::string& target) {
    std::wstring to, own = OwnWide();
    if (own.empty() || !WideFromUtf8(target, to) || to.empty()) return false;
    std::wstring temp = to + L".~mv";
    DeleteFileW(temp.c_str());
    if (MediaMounted()) {
        // The program alone, without the media it carries.
        std::string alone;
        if (!ProgramWithoutMedia(alone)) return false;
        HANDLE h = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE) return false;
        DWORD wrote = 0;
        BOOL ok = WriteFile(h, alone.data(), static_cast<DWORD>(alone.size()), &wrote, nullptr) && wrote == alone.size();
        ok = CloseHandle(h) && ok;
        if (!ok) {
            DeleteFileW(temp.c_str());
            return false;
        }
    } else if (!CopyFileW(own.c_str(), temp.c_str(), TRUE)) {
        return false;
    }
    if (MoveFileExW(temp.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING)) return true;
    DeleteFileW(temp.c_str());
    return false;
}

std::string LocalDateText() {
    SYSTEMTIME t;
    GetLocalTime(&t);
    char text[16];
    int y = t.wYear, m = t.wMonth, d = t.wDay;
    // Fills the year from its last digit: 2024 writes 4, 2, 0, 2 from text[3] down to text[0].
    for (int i = 3; i >= 0; --i, y /= 10) text[i] = static_cast<char>('0' + y % 10);
    text[4] = static_cast<char>('0' + m / 10);
    text[5] = static_cast<char>('0' + m % 10);
    text[6] = static_cast<char>('0' + d / 10);
    text[7] = static_cast<char>('0' + d % 10);
    text[8] = 0;
    return text;
}

bool RemoveOwnProgramAfterExit(const std::string& path) {
    std::wstring own = OwnWide(), target;
    if (own.empty() || !WideFromUtf8(path, target)) return false;
    wchar_t tempFolder[MAX_PATH + 1];
    DWORD n = GetTempPathW(MAX_PATH + 1, tempFolder);
    if (n == 0 || n > MAX_PATH) return false;
    // A copy of this program under a new name in the temporary folder.
    std::wstring copy;
    DWORD seed = GetTickCount() ^ GetCurrentProcessId();
    // The copy fails if the name exists, so no other file is overwritten; the next number is then
    // tried, up to 100 times.
    for (int i = 0; i < 100 && copy.empty(); ++i) {
        std::wstring name = std::wstring(tempFolder) + L"~mv" + std::to_wstring((seed + i) % 100000) + L".exe";
        if (CopyFileW(own.c_str(), name.c_str(), TRUE)) copy = name;
    }
    if (copy.empty()) return false;
    // It waits on this process through a handle it inherits.
    HANDLE self = nullptr;
    // The duplicate can be inherited and allows nothing but waiting. An inherited handle has the
    // same value in the child, so its number can go on the command line.
    if (!DuplicateHandle(GetCurrentProcess(), GetCurrentProcess(), GetCurrentProcess(), &self, SYNCHRONIZE, TRUE, 0)) {
        DeleteFileW(copy.c_str());
        return false;
    }
    std::wstring line = L"\"" + copy + L"\" /wipe-uninstaller " +
                        std::to_wstring(reinterpret_cast<std::uintptr_t>(self));
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    std::wstring folder = Parent(copy);
    // CreateProcessW may write to the command line, hence the mutable buffer. Starting in the
    // temporary folder keeps the copy from holding another folder open as its current one.
    BOOL started = CreateProcessW(copy.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, folder.c_str(), &si, &pi);
    // Closes this process's duplicate only; the child has its own.
    CloseHandle(self);
    if (!started) {
        DeleteFileW(copy.c_str());
        return false;
    }
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return true;
}

// processIdent is the handle's value in decimal. Another character ends the call before anything
// is deleted.
void WipeAfterExit(const std::string& processIdent, const std::string& path) {
    std::uintptr_t value = 0;
    for (char c : processIdent) {
        if (c < '0' || c > '9') return;
        value = value * 10 + static_cast<std::uintptr_t>(c - '0');
    }
    HANDLE waitOn = reinterpret_cast<HANDLE>(value);
    // After 30 seconds it goes on even if the process still runs.
    if (waitOn != nullptr) WaitForSingleObject(waitOn, 30000);
    std::wstring target;
    // Up to 50 tries, 100 ms apart, make about five seconds; the loop ends early once the file is
    // gone.
    if (WideFromUtf8(path, target)) {
        // The image may still be held for a moment after the process ends.
        for (int i = 0; i < 50 && !DeleteFileW(target.c_str()) && GetFileAttributesW(target.c_str()) != INVALID_FILE_ATTRIBUTES; ++i)
            Sleep(100);
        // Removes the folder only if it is empty, so other files in it keep it.
        RemoveDirectoryW(Parent(target).c_str());
    }
    // This copy itself goes at the next start of the system, where the
    // user may ask for that; the temporary folder's cleaning takes it otherwise.
    std::wstring own = OwnWide();
    MoveFileExW(own.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
}

// The system supplies the path and the command line here, so there is nothing to set or reset.
void SetStandInProgram(const std::string&, const std::string&) {}
void ResetProgramFile() {}
