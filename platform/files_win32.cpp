// The file layer on Windows: names go to the system as they are.
#include "platform/files_host.h"
#include "platform/win32api.h"

#include <fcntl.h>
#include <io.h>

#include <cerrno>

namespace {

void NoteWin32Error() {
    DWORD code = GetLastError();
    char text[256] = {};
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text,
                             sizeof text, nullptr);
    while (n > 0 && (text[n - 1] == '\r' || text[n - 1] == '\n' || text[n - 1] == ' ')) text[--n] = '\0';
    // The system's numbers for these are the run-time error numbers.
    filehost::NoteError(n > 0 ? text : "Windows error " + std::to_string(code),
                        code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND ||
                                code == ERROR_TOO_MANY_OPEN_FILES
                            ? static_cast<int>(code)
                            : IoAccessDenied);
}

}  // namespace

namespace filehost {

// Faults are for the Linux build's tests only.
bool InReadOnlyFolder(const std::string&) { return false; }
std::int64_t ReadableBytes(const std::string&) { return -1; }
std::int64_t DiskSpaceLeft() { return -1; }
void SpendDiskSpace(std::int64_t) {}
bool OpenedAFolder(std::FILE*) { return false; }

std::FILE* OpenExisting(const std::string& name, bool readOnly, bool) {
    std::FILE* fp = std::fopen(name.c_str(), readOnly ? "rb" : "r+b");
    if (fp == nullptr) NoteErrno(IoFileNotFound);
    return fp;
}

std::FILE* CreateNew(const std::string& name, bool& exists) {
    exists = false;
    // CREATE_NEW fails on any entry of that name, a link included, and
    // Windows itself ignores case.
    HANDLE h = CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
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
        DeleteFileA(name.c_str());
        return nullptr;
    }
    std::FILE* fp = _fdopen(fd, "wb");
    if (fp == nullptr) {
        NoteErrno();
        _close(fd);
        DeleteFileA(name.c_str());
    }
    return fp;
}

void ResetHost() {}

}  // namespace filehost

std::string HostPath(const std::string& name) { return name; }

bool TryCreateFolder(const std::string& name) {
    if (CreateDirectoryA(name.c_str(), nullptr) != 0) return true;
    NoteWin32Error();
    return false;
}

bool FileExists(const std::string& name) {
    DWORD a = GetFileAttributesA(name.c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool FolderExists(const std::string& name) {
    DWORD a = GetFileAttributesA(name.c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Replaces the entry named to itself; a link there is replaced, not followed.
bool TryReplaceFile(const std::string& from, const std::string& to) {
    if (MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) != 0) return true;
    NoteWin32Error();
    return false;
}

bool TryRemoveFile(const std::string& name) {
    if (DeleteFileA(name.c_str()) != 0) return true;
    NoteWin32Error();
    return false;
}
