// The file layer on a POSIX host: Windows names mapped to the folders
// that stand for their drives, found without regard to case, the faults
// that tests can set (file_faults.h) and the files that the stand-in has
// "another program" hold open (standin/held_files.h).
#include "platform/file_faults.h"
#include "platform/files_host.h"
#include "platform/media_archive.h"
#include "platform/standin/file_security_standin.h"
#include "platform/standin/held_files.h"
#include "platform/wide_text.h"
#include "platform/win32api.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <vector>

namespace {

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
    filehost::NoteErrno();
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
    filehost::NoteErrno();
    return true;
}
// Windows' words for a sharing violation.
const char* const InUseText = "The process cannot access the file because it is being used by another process.";

std::string Backslashed(const std::string& name) {
    std::string out = name;
    for (char& c : out)
        if (c == '/') c = '\\';
    return out;
}

// Whether another program holds name open: its Windows path is a held one,
// or it names the same file by another way (a relative name, another case
// of an existing folder, "..").
bool HeldFile(const std::string& name) {
    const std::vector<std::string>& held = StandInHeldFiles();
    if (held.empty()) return false;
    std::string windows = Backslashed(name);
    std::string key = FaultKey(name);
    for (const std::string& h : held)
        if (SameNameIgnoringCase(Backslashed(h), windows) || SameNameIgnoringCase(FaultKey(h), key)) return true;
    return false;
}

// As HeldFile; if so, the error says so.
bool InUse(const std::string& name) {
    if (!HeldFile(name)) return false;
    filehost::NoteError(InUseText, IoFileInUse);
    return true;
}

// The part of a name after its drive, with "." and ".." taken out as
// Windows does for a full path: ".." at the root stays at the root, so
// no name leaves the folder that stands for its drive.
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

namespace filehost {

bool InReadOnlyFolder(const std::string& name) { return ::InReadOnlyFolder(name); }
std::int64_t ReadableBytes(const std::string& name) { return ::ReadableBytes(name); }
std::int64_t DiskSpaceLeft() { return ::DiskSpaceLeft; }
void SpendDiskSpace(std::int64_t bytes) { ::DiskSpaceLeft -= bytes; }

bool OpenedAFolder(std::FILE* fp) {
    struct stat st;
    if (::fstat(::fileno(fp), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    errno = EISDIR;
    NoteErrno();
    return true;
}

std::FILE* OpenExisting(const std::string& name, bool readOnly, bool regularOnly) {
    if (InUse(name)) return nullptr;
    if (!regularOnly) {
        std::FILE* fp = OpenStream(name, readOnly ? "rb" : "r+b");
        if (fp == nullptr) NoteErrno(IoFileNotFound);
        return fp;
    }
    // O_NONBLOCK: a FIFO opens at once instead of waiting for a writer,
    // and is then refused like every other entry that is not a file.
    int fd = ::open(HostPath(name).c_str(), (readOnly ? O_RDONLY : O_RDWR) | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        NoteErrno(IoFileNotFound);
        return nullptr;
    }
    struct stat st = {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        bool folder = S_ISDIR(st.st_mode);
        ::close(fd);
        if (folder) {
            errno = EISDIR;
            NoteErrno();
        } else {
            NoteError("not a regular file (a FIFO, a device or a socket)", IoAccessDenied);
        }
        return nullptr;
    }
    int flags = ::fcntl(fd, F_GETFL);
    std::FILE* fp = flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0
                        ? nullptr
                        : ::fdopen(fd, readOnly ? "rb" : "r+b");
    if (fp == nullptr) {
        NoteErrno();
        ::close(fd);
    }
    return fp;
}

std::FILE* CreateNew(const std::string& name, bool& exists) {
    // A file another program holds open is there, whatever the disk says.
    exists = HeldFile(name);
    if (exists) return nullptr;
    // HostPath finds an entry that differs only in case, which O_EXCL
    // then refuses like the same name; O_EXCL never follows a link.
    std::string host = HostPath(name);
    int fd = ::open(host.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
        if (errno == EEXIST) exists = true;
        else NoteErrno();
        return nullptr;
    }
    std::FILE* fp = ::fdopen(fd, "wb");
    if (fp == nullptr) {
        NoteErrno();
        ::close(fd);
        ::unlink(host.c_str());
    }
    return fp;
}

std::FILE* OpenStream(const std::string& name, const char* mode) { return std::fopen(HostPath(name).c_str(), mode); }

}  // namespace filehost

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

void filehost::ResetHost() {
    ClearFileFaults();
    StandInReleaseAllFiles();
    StandInResetFileSecurity();
}

std::string HostPath(const std::string& name) {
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
}

bool TryCreateFolder(const std::string& name) {
    if (FolderRefused(name)) return false;
    if (::mkdir(HostPath(name).c_str(), 0777) == 0) return true;
    filehost::NoteErrno();
    return false;
}

bool FileExists(const std::string& name) {
    if (MediaMounted() && IsMediaName(name)) return MemberExists(name);
    struct stat st;
    return ::stat(HostPath(name).c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool FolderExists(const std::string& name) {
    if (MediaMounted() && IsMediaName(name)) return MemberFolderExists(name);
    struct stat st;
    return ::stat(HostPath(name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Replaces the entry named to itself; a link there is replaced, not followed.
bool TryReplaceFile(const std::string& from, const std::string& to) {
    if (InReadOnlyFolder(from) || InReadOnlyFolder(to) || InUse(from) || InUse(to)) return false;
    if (std::rename(HostPath(from).c_str(), HostPath(to).c_str()) == 0) return true;
    filehost::NoteErrno();
    return false;
}

bool TryMoveToFreeName(const std::string& from, const std::string& to, bool& taken) {
    taken = false;
    if (InReadOnlyFolder(from) || InReadOnlyFolder(to) || InUse(from) || InUse(to)) return false;
    if (::renameat2(AT_FDCWD, HostPath(from).c_str(), AT_FDCWD, HostPath(to).c_str(), RENAME_NOREPLACE) == 0) return true;
    // EINVAL: a file system that cannot refuse to replace; the caller then
    // replaces, as it always may.
    taken = errno == EEXIST;
    filehost::NoteErrno();
    return false;
}

bool TryRemoveFile(const std::string& name) {
    if (InReadOnlyFolder(name) || InUse(name)) return false;
    if (::unlink(HostPath(name).c_str()) == 0) return true;
    filehost::NoteErrno();
    return false;
}

std::string FileNameUtf8(const std::string& name) { return FileNamesUtf8 ? name : Cp1252ToUtf8(name); }

bool FileNameInCodePage(const std::string& utf8, std::string& bytes) {
    bytes.clear();
    if (!IsUtf8(utf8)) return false;
    for (char16_t c : Utf8ToUtf16(utf8)) {
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
            bytes += static_cast<char>(c);
            continue;
        }
        // The letters of 80 to 9F, found in the table the other way.
        bool found = false;
        for (int b = 0x80; b < 0xA0 && !found; ++b) {
            if (Utf8ToUtf16(Cp1252ToUtf8(std::string(1, static_cast<char>(b))))[0] == c) {
                bytes += static_cast<char>(b);
                found = true;
            }
        }
        if (!found) return false;
    }
    return true;
}
