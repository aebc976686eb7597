// mavo-media: builds the install media of a product: Setup.exe, the
// install list setup.inf, the checksum list setup.crc, the packed payload
// files and the installer's own pictures, font and keyboard table, in one
// folder; checks media before they ship (verify) and lists them (list).
//
// Every payload file is packed by the installer's own PackFile, each in a
// process of its own (the codec has one state a process), as many at once
// as there are cores. A file's packed bytes depend on that file alone and
// the list is in name order, so the media are the same whatever the number
// of processes.
//
// The new media are made in a fresh folder beside MEDIA and exchanged with
// it in one step only when complete (renameat2 RENAME_EXCHANGE), with
// interrupts held off meanwhile: MEDIA is always the earlier media or the
// new, whole, however the run ends. One run at a time holds MEDIA (a lock
// on the folder).
#include "codec/checksum_list.h"
#include "codec/media_seal.h"
#include "codec/packed_file.h"
#include "codec/stored_path.h"
#include "installer/product.h"
#include "platform/sha256.h"
#include "tools/mavo-media/media_limits.h"
#include "tools/mavo-media/media_tool.h"
#include "tools/mavo-media/product_file.h"
#include "tools/mavo-media/product_pictures.h"
#include "tools/mavo-media/setup_resources.h"
#include "tools/mavo-media/signing.h"
#include "tools/mavo-media/winget.h"
#include "platform/media_archive.h"
#include "tools/mavo-media/single_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#ifndef MAVO_DEFAULT_ASSETS
#define MAVO_DEFAULT_ASSETS ""
#endif
#ifndef MAVO_DEFAULT_SETUP
#define MAVO_DEFAULT_SETUP ""
#endif

using namespace mm;

namespace {

const char* const Usage =
    "usage: mavo-media --payload DIR --out MEDIA [--product FILE] [--setup FILE] [--assets DIR]\n"
    "                  [--jobs N] [--no-store] [--sign CERT.pfx [--sign-password-file FILE]\n"
    "                  [--timestamp URL [--timestamp-timeout S]]] [--single-file OUT.exe]\n"
    "       mavo-media preview --product FILE [--assets DIR] [--setup FILE] --out DIR\n"
    "       mavo-media verify MEDIA|OUT.exe [--ca FILE] [--require-signature] [--jobs N]\n"
    "       mavo-media sign MEDIA --sign CERT.pfx [--sign-password-file FILE]\n"
    "                  [--timestamp URL [--timestamp-timeout S]] [--ca FILE]\n"
    "       mavo-media list MEDIA|OUT.exe\n"
    "       mavo-media winget SETUP.EXE --url URL --id PUBLISHER.PRODUCT --out DIR\n"
    "Builds install media in MEDIA: Setup.exe, setup.inf, setup.crc (the size\n"
    "and SHA-256 of every packed file, which Setup checks as it installs), the\n"
    "packed payload files and the installer's own files (pictures, vn.bin,\n"
    "keytab.inp).\n"
    "\n"
    "  --payload DIR  the product's files: a tree of folders and plain files;\n"
    "                 each is packed under its own name in the same folder of\n"
    "                 the media (docs/a.txt -> docs\\a.txZ) and installed under\n"
    "                 that name in the same folder below the destination;\n"
    "                 names beyond ASCII are UTF-8\n"
    "  --out MEDIA    the media folder, made if missing; it may hold only an\n"
    "                 earlier media of mavo-media, which the new one replaces\n"
    "  --product FILE the product file (TOML, docs/product.md): the product's\n"
    "                 name, texts, defaults, pictures, shortcut and icon, written\n"
    "                 into Setup.exe; without it Setup.exe is shipped as built\n"
    "  --setup FILE   the Setup.exe to ship (default: " MAVO_DEFAULT_SETUP ")\n"
    "  --assets DIR   the installer's own files (default: " MAVO_DEFAULT_ASSETS ");\n"
    "                 a path of the product file not found beside it is\n"
    "                 looked for here\n"
    "  --jobs N       pack N files at once (default: one a core)\n"
    "  --no-store     pack every file; without it a file that packing would\n"
    "                 shrink by less than 5 % (judged from up to 1 MiB of\n"
    "                 samples) is stored as it is, which the classic LZH tools\n"
    "                 do not read\n"
    "  --sign CERT.pfx  sign Setup.exe (Authenticode, SHA-256) with osslsigncode\n"
    "  --sign-password-file FILE  the certificate's password, read from FILE\n"
    "  --timestamp URL  an RFC 3161 timestamp from the time-stamping server at\n"
    "                 URL in the signature, which then verifies after the\n"
    "                 certificate has expired; the server has S seconds to\n"
    "                 answer (--timestamp-timeout, default 60)\n"
    "  --single-file OUT.exe  also (or, without --out, only) one program: Setup.exe\n"
    "                 with the whole media inside it, sealed and then signed as\n"
    "                 a whole; up to 2 GiB, refused past that before anything\n"
    "                 is written\n"
    "\n"
    "  verify MEDIA   checks the media as Setup will read them, one line a\n"
    "                 file and a summary; --ca FILE trusts the certificates in\n"
    "                 FILE (PEM) for Setup.exe's signature and its timestamp;\n"
    "                 --require-signature makes an unsigned Setup.exe a failure\n"
    "  sign MEDIA     signs the Setup.exe of media already built (or a program\n"
    "                 file), replacing a signature it has; the seal and the\n"
    "                 rest stay as they are; the signed copy replaces it only\n"
    "                 when it verifies, trusting the signing certificate and\n"
    "                 --ca FILE (PEM)\n"
    "  list MEDIA     each packed file's name, sizes and ratio, and the totals\n"
    "  preview        a PNG of every page and box of the product's installer in\n"
    "                 DIR, from throwaway media run in mavo-sim\n"
    "  winget         winget's three manifests of SETUP.EXE, downloaded from the\n"
    "                 https address URL, into DIR (docs/deployment.md)\n"
    "\n"
    "Refuses, before it writes anything, a payload the installer could not\n"
    "install: no files at all, a link or special file, a file or folder name\n"
    "that Windows would not keep as written or that is not UTF-8, a file name\n"
    "without an extension or a path longer than 255 bytes, a name the\n"
    "installer itself reads or writes (setup.inf, userinfo.inp, ...), two\n"
    "names whose packed names are the same also without regard to case, a\n"
    "file of 2 GiB or more; and a MEDIA that holds anything else than an\n"
    "earlier media, or that another run is writing.\n"
    "Exit codes: 0 done (verify: all is well); 1 refused, failed or (verify)\n"
    "a problem found; 2 bad arguments; a stop by a signal ends it by that\n"
    "signal, with MEDIA as it was.\n";

struct Payload {
    std::string name;    // the name it installs as, "\\" between folders
    std::string packed;  // its packed name in the media, in the same folders
    std::int64_t size = 0;
    timespec modified{};  // as found before packing; a change after that fails the run
    std::int64_t packedSize = 0;
    std::uint32_t crc = 0;
    std::string path;    // below the payload folder, "/" between folders
    std::string sha256;
};

// A run's new media are ".NAME" this PID beside MEDIA (its single file the
// same beside OUT.exe); earlier runs made them inside MEDIA under this
// prefix alone.
const char* const StagePrefix = ".mavo-media-new.";

struct BuildRun {
    // The product the media install: the build's own, or the product file's.
    ProductInfo shipped;
    // With a product file, the pictures it shows and where they come from;
    // the media carry these and the installer's fixed files, nothing else of
    // the assets folder. Empty without one: the whole folder, as always.
    std::vector<PictureSource> shippedPictures;
    // The installer's own files that the media carry, each with where it is
    // copied from: the folder media and the single file take this one list.
    std::vector<PictureSource> ownFiles;
    bool noStore = false;             // --no-store
    bool progressOnTerminal = false;  // standard error is a terminal

    // The media folder.
    std::string media;        // --out, made absolute
    std::string mediaArg;     // --out as given, for the messages
    bool madeMedia = false;   // this run made the folder
    std::string stage;        // the new media, beside media; after the exchange, the earlier ones
    std::string parent;       // the folder that holds media
    std::string base;         // media's own name in it
    int guardPipe = -1;
    int lockFd = -1;          // holds the lock on media
    bool keepFolder = true;   // --out given: the folder media are the result

    // The single file.
    std::string singleOut;    // --single-file, made absolute
    std::string singleTemp;   // the single file being made, beside singleOut
};

// Everything the installer could not install, all of it, before anything
// is written.
std::vector<Payload> CheckPayload(const BuildRun& run, const std::string& dir) {
    std::vector<Payload> files;
    PayloadTree tree = WalkPayload(dir);
    std::vector<std::string> problems = tree.problems;
    std::vector<std::string> reserved;
    // Windows does not tell case apart: packed names and folders share the
    // media, installed names and folders the destination.
    std::map<std::string, std::string> byPacked, byInstalled;  // lower case -> what has it
    for (const std::string& folder : tree.folders) {
        byPacked.emplace(NameKey(folder), folder + "\\");
        byInstalled.emplace(NameKey(folder), folder + "\\");
        // The media's own files and a run's folders lie beside the top ones.
        if (folder.find('\\') == std::string::npos && (IsInstallerName(folder) || folder.rfind(StagePrefix, 0) == 0))
            reserved.push_back("\"" + Shown(folder) + "\" (a folder)");
    }
    for (const PayloadFile& f : tree.files) {
        const std::string& name = f.name;
        const std::string shown = "\"" + Shown(name) + "\"";
        const std::string leaf = name.substr(name.rfind('\\') + 1);
        if (name.size() > 255) {
            problems.push_back(shown + ": the name is longer than the 255 bytes of a packed file's name field");
            continue;
        }
        if (leaf == name && IsInstallerName(name)) {
            reserved.push_back(shown);
            continue;
        }
        std::size_t dot = leaf.rfind('.');
        if (dot == std::string::npos || dot + 1 == leaf.size()) {
            problems.push_back(shown + ": no extension (its packed name would be its own name)");
            continue;
        }
        if (f.st.st_size > INT32_MAX) {
            problems.push_back(shown + ": 2 GiB or more, more than a packed file's size field holds");
            continue;
        }
        Payload p{name, PackedName(name, ""), f.st.st_size, f.st.st_mtim, 0, 0, f.path};
        if (Lower(p.packed) == Lower(name)) {
            problems.push_back(shown + ": its extension ends in Z, so its packed name would be its own name");
            continue;
        }
        auto [it, fresh] = byPacked.emplace(NameKey(p.packed), name);
        if (!fresh) {
            problems.push_back(shown + " and \"" + Shown(it->second) + "\" would both be packed as \"" +
                               Shown(p.packed) + "\" (Windows does not tell case apart)");
            continue;
        }
        auto [at, unique] = byInstalled.emplace(NameKey(name), name);
        if (!unique) {
            problems.push_back(shown + " and \"" + Shown(at->second) + "\" would both install as \"" + Shown(name) +
                               "\" (Windows does not tell case apart)");
            continue;
        }
        files.push_back(p);
    }
    if (!reserved.empty()) {
        std::string names;
        for (const std::string& r : reserved) names += (names.empty() ? "" : ", ") + r;
        problems.push_back(names + ": the installer itself reads or writes a file of " +
                           (reserved.size() == 1 ? "this name" : "these names") + " (in any case)");
    }
    if (problems.empty() && files.empty()) problems.push_back("folder holds no files: there would be nothing to install");
    // What the installer's readers take of the media these files make,
    // with the folder verify judges them in.
    if (problems.empty()) {
        std::string into = run.shipped.defaultFolder;
        while (into.size() > 3 && into.back() == '\\') into.pop_back();
        std::vector<PlannedFile> planned;
        for (const Payload& p : files) planned.push_back({p.name, p.packed, p.size});
        for (const std::string& m : MediaLimitProblems(planned, into)) problems.push_back(m);
    }
    if (!problems.empty()) {
        for (const std::string& m : problems) Say(stderr, "mavo-media: payload " + m);
        Die("refused: nothing was written");
    }
    bool exe = false, icon = false;
    for (const Payload& p : files) {
        exe = exe || Lower(p.name) == Lower(run.shipped.shortcutProgram);
        icon = icon || Lower(p.name) == Lower(run.shipped.shortcutIcon);
    }
    if (!exe) Warn("the payload has no " + Shown(run.shipped.shortcutProgram) + ", the program the desktop shortcut starts");
    if (!icon) Warn("the payload has no " + Shown(run.shipped.shortcutIcon) + ", the desktop shortcut's icon");
    return files;
}

// --- The media folder: its lock, what is in it, the new media beside it.

// Earlier runs made their new media inside MEDIA; now they are made beside
// it, ".NAME.mavo-media-new.PID", and exchanged with it in one step.
const char* const ProbePrefix = ".mavo-media-probe.";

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

// --- Sealing and signing

// Binds the media's Setup.exe to the checksum list: it then installs from
// exactly that list or nothing.
void SealSetup(BuildRun& run, const std::string& listText) {
    SetupEdits edits;
    edits.seal = FormatSeal(listText);
    std::string why;
    if (!EditSetupResources(run.stage + "/Setup.exe", edits, why)) Fail(run, "cannot seal Setup.exe: " + why);
}

// Whether the seal can go into this Setup.exe, before anything is written.
void CheckSealable(const std::string& setup) {
    std::string bytes, out, why;
    SetupEdits edits;
    edits.seal = FormatSeal("");
    if (!ReadAll(setup, bytes)) Die("cannot read " + setup + ": " + std::strerror(errno));
    if (!EditSetupBytes(bytes, edits, out, why)) Die(setup + ": cannot take the seal: " + why);
}

void CheckSigningAtBuild(Signing& s, bool haveSetup) {
    std::string problem;
    if (s.cert.empty()) {
        problem = CheckSigning(s);
        if (!problem.empty()) Die(problem);
        return;
    }
    if (!haveSetup) Die("--sign: there is no Setup.exe to sign");
    problem = CheckSigning(s);
    if (!problem.empty()) Die(problem);
}

// Signs the program at path (shown by that name), the last change to it.
void SignProgram(BuildRun& run, const Signing& s, const std::string& path, const std::string& shown) {
    std::string why, output;
    bool ok = SignFile(path, s, why, output);
    CheckStop(run);
    if (!ok) {
        SayLines(stderr, output);
        Fail(run, "signing " + shown + " with " + s.cert + " failed" + (why.empty() ? "" : ": " + why) + "; nothing was changed in " + run.mediaArg);
    }
    Say(stdout, "mavo-media: " + shown + " signed with " + s.cert + (s.timestamp.empty() ? "" : ", timestamped by " + Shown(s.timestamp)));
}

void SignSetup(BuildRun& run, const Signing& s) {
    if (s.cert.empty()) return;
    SignProgram(run, s, run.stage + "/Setup.exe", "Setup.exe");
}

// --- Packing

// The progress line on a terminal goes before a line is said.
void ClearProgressLine(bool& showing) {
    if (!showing) return;
    std::fputs("\r\x1b[K", stderr);
    std::fflush(stderr);
    showing = false;
}

// In a worker, what the codec's callbacks reach: they are plain functions
// without an argument of ours, and a worker packs one file, so these two
// are the worker's own.
WorkerSlot* ChildSlot = nullptr;
std::string ChildReason;

bool CountRead() {
    ChildSlot->progress = PackedBytesRead();
    return false;  // never a reason to stop
}

void ChildFailed(WorkerSlot& slot, const std::string& why) {
    std::snprintf(slot.message, sizeof slot.message, "%s", why.c_str());
}

void ChildFatal(int, const std::string&, const std::string&) { ChildReason = PackedFailureReason; }

// The length, CRC-32 and SHA-256 of a file, read in blocks: a worker's
// memory does not grow with the file.
bool DigestFile(const std::string& path, std::int64_t& size, std::uint32_t& crc, std::string& sha256) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    Sha256State sha;
    Sha256Begin(sha);
    std::vector<char> block(1 << 20);
    ssize_t n;
    while ((n = ::read(fd, block.data(), block.size())) > 0 || (n < 0 && errno == EINTR)) {
        if (n <= 0) continue;
        size += n;
        crc = Crc32Update(crc, block.data(), static_cast<std::size_t>(n));
        Sha256Add(sha, block.data(), static_cast<std::size_t>(n));
    }
    const int error = errno;
    ::close(fd);
    sha256 = Sha256End(sha);
    errno = error;
    return n == 0;
}

// In a worker: packs one file with PackFile in a work folder of its own,
// through a link under the file's plain name, so that the packed file
// lands in that folder and stores exactly that name; then decodes it and
// takes the CRC-32 of the source, which must agree.
void PackInWorker(const Payload& p, const std::string& source, const std::string& work, bool mayStore, WorkerSlot& slot) {
    if (::mkdir(work.c_str(), 0777) != 0) return ChildFailed(slot, work + ": " + std::strerror(errno));
    if (::chdir(work.c_str()) != 0) return ChildFailed(slot, work + ": " + std::strerror(errno));
    std::string why;
    if (!MakeParents(".", p.path, why)) return ChildFailed(slot, why);
    if (::symlink(source.c_str(), p.path.c_str()) != 0) return ChildFailed(slot, std::strerror(errno));
    // PackFile's "Compress:" lines are for a person packing by hand.
    if (std::freopen("/dev/null", "w", stdout) == nullptr) return ChildFailed(slot, "cannot silence PackFile");
    ChildSlot = &slot;
    PackedFileStop = CountRead;
    PackedFileFatal = ChildFatal;
    PackedFileMayStore = mayStore;
    PackFile(p.name, "");
    PackedFileStop = nullptr;
    if (!ChildReason.empty()) return ChildFailed(slot, ChildReason);
    PackedCheck check;
    if (!CheckPackedFile(p.packed, check)) return ChildFailed(slot, "the packed file does not read back: " + check.problem);
    std::int64_t size = 0;
    std::uint32_t crc = 0;
    std::string sha256;
    if (!DigestFile(p.path, size, crc, sha256)) return ChildFailed(slot, std::string("cannot read it again: ") + std::strerror(errno));
    if (size != check.size || crc != check.crc || sha256 != check.sha256)
        return ChildFailed(slot, "the file changed while it was packed");
    if (check.sha256.empty()) return ChildFailed(slot, "no SHA-256 could be taken");
    std::snprintf(slot.sha256, sizeof slot.sha256, "%s", check.sha256.c_str());
    ::unlink(p.path.c_str());
    slot.crc = check.crc;
    slot.size = check.size;
    slot.packedSize = check.packedSize;
    slot.isStored = check.isStored;
}

void PackAll(BuildRun& run, std::vector<Payload>& files, const std::string& payload, int jobs) {
    std::int64_t total = 0;
    for (const Payload& p : files) total += p.size;
    std::printf("mavo-media: packing %zu files (%lld bytes) in %d process%s\n", files.size(),
                static_cast<long long>(total), jobs, jobs == 1 ? "" : "es");
    std::fflush(stdout);
    std::size_t done = 0;
    std::int64_t bytesDone = 0;
    std::string failure;
    const int width = static_cast<int>(std::to_string(files.size()).size());
    int shownPercent = -1;
    bool progressShowing = false;
    auto work = [&](std::size_t i, WorkerSlot& slot) {
        PackInWorker(files[i], Absolute(payload + "/" + files[i].path), run.stage + "/:work" + std::to_string(i), !run.noStore,
                     slot);
    };
    auto finished = [&](std::size_t i, bool ok, WorkerSlot& slot) {
        Payload& p = files[i];
        std::string workDir = run.stage + "/:work" + std::to_string(i);
        std::string from = workDir + "/" + DiskPath(p.packed), why;
        ok = ok && MakeParents(run.stage, DiskPath(p.packed), why) &&
             ::rename(from.c_str(), (run.stage + "/" + DiskPath(p.packed)).c_str()) == 0;
        RemoveTree(workDir);
        ++done;
        ClearProgressLine(progressShowing);
        if (!ok) {
            Say(stderr, "mavo-media: packing \"" + p.name + "\" failed: " + slot.message);
            if (failure.empty()) failure = p.name;
            return;
        }
        if (slot.size != p.size) {
            Say(stderr, "mavo-media: packing \"" + p.name + "\" failed: it changed while the run packed (" +
                            std::to_string(p.size) + " bytes, then " + std::to_string(slot.size) + ")");
            if (failure.empty()) failure = p.name;
            return;
        }
        p.crc = slot.crc;
        p.sha256 = slot.sha256;
        p.packedSize = slot.packedSize;
        bytesDone += p.size;
        char count[64];
        std::snprintf(count, sizeof count, "[%*zu/%zu] %3d%%  ", width, done, files.size(),
                      total > 0 ? static_cast<int>(bytesDone * 100 / total) : 100);
        Say(stdout, count + p.name + " -> " + p.packed + " (" + std::to_string(p.size) + " -> " +
                        std::to_string(p.packedSize) + " bytes" + (slot.isStored ? ", stored" : "") + ")");
        std::fflush(stdout);
    };
    // Within a long file too, on a terminal only: the share of all bytes read.
    auto tick = [&](const std::vector<WorkerSlot*>& busy) {
        if (!run.progressOnTerminal || total <= 0) return;
        std::int64_t now = bytesDone;
        for (const WorkerSlot* s : busy) now += s->progress;
        int percent = static_cast<int>(std::min<std::int64_t>(now, total) * 100 / total);
        if (percent == shownPercent && progressShowing) return;
        shownPercent = percent;
        std::fprintf(stderr, "\r\x1b[Kpacking: %3d%% of %lld bytes", percent, static_cast<long long>(total));
        std::fflush(stderr);
        progressShowing = true;
    };
    bool whole = RunWorkers(files.size(), jobs, work, finished, tick);
    ClearProgressLine(progressShowing);
    if (!whole) Stopped(run);
    if (!failure.empty()) Fail(run, "failed: " + run.media + " is as it was (packing \"" + Shown(failure) + "\" failed)");
}

std::string InstallListText(const std::vector<Payload>& files) {
    // Names beyond ASCII are UTF-8, and line 2 says so; other media are
    // as they always were.
    bool utf8 = false;
    for (const Payload& p : files) utf8 = utf8 || !IsAsciiName(p.name);
    std::string text = std::string(ListHeader1) + "\r\none packed payload file a line, up to [end]" +
                       (utf8 ? "; names in UTF-8" : "") + "\r\n";
    for (const Payload& p : files) text += p.packed + "\r\n";
    return text + "[end]\r\n";
}

// Every payload file as it was found before packing, or the run fails,
// naming what changed: the media must hold what the list says.
void CheckPayloadUnchanged(BuildRun& run, const std::vector<Payload>& files, const std::string& payload) {
    for (const Payload& p : files) {
        struct stat st;
        if (::lstat((payload + "/" + p.path).c_str(), &st) != 0)
            Fail(run, "payload \"" + Shown(p.name) + "\" went while the run packed: " + std::strerror(errno));
        if (st.st_size != p.size || st.st_mtim.tv_sec != p.modified.tv_sec || st.st_mtim.tv_nsec != p.modified.tv_nsec)
            Fail(run, "payload \"" + Shown(p.name) + "\" changed while the run packed; nothing was changed in " + run.media);
    }
}

// --- The single file

std::vector<std::string> OwnFileNames(const BuildRun& run) {
    std::vector<std::string> own;
    for (const PictureSource& f : run.ownFiles) own.push_back(f.name);
    return own;
}

// Whether the single file fits, counted before anything is written from
// what the payload's files are: each packed file as at most its header
// and its bytes (packing that saves less than 5 % stores the file), the
// lists to the byte (their lines have a fixed form), the directory and the
// room for the signature. What packing makes is counted again once known.
void CheckSingleFile(const BuildRun& run, const std::vector<Payload>& files, bool haveSetup,
                     const std::string& setupPath, std::size_t setupSize) {
    if (!haveSetup) Die("--single-file needs a Setup.exe (build the win32 preset, or give --setup): it carries the media");
    std::int64_t bytes = static_cast<std::int64_t>(setupSize);
    struct stat st;
    if (!setupPath.empty() && ::stat(setupPath.c_str(), &st) == 0) bytes = st.st_size;
    bytes += 64 * 1024;  // the seal and the media's record in its resources
    ChecksumList sums;
    std::int64_t directory = 4 + 51 * 2 + 9 + 9;
    for (const Payload& p : files) {
        sums.entries.push_back({p.packed, p.name, static_cast<std::int32_t>(p.size), 0, std::string(64, '0')});
        bytes += PackedHeaderSize + p.size;
        directory += 19 + static_cast<std::int64_t>(p.packed.size());
    }
    bytes += static_cast<std::int64_t>(FormatChecksumList(sums).size() + InstallListText(files).size());
    for (const PictureSource& f : run.ownFiles) {
        if (::stat(f.path.c_str(), &st) == 0) bytes += st.st_size;
        directory += 51 + static_cast<std::int64_t>(f.name.size());
    }
    bytes += directory + static_cast<std::int64_t>(MediaTrailerBytes) + 8 + SingleFileSignatureRoom;
    const std::string tooLarge = SingleFileTooLarge(bytes);
    if (!tooLarge.empty()) Die("refused: " + tooLarge + "; nothing was written");
    struct stat out;
    if (::lstat(run.singleOut.c_str(), &out) == 0 && !S_ISREG(out.st_mode))
        Die(run.singleOut + ": not a plain file that the single file could replace; nothing was written");
}

void MakeSingleFile(BuildRun& run, const std::vector<Payload>& files, const std::string& listText,
                    const Signing& signing) {
    std::vector<std::string> packed;
    for (const Payload& p : files) packed.push_back(p.packed);
    std::string sealed, why;
    if (!ReadAll(run.stage + "/Setup.exe", sealed)) Fail(run, "cannot read the sealed Setup.exe");
    std::int64_t bytes = 0;
    if (!WriteSingleFile(sealed, FormatSeal(listText), run.stage, SingleFileMembers(packed, OwnFileNames(run)), packed.size(),
                         run.singleTemp, bytes, why))
        Fail(run, "the single file cannot be made: " + why + "; nothing was written");
    CheckStop(run);
    if (!signing.cert.empty()) {
        SignProgram(run, signing, run.singleTemp, run.singleOut.substr(run.singleOut.rfind('/') + 1));
        struct stat st;
        if (::stat(run.singleTemp.c_str(), &st) != 0 || st.st_size > SingleFileLimit())
            Fail(run, "the signed single file is larger than a single Setup.exe can hold; make folder media (--out MEDIA)");
    }
}

// The single file over OUT.exe in one step.
void PlaceSingleFile(BuildRun& run) {
    BlockInterrupts();
    if (::rename(run.singleTemp.c_str(), run.singleOut.c_str()) != 0) {
        std::string why = std::strerror(errno);
        UnblockInterrupts();
        Fail(run, "cannot put the single file in place of " + run.singleOut + ": " + why);
    }
    run.singleTemp.clear();
    UnblockInterrupts();
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (!args.empty() && args[0] == "verify") return VerifyMain({args.begin() + 1, args.end()});
    if (!args.empty() && args[0] == "list") return ListMain({args.begin() + 1, args.end()});
    if (!args.empty() && args[0] == "preview") return PreviewMain({args.begin() + 1, args.end()});
    if (!args.empty() && args[0] == "sign") return SignMain({args.begin() + 1, args.end()});
    if (!args.empty() && args[0] == "winget") return WingetMain({args.begin() + 1, args.end()});
    BuildRun run;
    std::string productFile, payload, setup = MAVO_DEFAULT_SETUP, assets = MAVO_DEFAULT_ASSETS;
    Signing signing;
    bool setupGiven = false;
    int jobs = CoreCount();
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                Say(stderr, "mavo-media: " + a + " needs a value");
                std::fputs(Usage, stderr);
                std::exit(ExitUsage);
            }
            return argv[++i];
        };
        if (a == "--payload") payload = value();
        else if (a == "--out") run.media = value();
        else if (a == "--setup") setup = value(), setupGiven = true;
        else if (a == "--product") productFile = value();
        else if (a == "--assets") assets = value();
        else if (a == "--sign") signing.cert = value();
        else if (a == "--no-store") run.noStore = true;
        else if (a == "--sign-password-file") signing.passwordFile = value();
        else if (a == "--timestamp") signing.timestamp = value();
        else if (a == "--timestamp-timeout") {
            if (!ParseTimeout(value(), signing.timeout)) {
                std::fprintf(stderr, "mavo-media: --timestamp-timeout takes seconds from 1 to 600\n");
                return ExitUsage;
            }
        }
        else if (a == "--single-file") run.singleOut = value();
        else if (a == "--jobs") {
            std::string v = value();
            char* end = nullptr;
            long n = std::strtol(v.c_str(), &end, 10);
            if (end == v.c_str() || *end != '\0' || n < 1 || n > 1024) {
                std::fprintf(stderr, "mavo-media: --jobs takes a number from 1 to 1024\n");
                return ExitUsage;
            }
            jobs = static_cast<int>(n);
        } else if (a == "-h" || a == "--help") {
            std::fputs(Usage, stdout);
            return ExitDone;
        } else {
            Say(stderr, "mavo-media: unknown argument " + a);
            std::fputs(Usage, stderr);
            return ExitUsage;
        }
    }
    if (payload.empty() || (run.media.empty() && run.singleOut.empty())) {
        std::fputs(Usage, stderr);
        return ExitUsage;
    }
    CatchInterrupts();
    run.progressOnTerminal = ::isatty(2) == 1;

    // Everything is checked before the first byte is written.
    ResetProduct();
    run.shipped = Product;
    ProductFile product;
    if (!productFile.empty()) {
        std::vector<std::string> problems;
        if (!LoadProductFile(productFile, assets, product, problems)) {
            for (const std::string& m : problems) Say(stderr, "mavo-media: " + m);
            Die("refused: nothing was written");
        }
        run.shipped = product.product;
        // Another vendor's product of the same name would take this one's
        // entry and record: a key of one's own keeps them apart.
        if (product.idFromName)
            Warn("product.id is not given: the product's key is its name \"" + Shown(run.shipped.id) +
                 "\"; give product.id (e.g. \"Publisher.Product\") so that no product of the same name shares its entry");
    }
    std::vector<Payload> files = CheckPayload(run, payload);
    run.shippedPictures = product.pictures;
    const std::vector<std::string> builtIn = BuiltInPictures();
    auto isBuiltInPicture = [&](const std::string& name) {
        return std::find(builtIn.begin(), builtIn.end(), name) != builtIn.end();
    };
    for (const char* name : RequiredAssets) {
        // A product file's pictures are checked where it names them.
        if (!productFile.empty() && isBuiltInPicture(name)) continue;
        if (!IsFile(assets + "/" + name)) Die("the installer's own file " + assets + "/" + name + " is missing");
    }
    run.ownFiles.clear();
    if (productFile.empty()) {
        for (const std::string& name : ListFolder(assets))
            if (IsFile(assets + "/" + name) && name[0] != '.') run.ownFiles.push_back({"", name, assets + "/" + name});
    } else {
        // The installer's fixed files, then the product's own pictures:
        // a picture the product does not show is not shipped.
        for (const char* name : RequiredAssets)
            if (!isBuiltInPicture(name)) run.ownFiles.push_back({"", name, assets + "/" + name});
        for (const PictureSource& s : run.shippedPictures) run.ownFiles.push_back(s);
    }
    bool haveSetup = !setup.empty() && IsFile(setup);
    if (setupGiven && !haveSetup) Die(setup + ": no such file");
    // The product goes into Setup.exe's resources: made here, in memory,
    // so that a program that cannot take it is refused before any write.
    std::string setupBytes;
    if (haveSetup && !productFile.empty()) {
        std::string built, why;
        if (!ReadAll(setup, built)) Die("cannot read " + setup + ": " + std::strerror(errno));
        if (!EditSetupBytes(built, SetupEdits{&product.product, product.icon, ""}, setupBytes, why))
            Die(setup + ": cannot take the product: " + why + "; refused: nothing was written");
    } else if (!productFile.empty()) {
        Die("--product needs a Setup.exe (" + (setup.empty() ? std::string("none given") : setup + " is missing: build the win32 preset") +
            "): the product goes into its resources");
    }
    CheckSigningAtBuild(signing, haveSetup);
    if (haveSetup) CheckSealable(setup);
    if (!run.singleOut.empty()) CheckSingleFile(run, files, haveSetup, setupBytes.empty() ? setup : std::string(), setupBytes.size());
    struct stat st;
    if (::stat(payload.c_str(), &st) == 0) {
        struct stat out;
        if (::stat(run.media.c_str(), &out) == 0 && out.st_dev == st.st_dev && out.st_ino == st.st_ino)
            Die("the media folder must not be the payload folder");
    }
    if (run.media.empty()) {
        // The single file alone: the folder media are made beside it and
        // go once it is made.
        run.keepFolder = false;
        const std::string leaf = run.singleOut.substr(run.singleOut.rfind('/') + 1);
        const std::string folder = run.singleOut.find('/') == std::string::npos ? "." : run.singleOut.substr(0, run.singleOut.rfind('/'));
        run.media = folder + "/." + leaf + ".mavo-media";
        run.mediaArg = run.singleOut;
    } else {
        run.mediaArg = run.media;
    }
    run.media = Absolute(run.media);
    while (run.media.size() > 1 && run.media.back() == '/') run.media.pop_back();
    run.parent = run.media.substr(0, run.media.rfind('/'));
    run.base = run.media.substr(run.media.rfind('/') + 1);
    if (run.parent.empty()) run.parent = "/";
    if (run.base.empty() || run.base == "." || run.base == "..") Die(run.media + ": not a folder the media can be made in");
    if (IsInside(run.media, payload)) Die("the media folder must not lie inside the payload folder");
    if (!run.singleOut.empty()) {
        // The single file goes beside neither the payload's files nor the
        // folder media's, which would take it for one of theirs.
        const std::string folder = run.singleOut.find('/') == std::string::npos ? "." : run.singleOut.substr(0, run.singleOut.rfind('/') + 1);
        if (IsInside(run.singleOut, payload)) Die("--single-file must not lie inside the payload folder");
        if (run.keepFolder && IsInside(run.singleOut, run.media)) Die("--single-file must not lie inside the media folder");
        struct stat where;
        if (::stat(folder.c_str(), &where) != 0 || !S_ISDIR(where.st_mode))
            Die("--single-file " + run.singleOut + ": its folder does not exist; nothing was written");
    }
    if (IsInside(payload, run.media)) Die("the payload folder must not lie inside the media folder");
    LockMedia(run);
    EarlierMedia(run, assets);
    CheckExchange(run);
    RemoveStaleStages(run);
    CheckStop(run);

    run.stage = run.parent + "/." + run.base + StagePrefix + std::to_string(::getpid());
    if (!run.singleOut.empty()) {
        run.singleOut = Absolute(run.singleOut);
        run.singleTemp = run.singleOut.substr(0, run.singleOut.rfind('/') + 1) + "." + run.singleOut.substr(run.singleOut.rfind('/') + 1) +
                     StagePrefix + std::to_string(::getpid());
    }
    if (::mkdir(run.stage.c_str(), 0777) != 0) Refuse(run, run.stage + ": " + std::strerror(errno));
    StartGuard(run);
    CheckStop(run);
    for (const PictureSource& f : run.ownFiles) CopyInto(run, f.path, f.name);
    if (haveSetup) {
        if (setupBytes.empty()) CopyInto(run, setup, "Setup.exe");
        else WriteNew(run, "Setup.exe", setupBytes);
    } else {
        Warn("no Setup.exe (" + (setup.empty() ? std::string("none given") : setup + " is missing: build the win32 preset") +
             "); the media serve the simulator only");
    }
    CheckStop(run);
    PackAll(run, files, payload, std::max(1, std::min<int>(jobs, static_cast<int>(files.size()))));
    ChecksumList sums;
    std::int64_t unpacked = 0, packed = 0;
    for (const Payload& p : files) {
        sums.entries.push_back({p.packed, p.name, static_cast<std::int32_t>(p.size), p.crc, p.sha256});
        unpacked += p.size;
        packed += p.packedSize;
    }
    const std::string listText = FormatChecksumList(sums);
    WriteNew(run, ChecksumListName, listText);
    WriteNew(run, ListName, InstallListText(files));
    CheckPayloadUnchanged(run, files, payload);
    // The list is final: Setup.exe is sealed with it, then signed, so that
    // the signature covers the seal.
    if (haveSetup) {
        SealSetup(run, listText);
        if (!run.singleOut.empty()) MakeSingleFile(run, files, listText, signing);
        if (run.keepFolder) SignSetup(run, signing);
    }
    CheckStop(run);
    if (!run.singleOut.empty()) PlaceSingleFile(run);
    if (!run.keepFolder) {
        BlockInterrupts();
        RemoveStage(run);
        EndGuard(run);
        UnblockInterrupts();
        Say(stdout, "mavo-media: " + run.mediaArg + " is ready: " + std::to_string(files.size()) + " payload files inside (" +
                        std::to_string(unpacked) + " bytes packed to " + std::to_string(packed) + ")");
        return ExitDone;
    }
    Commit(run);
    Say(stdout, "mavo-media: " + run.mediaArg + " is ready: " + std::to_string(files.size()) + " payload files in setup.inf (" +
                    std::to_string(unpacked) + " bytes packed to " + std::to_string(packed) + ")");
    return ExitDone;
}
