// The file layer on Windows: names go to the system as they are, through
// the ANSI calls (bytes of the system's code page) or, when FileNamesUtf8
// is set, through the wide-character ones.
#include "platform/files_host.h"
#include "platform/media_archive.h"
#include "platform/wide_text.h"
#include "platform/win32api.h"

#include <fcntl.h>
#include <io.h>

#include <cerrno>

namespace {

void NoteWin32Error(DWORD code) {
    char text[256] = {};
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text,
                             sizeof text, nullptr);
    while (n > 0 && (text[n - 1] == '\r' || text[n - 1] == '\n' || text[n - 1] == ' ')) text[--n] = '\0';
    int ioCode = IoAccessDenied;
    // The system's numbers for these are the run-time error numbers.
    if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND || code == ERROR_TOO_MANY_OPEN_FILES)
        ioCode = static_cast<int>(code);
    // Another program has the file open: worth trying again once it ends.
    else if (code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION)
        ioCode = IoFileInUse;
    filehost::NoteError(n > 0 ? text : "Windows error " + std::to_string(code), ioCode);
}

void NoteWin32Error() { NoteWin32Error(GetLastError()); }

// The name as the wide-character calls take it.
std::wstring Wide(const std::string& name) {
    std::u16string w = Utf8ToUtf16(name);
    return std::wstring(w.begin(), w.end());
}

HANDLE CreateNewFile(const std::string& name) {
    if (FileNamesUtf8)
        return CreateFileW(Wide(name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    return CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
}

BOOL Delete(const std::string& name) {
    return FileNamesUtf8 ? DeleteFileW(Wide(name).c_str()) : DeleteFileA(name.c_str());
}

DWORD Attributes(const std::string& name) {
    return FileNamesUtf8 ? GetFileAttributesW(Wide(name).c_str()) : GetFileAttributesA(name.c_str());
}

}  // namespace

namespace filehost {

// Faults are for the Linux build's tests only.
bool InReadOnlyFolder(const std::string&) { return false; }
std::int64_t ReadableBytes(const std::string&) { return -1; }
std::int64_t DiskSpaceLeft() { return -1; }
void SpendDiskSpace(std::int64_t) {}
bool OpenedAFolder(std::FILE*) { return false; }


std::FILE* CreateNew(const std::string& name, bool& exists) {
    exists = false;
    // CREATE_NEW fails on any entry of that name, a link included, and
    // Windows itself ignores case.
    HANDLE h = CreateNewFile(name);
    if (h == INVALID_HANDLE_VALUE) {
        DWORD code = GetLastError();
        if (code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS) exists = true;
        else NoteWin32Error();
        return nullptr;
    }
    int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_WRONLY | _O_BINARY);
    if (fd < 0) {
        NoteErrno();
        CloseHandle(h);
        Delete(name);
        return nullptr;
    }
    std::FILE* fp = _fdopen(fd, "wb");
    if (fp == nullptr) {
        NoteErrno();
        _close(fd);
        Delete(name);
    }
    return fp;
}

std::FILE* OpenStream(const std::string& name, const char* mode) {
    if (!FileNamesUtf8) return std::fopen(name.c_str(), mode);
    std::wstring wideMode(mode, mode + std::char_traits<char>::length(mode));
    return _wfopen(Wide(name).c_str(), wideMode.c_str());
}

std::FILE* OpenExisting(const std::string& name, bool readOnly, bool) {
    // The C library says EACCES for a file another program holds as for one
    // the user may not read; the system's own error tells them apart.
    SetLastError(ERROR_SUCCESS);
    std::FILE* fp = OpenStream(name, readOnly ? "rb" : "r+b");
    if (fp != nullptr) return fp;
    DWORD code = GetLastError();
    if (code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION) NoteWin32Error(code);
    else NoteErrno(IoFileNotFound);
    return nullptr;
}

void ResetHost() {}

}  // namespace filehost

std::string HostPath(const std::string& name) { return name; }

std::string FileNameUtf8(const std::string& name) {
    if (FileNamesUtf8) return name;
    int n = MultiByteToWideChar(CP_ACP, 0, name.data(), static_cast<int>(name.size()), nullptr, 0);
    if (n <= 0) return "";
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_ACP, 0, name.data(), static_cast<int>(name.size()), wide.data(), n);
    return Utf16ToUtf8(std::u16string(wide.begin(), wide.end()));
}

bool FileNameInCodePage(const std::string& utf8, std::string& bytes) {
    bytes.clear();
    if (!IsUtf8(utf8)) return false;
    const std::wstring wide = Wide(utf8);
    if (wide.empty()) return true;
    // No best fit: a letter the code page lacks is no reason to name
    // another file ("ễ" is not "e").
    BOOL lossy = FALSE;
    int n = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                nullptr, &lossy);
    if (n <= 0 || lossy) return false;
    bytes.assign(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), static_cast<int>(wide.size()), bytes.data(), n,
                        nullptr, &lossy);
    return !lossy;
}

bool TryCreateFolder(const std::string& name) {
    BOOL made = FileNamesUtf8 ? CreateDirectoryW(Wide(name).c_str(), nullptr) : CreateDirectoryA(name.c_str(), nullptr);
    if (made != 0) return true;
    NoteWin32Error();
    return false;
}

bool FileExists(const std::string& name) {
    if (MediaMounted() && IsMediaName(name)) return MemberExists(name);
    DWORD a = Attributes(name);
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool FolderExists(const std::string& name) {
    if (MediaMounted() && IsMediaName(name)) return MemberFolderExists(name);
    DWORD a = Attributes(name);
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Whether another program has name open without letting it be deleted:
// what makes a move onto it fail with ERROR_ACCESS_DENIED, like a file
// the user may not replace.
bool HeldWithoutDeleteSharing(const std::string& name) {
    const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    HANDLE h = FileNamesUtf8 ? CreateFileW(Wide(name).c_str(), DELETE, share, nullptr, OPEN_EXISTING, 0, nullptr)
                             : CreateFileA(name.c_str(), DELETE, share, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
        CloseHandle(h);
        return false;
    }
    return GetLastError() == ERROR_SHARING_VIOLATION;
}

// Replaces the entry named to itself; a link there is replaced, not followed.
bool TryReplaceFile(const std::string& from, const std::string& to) {
    BOOL moved = FileNamesUtf8 ? MoveFileExW(Wide(from).c_str(), Wide(to).c_str(), MOVEFILE_REPLACE_EXISTING)
                               : MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING);
    if (moved != 0) return true;
    DWORD code = GetLastError();
    if (code == ERROR_ACCESS_DENIED && HeldWithoutDeleteSharing(to)) code = ERROR_SHARING_VIOLATION;
    NoteWin32Error(code);
    return false;
}

bool TryMoveToFreeName(const std::string& from, const std::string& to, bool& taken) {
    taken = false;
    BOOL moved = FileNamesUtf8 ? MoveFileExW(Wide(from).c_str(), Wide(to).c_str(), 0)
                               : MoveFileExA(from.c_str(), to.c_str(), 0);
    if (moved != 0) return true;
    DWORD code = GetLastError();
    taken = code == ERROR_ALREADY_EXISTS || code == ERROR_FILE_EXISTS;
    NoteWin32Error(code);
    return false;
}

bool TryRemoveFile(const std::string& name) {
    if (Delete(name) != 0) return true;
    NoteWin32Error();
    return false;
}
