// The file layer: what every host shares. The host's own part (names,
// folders, faults) is in files_posix.cpp or files_win32.cpp.
#include "platform/files.h"

#include "platform/run_observer.h"

#include "platform/files_host.h"
#include "platform/media_archive.h"
#include "platform/short_string.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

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
    case IoFileInUse: return "file in use";
    default: return "I/O error";
    }
}

// The fallback lets the caller's operation decide where errno has no case here: EIO noted during a
// read becomes IoReadError.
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

// Text and code of the last noted failure, shared by all handles. The operations here do not clear
// them on success, so they mean something only right after a failure.
std::string LastErrorText;
int LastErrorCode = 0;

// Reading past a fault's limit fails as a bad sector would.
[[noreturn]] void FailRead(FileHandle& f) {
    errno = EIO;
    RunTimeIOError(IoReadError, "read", f.name);
}

}  // namespace

namespace filehost {

void NoteError(const std::string& text, int code) {
    LastErrorText = text;
    LastErrorCode = code;
}

void NoteErrno(int fallback) { NoteError(std::strerror(errno), CodeFromErrno(errno, fallback)); }

}  // namespace filehost

using filehost::NoteErrno;

bool SameNameIgnoringCase(const std::string& a, const std::string& b) {
    // Folds only A to Z, whatever the locale; accented letters must match byte for byte.
    auto fold = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (fold(a[i]) != fold(b[i])) return false;
    return true;
}

std::string FoldedName(const std::string& name) {
    std::string out = name;
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string FolderPart(const std::string& name) {
    // The separator stays on, so a leaf name can be appended directly: "C:\mavo\a.txt" gives
    // "C:\mavo\", "C:a.txt" gives "C:", and a plain name gives "".
    std::size_t cut = name.find_last_of("\\/:");
    return cut == std::string::npos ? std::string() : name.substr(0, cut + 1);
}

std::string FileErrorText() { return LastErrorText; }

int FileErrorCode() { return LastErrorCode; }

bool OpenReadOnly = true;
bool RegularFilesOnly = true;
bool FileNamesUtf8 = false;

void SetReadOnlyOpening() { OpenReadOnly = true; }

RunTimeCleanupProc RunTimeErrorCleanup = nullptr;
int RunTimeErrorExitCode = 0;
RunTimeReportProc RunTimeErrorReport = nullptr;

void RunTimeIOError(int code, const std::string& operation, const std::string& name) {
    if (RunTimeCleanupProc cleanup = RunTimeErrorCleanup) {
        RunTimeErrorCleanup = nullptr;  // a failure inside the cleanup must not come back here
        cleanup();
    }
    std::fflush(stdout);
    std::string line = "Runtime error " + std::to_string(code) + ": " + operation + " '" + name + "': " + IoErrorText(code);
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
    if (RunTimeReportProc report = RunTimeErrorReport) {
        RunTimeErrorReport = nullptr;
        report(line);
    }
    const int exitCode = RunTimeErrorExitCode != 0 ? RunTimeErrorExitCode : code;
    NoteExiting(exitCode);
    std::_Exit(exitCode);
}

bool TryOpenForRead(FileHandle& f, const std::string& name) {
    // The media inside the program answer for every name of the media.
    if (MediaMounted() && IsMediaName(name)) return TryOpenMember(f, name);
    f.name = name;
    f.windowSize = -1;
    f.windowLeft = 0;
    f.fp = filehost::OpenExisting(name, OpenReadOnly, RegularFilesOnly);
    if (f.fp == nullptr) return false;
    if (filehost::OpenedAFolder(f.fp)) {
        std::fclose(f.fp);
        f.fp = nullptr;
        return false;
    }
    f.readable = filehost::ReadableBytes(name);
    return true;
}

// Creates the first free name from ~mv00000.tmp upward in the folder, which must end in its
// separator because the leaf is appended as it is.
bool TryCreateTemporary(FileHandle& f, const std::string& folder, std::string& tempName) {
    if (filehost::InReadOnlyFolder(folder + "~mv.tmp")) return false;
    for (int i = 0; i < TemporaryNameTries; ++i) {
        char leaf[24];
        std::snprintf(leaf, sizeof leaf, "~mv%05d.tmp", i);
        std::string name = folder + leaf;
        bool exists = false;
        std::FILE* fp = filehost::CreateNew(name, exists);
        if (fp == nullptr) {
            // Only a taken name moves on to the next number; another failure ends the search at
            // once.
            if (exists) continue;
            return false;
        }
        f.fp = fp;
        f.name = name;
        f.readable = -1;
        tempName = name;
        return true;
    }
    // Every number was taken: EEXIST is noted, which CodeFromErrno turns into IoAccessDenied.
    errno = EEXIST;
    NoteErrno();
    return false;
}

bool TryOpenForAppend(FileHandle& f, const std::string& name) {
    f = FileHandle{};
    f.name = name;
    if (filehost::InReadOnlyFolder(name)) return false;
    // Made when missing, else opened as an existing file: so a FIFO or a
    // device is refused at once (an open for appending would wait on a
    // FIFO), as is a file another program holds.
    bool exists = false;
    std::FILE* probe = filehost::CreateNew(name, exists);
    if (probe == nullptr && exists) probe = filehost::OpenExisting(name, false, true);
    if (probe == nullptr) return false;
    std::fclose(probe);
    // Appending: every write goes to the end as it is then, so the lines of
    // another run of the program that wrote in between are kept.
    f.fp = filehost::OpenStream(name, "ab");
    if (f.fp == nullptr) {
        NoteErrno();
        return false;
    }
    std::setvbuf(f.fp, nullptr, _IONBF, 0);
    return true;
}

void OpenForRead(FileHandle& f, const std::string& name) {
    if (!TryOpenForRead(f, name)) RunTimeIOError(FileErrorCode(), "open", name);
}

// The strict form for data that must be there in full: an end of file before size bytes is an
// error too, where ReadUpTo would just return fewer.
void ReadBlock(FileHandle& f, void* data, std::size_t size) {
    if (ReadUpTo(f, data, size) != size) RunTimeIOError(IoReadError, "read", f.name);
}

namespace {

// What a read of size bytes may ask of the system: no more than a
// member's window holds (its end is the end of the file), nor than a
// fault lets through (faultCut: reading stops there as at a bad sector).
std::size_t Wanted(const FileHandle& f, std::size_t size, bool& faultCut) {
    std::size_t wanted = size;
    if (f.windowSize >= 0 && static_cast<std::uint64_t>(f.windowLeft) < wanted) wanted = static_cast<std::size_t>(f.windowLeft);
    faultCut = f.readable >= 0 && static_cast<std::uint64_t>(f.readable) < wanted;
    if (faultCut) wanted = static_cast<std::size_t>(f.readable);
    return wanted;
}

}  // namespace

std::size_t ReadUpTo(FileHandle& f, void* data, std::size_t size) {
    if (f.fp == nullptr) RunTimeIOError(IoFileNotOpen, "read", f.name);
    bool faultCut = false;
    std::size_t wanted = Wanted(f, size, faultCut);
    std::size_t got = wanted == 0 ? 0 : std::fread(data, 1, wanted, f.fp);
    if (got < wanted && std::ferror(f.fp)) RunTimeIOError(IoReadError, "read", f.name);
    if (f.windowSize >= 0) f.windowLeft -= static_cast<std::int64_t>(got);
    if (f.readable >= 0) {
        f.readable -= static_cast<std::int64_t>(got);
        if (got == wanted && faultCut) FailRead(f);
    }
    return got;
}

bool TryReadUpTo(FileHandle& f, void* data, std::size_t size, std::size_t& got) {
    got = 0;
    if (f.fp == nullptr) return false;
    bool faultCut = false;
    std::size_t wanted = Wanted(f, size, faultCut);
    got = wanted == 0 ? 0 : std::fread(data, 1, wanted, f.fp);
    if (got < wanted && std::ferror(f.fp)) {
        NoteErrno(IoReadError);
        return false;
    }
    if (f.windowSize >= 0) f.windowLeft -= static_cast<std::int64_t>(got);
    if (f.readable >= 0) {
        f.readable -= static_cast<std::int64_t>(got);
        if (got == wanted && faultCut) {
            errno = EIO;
            NoteErrno(IoReadError);
            return false;
        }
    }
    return true;
}

void WriteBlock(FileHandle& f, const void* data, std::size_t size) {
    if (f.fp == nullptr) RunTimeIOError(IoFileNotOpen, "write", f.name);
    if (size == 0) return;
    std::size_t fits = size;
    // Negative means no limit is set. With room for 300 bytes and a size of 512, fits becomes 300:
    // those are written, then the write fails.
    const std::int64_t room = filehost::DiskSpaceLeft();
    if (room >= 0 && static_cast<std::uint64_t>(room) < size) fits = static_cast<std::size_t>(room);
    if (fits != 0 && std::fwrite(data, 1, fits, f.fp) != fits) RunTimeIOError(IoWriteError, "write", f.name);
    if (room >= 0) {
        // Spent before the failure is raised, so that the store of free bytes already counts what
        // was written.
        filehost::SpendDiskSpace(static_cast<std::int64_t>(fits));
        if (fits < size) {
            // What fitted is on the disk, as a full disk leaves it.
            std::fflush(f.fp);
            errno = ENOSPC;
            RunTimeIOError(IoWriteError, "write", f.name);
        }
    }
}

bool TryWriteBlock(FileHandle& f, const void* data, std::size_t size) {
    if (f.fp == nullptr) {
        errno = EBADF;
        return false;
    }
    if (size == 0) return true;
    std::size_t fits = size;
    const std::int64_t room = filehost::DiskSpaceLeft();
    if (room >= 0 && static_cast<std::uint64_t>(room) < size) fits = static_cast<std::size_t>(room);
    if (fits != 0 && std::fwrite(data, 1, fits, f.fp) != fits) return false;
    if (room >= 0) {
        filehost::SpendDiskSpace(static_cast<std::int64_t>(fits));
        if (fits < size) {
            std::fflush(f.fp);
            errno = ENOSPC;
            return false;
        }
    }
    return true;
}

void CloseFile(FileHandle& f) {
    if (f.fp == nullptr) RunTimeIOError(IoFileNotOpen, "close", f.name);
    // A buffered write that fails shows itself here.
    int flushed = std::fflush(f.fp);
    // The file is closed even when the flush failed, and fp is cleared before the error is raised,
    // so a cleanup that discards this handle does not close it twice.
    int closed = std::fclose(f.fp);
    f.fp = nullptr;
    if (flushed != 0 || closed != 0) RunTimeIOError(IoWriteError, "close", f.name);
}

// For giving a file up: a failed close is ignored and a handle already closed is accepted, unlike
// in CloseFile.
void DiscardFile(FileHandle& f) {
    if (f.fp != nullptr) std::fclose(f.fp);
    f.fp = nullptr;
}

std::int64_t FileLength(FileHandle& f) {
    if (f.fp == nullptr) RunTimeIOError(IoFileNotOpen, "size", f.name);
    if (f.windowSize >= 0) return f.windowSize;
    long here = std::ftell(f.fp);
    if (here < 0 || std::fseek(f.fp, 0, SEEK_END) != 0) RunTimeIOError(IoReadError, "size", f.name);
    long end = std::ftell(f.fp);
    if (end < 0 || std::fseek(f.fp, here, SEEK_SET) != 0) RunTimeIOError(IoReadError, "size", f.name);
    return end;
}

void SeekTo(FileHandle& f, std::int64_t offset) {
    if (f.fp == nullptr) RunTimeIOError(IoFileNotOpen, "seek", f.name);
    if (f.windowSize >= 0) {
        // Within the member: past its end nothing more reads.
        const std::int64_t into = offset > f.windowSize ? f.windowSize : offset;
        if (offset < 0 || f.windowAt + into > LONG_MAX || std::fseek(f.fp, static_cast<long>(f.windowAt + into), SEEK_SET) != 0)
            RunTimeIOError(IoReadError, "seek", f.name);
        f.windowLeft = f.windowSize - into;
        return;
    }
    // Our files are below 2 GiB, so a long holds every offset.
    if (offset < 0 || offset > LONG_MAX || std::fseek(f.fp, static_cast<long>(offset), SEEK_SET) != 0)
        RunTimeIOError(IoReadError, "seek", f.name);
}

namespace {

int NextByte(FileHandle& f) {
    if (f.windowSize >= 0 && f.windowLeft == 0) return EOF;
    if (f.readable == 0) FailRead(f);
    int c = std::fgetc(f.fp);
    if (c != EOF && f.readable > 0) --f.readable;
    if (c != EOF && f.windowSize >= 0) --f.windowLeft;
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
                if (f.windowSize >= 0) ++f.windowLeft;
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
    // Text and line end are separate writes, so a disk that fills up between them leaves the line
    // without its end.
    WriteBlock(f, line.data(), line.size());
    WriteBlock(f, "\r\n", 2);
}

void ResetFiles() {
    LastErrorText.clear();
    LastErrorCode = 0;
    OpenReadOnly = true;
    RegularFilesOnly = true;
    FileNamesUtf8 = false;
    RunTimeErrorCleanup = nullptr;
    RunTimeErrorExitCode = 0;
    RunTimeErrorReport = nullptr;
    ResetMediaArchive();
    filehost::ResetHost();
}
