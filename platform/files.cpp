#include "platform/files.h"

#include "platform/file_faults.h"
#include "platform/short_string.h"
#include "platform/win32api.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#endif

namespace {

// Temporary files are named ~mvNNNNN.tmp: short, so that the folder's
// longest names still fit beside them, and 8.3 on Windows.
constexpr int TemporaryNameTries = 10000;

const char* IoErrorText(int code) {
    switch (code) {
    case IoFileNotFound: return "file not found";
    case IoPathNotFound: return "path not found";
    case IoTooManyOpenFiles: return "too many open files";
    case IoAccessDenied: return "file access denied";
    case IoReadError: return "disk read error";
    case IoWriteError: return "disk write error";
    case IoFileNotOpen: return "file not open";
    default: return "I/O error";
    }
}

int CodeFromErrno(int err, int fallback) {
    switch (err) {
    case ENOENT: return IoFileNotFound;
    case ENOTDIR: return IoPathNotFound;
    case EMFILE:
    case ENFILE: return IoTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case EEXIST: return IoAccessDenied;
    default: return fallback;
    }
}

std::string LastErrorText;
int LastErrorCode = 0;

void NoteErrno(int fallback = IoAccessDenied) {
    LastErrorText = std::strerror(errno);
    LastErrorCode = CodeFromErrno(errno, fallback);
}

#ifdef _WIN32
void NoteWin32Error() {
    DWORD code = GetLastError();
    char text[256] = {};
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text,
                             sizeof text, nullptr);
    while (n > 0 && (text[n - 1] == '\r' || text[n - 1] == '\n' || text[n - 1] == ' ')) text[--n] = '\0';
    LastErrorText = n > 0 ? text : "Windows error " + std::to_string(code);
    // The system's numbers for these are the run-time error numbers.
    LastErrorCode = code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND || code == ERROR_TOO_MANY_OPEN_FILES
                        ? static_cast<int>(code)
                        : IoAccessDenied;
}
#endif

#ifndef _WIN32
bool Exists(const std::string& p) {
    struct stat st;
    return ::stat(p.c_str(), &st) == 0;
}

// Walks the path component by component, taking a differently cased
// entry where the name as written is not there.
std::string CaseFallback(const std::string& path) {
    if (path.empty() || Exists(path)) return path;
    std::vector<std::string> parts;
    std::size_t start = 0;
    bool rooted = path[0] == '/';
    while (start <= path.size()) {
        std::size_t slash = path.find('/', start);
        if (slash == std::string::npos) slash = path.size();
        if (slash > start) parts.push_back(path.substr(start, slash - start));
        start = slash + 1;
    }
    std::string built = rooted ? "/" : "";
    for (std::size_t i = 0; i < parts.size(); ++i) {
        std::string candidate = built + parts[i];
        if (!Exists(candidate) && parts[i] != "." && parts[i] != "..") {
            DIR* dir = ::opendir(built.empty() ? "." : built.c_str());
            if (dir != nullptr) {
                while (dirent* e = ::readdir(dir)) {
                    if (SameNameIgnoringCase(parts[i], e->d_name)) {
                        candidate = built + e->d_name;
                        break;
                    }
                }
                ::closedir(dir);
            }
        }
        built = candidate;
        if (i + 1 < parts.size()) built += "/";
    }
    return built;
}

// Faults set by tests (file_faults.h). Names are kept as absolute host
// paths, so that every name of a file matches.
struct ReadFault {
    std::string file;
    std::int64_t bytes;
};
bool AnyFault = false;
std::int64_t DiskSpaceLeft = -1;  // negative: no limit
std::vector<std::string> FoldersRefused;
std::vector<std::string> ReadOnlyFolders;
std::vector<ReadFault> ReadFaults;

std::string FaultKey(const std::string& name) {
    std::error_code ec;
    std::filesystem::path p = std::filesystem::absolute(HostPath(name), ec);
    std::string key = (ec ? std::filesystem::path(HostPath(name)) : p).lexically_normal().string();
    while (key.size() > 1 && key.back() == '/') key.pop_back();
    return key;
}

std::string ParentKey(const std::string& key) {
    std::size_t slash = key.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : key.substr(0, slash);
}

bool Listed(const std::vector<std::string>& list, const std::string& key) {
    for (const std::string& k : list)
        if (SameNameIgnoringCase(k, key)) return true;
    return false;
}

// Whether the folder that holds name is read-only; if so, errno and the
// error text say so.
bool InReadOnlyFolder(const std::string& name) {
    if (!AnyFault || !Listed(ReadOnlyFolders, ParentKey(FaultKey(name)))) return false;
    errno = EACCES;
    NoteErrno();
    return true;
}

// What a file opened for reading may give before reading fails.
std::int64_t ReadableBytes(const std::string& name) {
    if (!AnyFault) return -1;
    std::string key = FaultKey(name);
    for (const ReadFault& r : ReadFaults)
        if (SameNameIgnoringCase(r.file, key)) return r.bytes;
    return -1;
}

bool FolderRefused(const std::string& name) {
    if (!AnyFault || (!Listed(FoldersRefused, FaultKey(name)) && !InReadOnlyFolder(name))) return false;
    errno = EACCES;
    NoteErrno();
    return true;
}
#else
// Faults are for the Linux build's tests only.
constexpr std::int64_t DiskSpaceLeft = -1;
bool InReadOnlyFolder(const std::string&) { return false; }
std::int64_t ReadableBytes(const std::string&) { return -1; }
#endif

// Reading past a fault's limit fails as a bad sector would.
[[noreturn]] void FailRead(FileHandle& f) {
    errno = EIO;
    RunTimeIOError(IoReadError, "read", f.name);
}

}  // namespace

#ifndef _WIN32
void FileFaultDiskFullAfter(std::int64_t bytes) {
    DiskSpaceLeft = bytes < 0 ? 0 : bytes;
    AnyFault = true;
}

void FileFaultFolderCannotBeCreated(const std::string& folder) {
    FoldersRefused.push_back(FaultKey(folder));
    AnyFault = true;
}

void FileFaultReadOnlyFolder(const std::string& folder) {
    ReadOnlyFolders.push_back(FaultKey(folder));
    AnyFault = true;
}

void FileFaultReadFailsAfter(const std::string& file, std::int64_t bytes) {
    ReadFaults.push_back({FaultKey(file), bytes < 0 ? 0 : bytes});
    AnyFault = true;
}

void ClearFileFaults() {
    AnyFault = false;
    DiskSpaceLeft = -1;
    FoldersRefused.clear();
    ReadOnlyFolders.clear();
    ReadFaults.clear();
}
#endif

bool SameNameIgnoringCase(const std::string& a, const std::string& b) {
    auto fold = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (fold(a[i]) != fold(b[i])) return false;
    return true;
}

std::string FolderPart(const std::string& name) {
    std::size_t cut = name.find_last_of("\\/:");
    return cut == std::string::npos ? std::string() : name.substr(0, cut + 1);
}

std::string FileErrorText() { return LastErrorText; }

int FileErrorCode() { return LastErrorCode; }

bool OpenReadOnly = true;

void SetReadOnlyOpening() { OpenReadOnly = true; }

#ifndef _WIN32
// The part of a name after its drive, with "." and ".." taken out as
// Windows does for a full path: ".." at the root stays at the root, so
// no name leaves the folder that stands for its drive.
namespace {
std::string BelowDriveRoot(const std::string& rest) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= rest.size()) {
        std::size_t slash = rest.find('/', start);
        if (slash == std::string::npos) slash = rest.size();
        std::string part = rest.substr(start, slash - start);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = slash + 1;
    }
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) out += (i ? "/" : "") + parts[i];
    // A name that ended in a separator still names a folder.
    if (!out.empty() && !rest.empty() && rest.back() == '/') out += '/';
    return out;
}
}  // namespace
#endif

std::string HostPath(const std::string& name) {
#ifdef _WIN32
    return name;
#else
    std::string p = name;
    for (char& c : p)
        if (c == '\\') c = '/';
    bool hasDrive = p.size() >= 2 && p[1] == ':' &&
                    ((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z'));
    if (hasDrive) {
        const char* folder = StandInDriveFolder(p[0]);
        // A drive the device knows nothing of: a name below a file, which
        // nobody, not even root, can create ("path not found").
        if (folder == nullptr) return std::string("/dev/null/no-drive-") + p[0] + "/" + p.substr(2);
        p = std::string(folder) + "/" + BelowDriveRoot(p.substr(2));
    } else if (!p.empty() && p[0] == '/') {
        const char* folder = StandInDriveFolder('C');
        if (folder != nullptr) p = std::string(folder) + "/" + BelowDriveRoot(p);
    }
    return CaseFallback(p);
#endif
}

RunTimeCleanupProc RunTimeErrorCleanup = nullptr;

void RunTimeIOError(int code, const std::string& operation, const std::string& name) {
    if (RunTimeCleanupProc cleanup = RunTimeErrorCleanup) {
        RunTimeErrorCleanup = nullptr;  // a failure inside the cleanup must not come back here
        cleanup();
    }
    std::fflush(stdout);
    std::fprintf(stderr, "Runtime error %d: %s '%s': %s\n", code, operation.c_str(), name.c_str(),
                 IoErrorText(code));
    std::fflush(stderr);
    std::_Exit(code);
}

bool TryOpenForRead(FileHandle& f, const std::string& name) {
    f.name = name;
    f.fp = std::fopen(HostPath(name).c_str(), OpenReadOnly ? "rb" : "r+b");
    if (f.fp == nullptr) {
        NoteErrno(IoFileNotFound);
        return false;
    }
#ifndef _WIN32
    struct stat st;
    if (::fstat(::fileno(f.fp), &st) == 0 && S_ISDIR(st.st_mode)) {
        std::fclose(f.fp);
        f.fp = nullptr;
        errno = EISDIR;
        NoteErrno();
        return false;
    }
#endif
    f.readable = ReadableBytes(name);
    return true;
}

bool TryCreateForWrite(FileHandle& f, const std::string& name) {
    f.name = name;
    f.readable = -1;
    f.fp = nullptr;
    if (InReadOnlyFolder(name)) return false;
    f.fp = std::fopen(HostPath(name).c_str(), "wb");
    if (f.fp == nullptr) NoteErrno();
    return f.fp != nullptr;
}

bool TryCreateTemporary(FileHandle& f, const std::string& folder, std::string& tempName) {
    if (InReadOnlyFolder(folder + "~mv.tmp")) return false;
    for (int i = 0; i < TemporaryNameTries; ++i) {
        char leaf[24];
        std::snprintf(leaf, sizeof leaf, "~mv%05d.tmp", i);
        std::string name = folder + leaf;
#ifdef _WIN32
        // CREATE_NEW fails on any entry of that name, a link included, and
        // Windows itself ignores case.
        HANDLE h = CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE) {
            DWORD code = GetLastError();
            if (code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS) continue;
            NoteWin32Error();
            return false;
        }
        int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_WRONLY | _O_BINARY);
        if (fd < 0) {
            NoteErrno();
            CloseHandle(h);
            DeleteFileA(name.c_str());
            return false;
        }
        std::FILE* fp = _fdopen(fd, "wb");
        if (fp == nullptr) {
            NoteErrno();
            _close(fd);
            DeleteFileA(name.c_str());
            return false;
        }
#else
        // HostPath finds an entry that differs only in case, which O_EXCL
        // then refuses like the same name; O_EXCL never follows a link.
        std::string host = HostPath(name);
        int fd = ::open(host.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            NoteErrno();
            return false;
        }
        std::FILE* fp = ::fdopen(fd, "wb");
        if (fp == nullptr) {
            NoteErrno();
            ::close(fd);
            ::unlink(host.c_str());
            return false;
        }
#endif
        f.fp = fp;
        f.name = name;
        f.readable = -1;
        tempName = name;
        return true;
    }
    errno = EEXIST;
    NoteErrno();
    return false;
}

void OpenForRead(FileHandle& f, const std::string& name) {
    if (!TryOpenForRead(f, name)) RunTimeIOError(FileErrorCode(), "open", name);
}

void CreateForWrite(FileHandle& f, const std::string& name) {
    if (!TryCreateForWrite(f, name)) RunTimeIOError(FileErrorCode(), "create", name);
}

void ReadBlock(FileHandle& f, void* data, std::size_t size) {
    if (ReadUpTo(f, data, size) != size) RunTimeIOError(IoReadError, "read", f.name);
}

std::size_t ReadUpTo(FileHandle& f, void* data, std::size_t size) {
    if (f.fp == nullptr) RunTimeIOError(IoFileNotOpen, "read", f.name);
    std::size_t wanted = size;
    if (f.readable >= 0 && static_cast<std::uint64_t>(f.readable) < size) wanted = static_cast<std::size_t>(f.readable);
    std::size_t got = std::fread(data, 1, wanted, f.fp);
    if (got < wanted && std::ferror(f.fp)) RunTimeIOError(IoReadError, "read", f.name);
    if (f.readable >= 0) {
        f.readable -= static_cast<std::int64_t>(got);
        if (got == wanted && wanted < size) FailRead(f);
    }
    return got;
}

void WriteBlock(FileHandle& f, const void* data, std::size_t size) {
    if (f.fp == nullptr) RunTimeIOError(IoFileNotOpen, "write", f.name);
    if (size == 0) return;
    std::size_t fits = size;
    if (DiskSpaceLeft >= 0 && static_cast<std::uint64_t>(DiskSpaceLeft) < size)
        fits = static_cast<std::size_t>(DiskSpaceLeft);
    if (fits != 0 && std::fwrite(data, 1, fits, f.fp) != fits) RunTimeIOError(IoWriteError, "write", f.name);
    if (DiskSpaceLeft >= 0) {
#ifndef _WIN32
        DiskSpaceLeft -= static_cast<std::int64_t>(fits);
#endif
        if (fits < size) {
            // What fitted is on the disk, as a full disk leaves it.
            std::fflush(f.fp);
            errno = ENOSPC;
            RunTimeIOError(IoWriteError, "write", f.name);
        }
    }
}

void CloseFile(FileHandle& f) {
    if (f.fp == nullptr) RunTimeIOError(IoFileNotOpen, "close", f.name);
    // A buffered write that fails shows itself here.
    int flushed = std::fflush(f.fp);
    int closed = std::fclose(f.fp);
    f.fp = nullptr;
    if (flushed != 0 || closed != 0) RunTimeIOError(IoWriteError, "close", f.name);
}

void DiscardFile(FileHandle& f) {
    if (f.fp != nullptr) std::fclose(f.fp);
    f.fp = nullptr;
}

std::int64_t FileLength(FileHandle& f) {
    if (f.fp == nullptr) RunTimeIOError(IoFileNotOpen, "size", f.name);
    long here = std::ftell(f.fp);
    if (here < 0 || std::fseek(f.fp, 0, SEEK_END) != 0) RunTimeIOError(IoReadError, "size", f.name);
    long end = std::ftell(f.fp);
    if (end < 0 || std::fseek(f.fp, here, SEEK_SET) != 0) RunTimeIOError(IoReadError, "size", f.name);
    return end;
}

namespace {

int NextByte(FileHandle& f) {
    if (f.readable == 0) FailRead(f);
    int c = std::fgetc(f.fp);
    if (c != EOF && f.readable > 0) --f.readable;
    return c;
}

}  // namespace

bool ReadTextLine(FileHandle& f, std::string& line) {
    if (f.fp == nullptr) RunTimeIOError(IoFileNotOpen, "read", f.name);
    line.clear();
    int c = NextByte(f);
    if (c == EOF) {
        if (std::ferror(f.fp)) RunTimeIOError(IoReadError, "read", f.name);
        return false;
    }
    while (c != EOF && c != '\n') {
        if (c == '\r') {
            int next = NextByte(f);
            if (next != '\n' && next != EOF) {
                std::ungetc(next, f.fp);
                if (f.readable >= 0) ++f.readable;
            }
            break;
        }
        if (line.size() < MaxShortString) line.push_back(static_cast<char>(c));
        c = NextByte(f);
    }
    if (std::ferror(f.fp)) RunTimeIOError(IoReadError, "read", f.name);
    return true;
}

void WriteTextLine(FileHandle& f, const std::string& line) {
    WriteBlock(f, line.data(), line.size());
    WriteBlock(f, "\r\n", 2);
}

bool TryCreateFolder(const std::string& name) {
#ifdef _WIN32
    if (CreateDirectoryA(name.c_str(), nullptr) != 0) return true;
    NoteWin32Error();
#else
    if (FolderRefused(name)) return false;
    if (::mkdir(HostPath(name).c_str(), 0777) == 0) return true;
    NoteErrno();
#endif
    return false;
}

bool FileExists(const std::string& name) {
#ifdef _WIN32
    DWORD a = GetFileAttributesA(name.c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) == 0;
#else
    struct stat st;
    return ::stat(HostPath(name).c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
#endif
}

bool FolderExists(const std::string& name) {
#ifdef _WIN32
    DWORD a = GetFileAttributesA(name.c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) != 0;
#else
    struct stat st;
    return ::stat(HostPath(name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
#endif
}

bool TryReplaceFile(const std::string& from, const std::string& to) {
    // Replaces the entry named to itself; a link there is replaced, not
    // followed.
#ifdef _WIN32
    if (MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) != 0) return true;
    NoteWin32Error();
#else
    if (InReadOnlyFolder(from) || InReadOnlyFolder(to)) return false;
    if (std::rename(HostPath(from).c_str(), HostPath(to).c_str()) == 0) return true;
    NoteErrno();
#endif
    return false;
}

bool TryRemoveFile(const std::string& name) {
#ifdef _WIN32
    if (DeleteFileA(name.c_str()) != 0) return true;
    NoteWin32Error();
#else
    if (InReadOnlyFolder(name)) return false;
    if (::unlink(HostPath(name).c_str()) == 0) return true;
    NoteErrno();
#endif
    return false;
}
