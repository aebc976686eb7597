// The media folder's transaction (media_transaction.h).
#include "tools/mavo-media/media_transaction.h"

#include "codec/checksum_list.h"
#include "tools/mavo-media/media_tool.h"
#include "tools/mavo-media/product_pictures.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>

namespace mm {

namespace {

// Earlier runs made their new media inside MEDIA; now they are made beside
// it, ".NAME.mavo-media-new.PID", and exchanged with it in one step.
const char* const ProbePrefix = ".mavo-media-probe.";

}  // namespace

// Refusals before anything is written leave no folder this run made.
[[noreturn]] void Refuse(BuildRun& run, const std::string& message) {
    if (run.madeMedia) ::rmdir(run.media.c_str());
    Die(message);
}

void LockMedia(BuildRun& run) {
    struct stat st;
    if (::lstat(run.media.c_str(), &st) == 0 && !S_ISDIR(st.st_mode) && !(S_ISLNK(st.st_mode) && ::stat(run.media.c_str(), &st) == 0 && S_ISDIR(st.st_mode)))
        Die(run.media + " is not a folder");
    if (::mkdir(run.media.c_str(), 0777) == 0) run.madeMedia = true;
    else if (errno != EEXIST) Die(run.media + ": " + std::strerror(errno));
    int fd = ::open(run.media.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) Refuse(run, run.media + ": " + std::strerror(errno));
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
        Refuse(run, "another mavo-media run is writing " + run.media + "; nothing was done");
    // Held until the program ends.
    run.lockFd = fd;
}

// The files of an earlier media in MEDIA, to be replaced; anything else
// there is refused, all of it named.
std::vector<std::string> EarlierMedia(BuildRun& run, const std::string& assets) {
    std::set<std::string> known = {"Setup.exe", ListName, ChecksumListName};
    for (const char* a : RequiredAssets) known.insert(a);
    for (const std::string& a : ListFolder(assets)) known.insert(a);
    // The pictures this product shows, and those the earlier media's own
    // product showed, wherever they came from.
    for (const std::string& a : BuiltInPictures()) known.insert(a);
    for (const PictureSource& s : run.shippedPictures) known.insert(s.name);
    ProductInfo earlierProduct;
    std::string why;
    if (MediaProduct(run.media, earlierProduct, why))
        for (const ShownPicture& s : PicturesShown(earlierProduct)) known.insert(s.name);
    // The folders that hold the earlier media's packed files, and those.
    std::set<std::string> folders;
    InstallEntries earlier = ReadInstallEntries(run.media);
    if (earlier.ours)
        for (const std::string& e : earlier.entries) {
            std::string path = DiskPath(e);
            known.insert(path);
            for (std::size_t cut = path.find('/'); cut != std::string::npos; cut = path.find('/', cut + 1))
                folders.insert(path.substr(0, cut));
        }
    std::vector<std::string> ours, strays;
    std::vector<std::string> todo = ListFolder(run.media);
    for (std::size_t i = 0; i < todo.size(); ++i) {
        const std::string name = todo[i];
        std::string path = run.media + "/" + name;
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0) continue;
        if (name.rfind(StagePrefix, 0) == 0 && S_ISDIR(st.st_mode)) {
            // A run that was killed: nobody else holds the folder now.
            RemoveTree(path);
            continue;
        }
        if (S_ISLNK(st.st_mode)) strays.push_back("\"" + Shown(name) + "\" (a link)");
        else if (S_ISDIR(st.st_mode) && folders.count(name) != 0) {
            for (const std::string& leaf : ListFolder(path)) todo.push_back(name + "/" + leaf);
        } else if (S_ISDIR(st.st_mode)) strays.push_back("\"" + Shown(name) + "\" (a folder)");
        else if (!S_ISREG(st.st_mode)) strays.push_back("\"" + Shown(name) + "\" (not a plain file)");
        else if (known.count(name) == 0) strays.push_back("\"" + Shown(name) + "\"");
        else ours.push_back(name);
    }
    // Media of ours carry both our install list and our checksum list; a
    // folder with anything else in it is another's, even if its files have
    // the names of ours.
    std::string notOurs;
    if (!ours.empty() || !strays.empty()) {
        std::string crc;
        bool sumsOurs = ReadAll(run.media + "/" + ChecksumListName, crc) &&
                        (crc.rfind("MAVO checksums 1\r\n", 0) == 0 || crc.rfind("MAVO checksums 2\r\n", 0) == 0);
        if (!earlier.ours) notOurs = std::string(ListName) + " is missing or not ours";
        else if (!sumsOurs) notOurs = std::string(ChecksumListName) + " is missing or not ours";
    }
    if (!strays.empty() || !notOurs.empty()) {
        std::string list;
        for (const std::string& s : strays) list += (list.empty() ? "" : ", ") + s;
        std::string mine;
        for (const std::string& s : ours) mine += (mine.empty() ? "" : ", ") + ("\"" + Shown(s) + "\"");
        Refuse(run, run.media + (strays.empty() ? std::string() : " holds what is not part of an earlier media: " + list + ";") +
               (notOurs.empty() ? std::string()
                                 : " is not media of ours (" + notOurs + ")" +
                                       (mine.empty() ? std::string() : ", so its " + mine + " are not ours to replace") + ";") +
               " refused: nothing was written (remove them, or choose another --out)");
    }
    return ours;
}

// Folders beside MEDIA that runs killed outright left behind: nobody holds
// them, since their run is gone.
void RemoveStaleStages(BuildRun& run) {
    std::string prefix = "." + run.base + StagePrefix;
    for (const std::string& name : ListFolder(run.parent)) {
        if (name.rfind(prefix, 0) != 0) continue;
        char* end = nullptr;
        long pid = std::strtol(name.c_str() + prefix.size(), &end, 10);
        if (end == name.c_str() + prefix.size() || *end != '\0' || pid <= 0) continue;
        if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM) continue;
        RemoveTree(run.parent + "/" + name);
    }
}

// Refuses, before anything is written, a file system that cannot exchange
// two folders in one step: replacing the media file by file could leave
// them half old, half new.
void CheckExchange(BuildRun& run) {
    std::string a = run.parent + "/." + run.base + ProbePrefix + std::to_string(::getpid());
    std::string b = a + "b";
    ::rmdir(a.c_str());
    ::rmdir(b.c_str());
    if (::mkdir(a.c_str(), 0700) != 0 || ::mkdir(b.c_str(), 0700) != 0) {
        std::string why = std::strerror(errno);
        ::rmdir(a.c_str());
        Refuse(run, "cannot write beside " + run.media + " in " + run.parent + ": " + why);
    }
    int rc = ::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE);
    int err = errno;
    ::rmdir(a.c_str());
    ::rmdir(b.c_str());
    if (rc != 0)
        Refuse(run, "the file system of " + run.media + " cannot exchange two folders in one step (" + std::strerror(err) +
               "); refused rather than replacing the media file by file: nothing was written");
}

// The new media's folder goes, and MEDIA too if this run made it and it
// holds nothing.
void RemoveStage(BuildRun& run) {
    if (!run.singleTemp.empty()) ::unlink(run.singleTemp.c_str());
    if (!run.stage.empty()) RemoveTree(run.stage);
    if (run.madeMedia) ::rmdir(run.media.c_str());
}

// A process that removes the new media's folder if this one dies without
// doing so (killed outright); a clean end tells it there is nothing to do.
// The workers hold the pipe too, so a run killed outright is cleaned up
// only after its last worker, killed with it, has stopped writing.
void StartGuard(BuildRun& run) {
    int fds[2];
    if (::pipe(fds) != 0) Die(std::string("cannot start: ") + std::strerror(errno));
    std::fflush(stdout);
    std::fflush(stderr);
    pid_t pid = ::fork();
    if (pid < 0) Die(std::string("cannot start: ") + std::strerror(errno));
    if (pid == 0) {
        ::close(fds[1]);
        // The next run may start as soon as this one has ended.
        ::close(run.lockFd);
        for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) ::signal(sig, SIG_IGN);
        UnblockInterrupts();
        char c = 0;
        ssize_t n;
        while ((n = ::read(fds[0], &c, 1)) < 0 && errno == EINTR) {
        }
        if (n != 1) RemoveStage(run);
        std::_Exit(0);
    }
    ::close(fds[0]);
    ::fcntl(fds[1], F_SETFD, FD_CLOEXEC);
    run.guardPipe = fds[1];
    WorkerKeeps = run.guardPipe;
}

void EndGuard(BuildRun& run) {
    if (run.guardPipe < 0) return;
    char c = 'k';
    ssize_t ignored = ::write(run.guardPipe, &c, 1);
    (void)ignored;
    ::close(run.guardPipe);
    run.guardPipe = -1;
}

// Failures after the first write: the new media go, the earlier stay.
[[noreturn]] void Fail(BuildRun& run, const std::string& message) {
    RemoveStage(run);
    EndGuard(run);
    Die(message);
}

[[noreturn]] void Stopped(BuildRun& run) {
    RemoveStage(run);
    EndGuard(run);
    Say(stderr, "mavo-media: stopped by signal " + std::to_string(static_cast<int>(Interrupted)) + "; " + run.mediaArg +
                    " is as it was");
    EndByInterrupt();
}

void CheckStop(BuildRun& run) {
    if (Interrupted != 0) Stopped(run);
}

// A new file in the new media's folder, created exclusively.
void CopyInto(BuildRun& run, const std::string& from, const std::string& name) {
    std::string bytes;
    if (!ReadAll(from, bytes)) Fail(run, "cannot read " + from + ": " + std::strerror(errno));
    std::string to = run.stage + "/" + name;
    int fd = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) Fail(run, "cannot write " + to + ": " + std::strerror(errno));
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ::close(fd);
            Fail(run, "cannot write " + to + ": " + std::strerror(errno));
        }
        done += static_cast<std::size_t>(n);
    }
    if (::close(fd) != 0) Fail(run, "cannot write " + to + ": " + std::strerror(errno));
}

void WriteNew(BuildRun& run, const std::string& name, const std::string& bytes) {
    std::string to = run.stage + "/" + name;
    int fd = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    bool ok = fd >= 0 && ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    ok = fd >= 0 && ::close(fd) == 0 && ok;
    if (!ok) Fail(run, "cannot write " + to + ": " + std::strerror(errno));
}

// Exchanges the new media with MEDIA in one step, so that MEDIA is always
// the earlier media or the new, whole; then the earlier ones, now in the
// new media's place, go. Interrupts wait meanwhile.
void Commit(BuildRun& run) {
    BlockInterrupts();
    if (::renameat2(AT_FDCWD, run.stage.c_str(), AT_FDCWD, run.media.c_str(), RENAME_EXCHANGE) != 0) {
        std::string why = std::strerror(errno);
        UnblockInterrupts();
        Fail(run, "cannot put the new media in place of " + run.media + ": " + why);
    }
    run.madeMedia = false;
    RemoveStage(run);
    EndGuard(run);
    UnblockInterrupts();
}

}  // namespace mm
