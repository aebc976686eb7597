// mavo-pack: makes, unpacks and lists the installer's packed payload files
// with the installer's own code, so that what it makes is what Setup.exe
// reads.
//   pack    PackFile of each file
//   unpack  UnpackFile of each packed file, under its stored name
//   info    stored name and size of each packed file
#include "codec/packed_file.h"
#include "platform/byte_escape.h"
#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

const char* const Usage =
    "usage: mavo-pack pack [--sub DIR] FILE...\n"
    "       mavo-pack unpack [--into DIR] PACKED...\n"
    "       mavo-pack info PACKED...\n"
    "Makes and reads the installer's packed payload files: a 256-byte name\n"
    "field (length byte and name), the size as 4 bytes low byte first, and\n"
    "the LZH stream; or, for a stored file (marked after the name), the file\n"
    "as it is.\n"
    "\n"
    "  pack [--sub DIR] [--no-store] FILE...\n"
    "      Packs each FILE under its plain name into the folder DIR below\n"
    "      the file's own folder (beside it without --sub). The packed name\n"
    "      ends in Z in place of the last letter of the extension:\n"
    "      main.exe -> main.exZ. Prints 'Compress: FILE' and 'Compress: PACKED'.\n"
    "      A file that packing would shrink by less than 5 % (judged from up to\n"
    "      1 MiB of samples) is stored as it is; --no-store packs every file.\n"
    "  unpack [--into DIR] PACKED...\n"
    "      Unpacks each packed file into DIR (default: the current folder)\n"
    "      under the name stored in it, replacing a file of that name only\n"
    "      once the new one is complete.\n"
    "  info PACKED...\n"
    "      Prints 'PACKED: NAME, SIZE bytes' for each packed file whose\n"
    "      stream decodes to that size (', stored' after it for a stored file\n"
    "      of exactly that size); bytes outside printable ASCII as \\xNN.\n"
    "\n"
    "Paths are the host's own. On a terminal, long files show a progress\n"
    "line on standard error.\n"
    "Exit codes: 0 every file done; 1 a file could not be done: missing or\n"
    "unreadable, damaged (a header shorter than 260 bytes or with a negative\n"
    "size, a stored name that is not a plain file name, a stream that ends\n"
    "early), an output that cannot be written, or a read or write error part\n"
    "way (a full disk); each has its line on standard error, and the tool goes\n"
    "on with the other files; 2 bad arguments.\n";

constexpr int ExitDone = 0;
constexpr int ExitFailed = 1;
constexpr int ExitUsage = 2;

bool Failed = false;
std::string Current;  // the file being worked on, for messages
bool ProgressShowing = false;  // a progress line waits on standard error

// Takes a progress line off the terminal, so that what comes next starts
// a line of its own.
void ClearProgress() {
    if (!ProgressShowing) return;
    std::fputs("\r\x1b[K", stderr);
    std::fflush(stderr);
    ProgressShowing = false;
}

void Error(const std::string& file, const std::string& message) {
    std::fflush(stdout);
    ClearProgress();
    std::fprintf(stderr, "mavo-pack: %s: %s\n", file.c_str(), message.c_str());
    Failed = true;
}

// A stored name as it may be shown between quotes.
std::string Shown(const std::string& s) { return EscapeBytes(s, ByteEscape::AllHex); }

// Progress: the readers poll as they read.
constexpr std::int64_t LongFile = 4 << 20;
bool ShowProgress = false;
std::int64_t ProgressTotal = 0;
std::int64_t ProgressBase = 0;  // what is read before the reader counts: an unpack's header
std::int64_t ProgressDone = 0;
int ProgressShown = -1;

bool ProgressPoll() {
    ProgressDone = ProgressBase + PackedBytesRead();
    if (ProgressTotal > 0) {
        std::int64_t done = ProgressDone < ProgressTotal ? ProgressDone : ProgressTotal;
        int percent = static_cast<int>(done * 100 / ProgressTotal);
        if (percent != ProgressShown) {
            ProgressShown = percent;
            std::fprintf(stderr, "\r%s: %3d%%", Current.c_str(), percent);
            std::fflush(stderr);
            ProgressShowing = true;
        }
    }
    return false;  // never a reason to stop
}

void StartProgress(const std::string& file) {
    Current = file;
    ProgressDone = 0;
    ProgressShown = -1;
    struct stat st;
    ProgressTotal = ::stat(HostPath(file).c_str(), &st) == 0 ? st.st_size : 0;
    PackedFileStop = ShowProgress && ProgressTotal >= LongFile ? ProgressPoll : nullptr;
}

void EndProgress() {
    ClearProgress();
    PackedFileStop = nullptr;
}

std::string Target;  // the file being unpacked, as the host names it

// Setup shows only its box; the tool says why as well.
void BoxAsError(std::int16_t, std::int16_t, const std::string& text, const std::string& title) {
    if (title == "out") Error(Current, "cannot write " + Target + ": " + PackedFailureReason);
    else Error(Current, text);
}

void FatalAsError(int, const std::string& operation, const std::string& name) {
    if (operation == "create") Error(name, "cannot create this packed file: " + PackedFailureReason);
    else Error(name, PackedFailureReason);
}

// Checks a packed file before it is read; prints why it is not usable.
bool CheckPacked(const std::string& file, std::string& stored, std::int32_t& size) {
    switch (ReadPackedHeader(file, stored, size)) {
    case PackedHeaderMissing:
        // A folder, a file that may not be read: the system says which.
        Error(file, FileErrorCode() == IoFileNotFound || FileErrorCode() == IoPathNotFound
                        ? "no such file"
                        : "cannot read: " + FileErrorText());
        return false;
    case PackedHeaderShort:
        Error(file, "not a packed file: shorter than its 260-byte header");
        return false;
    case PackedHeaderOk:
        break;
    }
    if (size < 0) {
        Error(file, "damaged: a negative size (" + std::to_string(size) + ") in its header");
        return false;
    }
    if (!IsSafeStoredName(stored)) {
        Error(file, "bad stored name \"" + Shown(stored) + "\": not a plain file name");
        return false;
    }
    return true;
}

std::string Folder(const std::string& path) {
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string BaseName(const std::string& path) {
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

void PackOne(const std::string& given, const std::string& sub) {
    // The name as the packed files' own code will take it, for every
    // check below too.
    std::string host = HostPath(given);
    const std::string& file = given;
    struct stat st;
    if (::stat(host.c_str(), &st) != 0) {
        Error(file, "no such file");
        return;
    }
    if (!S_ISREG(st.st_mode)) {
        Error(file, "not a regular file");
        return;
    }
    int readable = ::open(host.c_str(), O_RDONLY | O_CLOEXEC);
    if (readable < 0) {
        Error(file, "cannot read: " + std::string(std::strerror(errno)));
        return;
    }
    ::close(readable);
    if (st.st_size > INT32_MAX) {
        Error(file, "too large: a packed file holds at most 2 GiB - 1");
        return;
    }
    // The stored name is the plain name, packed from the file's own folder.
    std::string base = BaseName(host);
    if (!IsSafeStoredName(base)) {
        Error(file, "the name \"" + Shown(base) + "\" cannot be installed (not a plain Windows file name)");
        return;
    }
    std::string dir = Folder(host);
    auto fromDir = [&](const std::string& name) {
        std::string path = HostPath(name);
        return !path.empty() && path[0] == '/' ? path : dir + "/" + path;
    };
    if (!sub.empty()) {
        std::string subPath = fromDir(sub);
        struct stat folder;
        if (::stat(subPath.c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode)) {
            Error(file, "no such folder: " + subPath);
            return;
        }
    }
    std::string packedPath = fromDir(PackedName(base, sub));
    struct stat out;
    if (::stat(packedPath.c_str(), &out) == 0 && out.st_dev == st.st_dev && out.st_ino == st.st_ino) {
        Error(file, "the packed name is the file itself (no extension, or one ending in Z); use --sub DIR");
        return;
    }
    // Each file has a process of its own (DoFile), so the folder is left
    // as it is afterwards.
    if (::chdir(dir.c_str()) != 0) {
        Error(file, "cannot enter its folder: " + std::string(std::strerror(errno)));
        return;
    }
    StartProgress(base);
    PackFile(base, sub);
    EndProgress();
}

void UnpackOne(const std::string& file, const std::string& into) {
    std::string stored;
    std::int32_t size = 0;
    if (!CheckPacked(file, stored, size)) return;
    Current = file;
    Target = into.empty() ? stored : into + (into.back() == '/' ? "" : "/") + stored;
    StartProgress(file);
    ProgressBase = PackedHeaderSize;
    UnpackFile(file, into);
    EndProgress();
    if (!PackedFileStopped) std::printf("%s -> %s (%ld bytes)\n", file.c_str(), Target.c_str(), static_cast<long>(size));
}

void InfoOne(const std::string& file) {
    std::string stored;
    std::int32_t size = 0;
    if (!CheckPacked(file, stored, size)) return;
    // A header alone says little: a text file may read as one. Only a
    // stream that decodes to the size, to its last byte, is a packed file.
    PackedCheck check;
    if (!CheckPackedFile(file, check)) {
        Error(file, "not a packed file, or a damaged one (" + check.problem + ")");
        return;
    }
    std::printf("%s: %s, %ld bytes%s\n", file.c_str(), Shown(stored).c_str(), static_cast<long>(size),
                check.isStored ? ", stored" : "");
}

// A failure the installer cannot handle (a full disk, a read error part
// way) ends the program at once with a run-time I/O error, as it ends
// Setup. So each file is done in a process of its own: such an error ends
// that file only (its temporary file removed, nothing under its name) and
// the tool goes on with the next.
void DoFile(const std::string& file, void (*work)(const std::string&, const std::string&),
            const std::string& option) {
    std::fflush(stdout);
    std::fflush(stderr);
    pid_t child = ::fork();
    if (child < 0) {
        Error(file, "cannot start: " + std::string(std::strerror(errno)));
        return;
    }
    if (child == 0) {
        Failed = false;
        work(file, option);
        std::fflush(stdout);
        std::fflush(stderr);
        std::_Exit(Failed ? ExitFailed : ExitDone);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == ExitDone) return;
    if (WIFEXITED(status) && WEXITSTATUS(status) == ExitFailed) {
        Failed = true;  // the child said why
        return;
    }
    if (WIFEXITED(status))
        Error(file, "stopped by the run-time error " + std::to_string(WEXITSTATUS(status)) +
                        " above; nothing was written under its name");
    else
        Error(file, "stopped by signal " + std::to_string(WIFSIGNALED(status) ? WTERMSIG(status) : 0));
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) {
        std::fputs(Usage, stderr);
        return ExitUsage;
    }
    if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        std::fputs(Usage, stdout);
        return ExitDone;
    }
    std::string command = args[0];
    std::string option;
    if (command == "pack") option = "--sub";
    else if (command == "unpack") option = "--into";
    else if (command != "info") {
        std::fprintf(stderr, "mavo-pack: unknown command '%s'\n%s", command.c_str(), Usage);
        return ExitUsage;
    }
    std::string optionValue;
    bool noStore = false;
    std::vector<std::string> files;
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (command == "pack" && args[i] == "--no-store") {
            noStore = true;
        } else if (!option.empty() && args[i] == option) {
            if (i + 1 >= args.size()) {
                std::fprintf(stderr, "mavo-pack: %s needs a folder\n", option.c_str());
                return ExitUsage;
            }
            optionValue = args[++i];
        } else if (args[i] == "--help") {
            std::fputs(Usage, stdout);
            return ExitDone;
        } else if (args[i] == "--") {
            files.insert(files.end(), args.begin() + static_cast<long>(i) + 1, args.end());
            break;
        } else if (args[i].size() > 1 && args[i][0] == '-') {
            std::fprintf(stderr, "mavo-pack: unknown option '%s'\n%s", args[i].c_str(), Usage);
            return ExitUsage;
        } else {
            files.push_back(args[i]);
        }
    }
    if (files.empty()) {
        std::fprintf(stderr, "mavo-pack: %s needs at least one file\n%s", command.c_str(), Usage);
        return ExitUsage;
    }

    SetReadOnlyOpening();
    PackedFileBox = BoxAsError;
    PackedFileFatal = FatalAsError;
    PackedFileMayStore = !noStore;
    ShowProgress = ::isatty(2) != 0;

    if (command == "unpack" && !optionValue.empty() && !FolderExists(optionValue)) {
        Error(optionValue, "no such folder");
        return ExitFailed;
    }
    for (const std::string& f : files) {
        if (command == "pack") DoFile(f, PackOne, optionValue);
        else if (command == "unpack") DoFile(f, UnpackOne, optionValue);
        else InfoOne(f);
    }
    std::fflush(stdout);
    return Failed ? ExitFailed : ExitDone;
}
