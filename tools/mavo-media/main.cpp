// mavo-media: builds the install media of a product: Setup.exe, the
// install list setup.inf, the packed payload files and the installer's own
// pictures, font and keyboard table, in one folder.
//
// Every payload file is packed by the installer's own PackFile, each in a
// process of its own (the codec has one state a process), as many at once
// as there are cores. A file's packed bytes depend on that file alone and
// the list is in name order, so the media are the same whatever the number
// of processes.
#include "installer/packed_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#ifndef MAVO_DEFAULT_ASSETS
#define MAVO_DEFAULT_ASSETS ""
#endif
#ifndef MAVO_DEFAULT_SETUP
#define MAVO_DEFAULT_SETUP ""
#endif

namespace {

const char* const Usage =
    "usage: mavo-media --payload DIR --out MEDIA [--setup FILE] [--assets DIR] [--jobs N]\n"
    "Builds install media in MEDIA: Setup.exe, setup.inf, the packed payload\n"
    "files and the installer's own files (pictures, vn.bin, keytab.inp).\n"
    "\n"
    "  --payload DIR  the product's files, all plain files directly in DIR;\n"
    "                 each is packed under its own name (main.exe -> main.exZ)\n"
    "                 and installed under that name\n"
    "  --out MEDIA    the media folder, made if missing\n"
    "  --setup FILE   the Setup.exe to ship (default: " MAVO_DEFAULT_SETUP ")\n"
    "  --assets DIR   the installer's own files (default: " MAVO_DEFAULT_ASSETS ")\n"
    "  --jobs N       pack N files at once (default: one a core)\n"
    "\n"
    "Refuses, before it writes anything, a payload the installer could not\n"
    "install: a name that is not a plain Windows file name, a name without an\n"
    "extension or longer than 255 bytes, two names whose packed names are the\n"
    "same also without regard to case, a file of 2 GiB or more.\n"
    "Exit codes: 0 done; 1 refused or failed; 2 bad arguments.\n";

constexpr int ExitDone = 0;
constexpr int ExitFailed = 1;
constexpr int ExitUsage = 2;

// Files the installer reads at start or on its pages; media without them
// would stop it with a run-time error.
const char* const RequiredAssets[] = {
    "butt.img",   "butt1.img", "butt-def.img", "mini.img",  "form.img",  "close.img",   "HELP16.img",
    "exit32.img", "Exit32a.img", "win32.img",  "Win32a.img", "help32.img", "help32a.img", "setup.img",
    "Copy.img",   "user3232.img", "logo.gif",  "mavo.gif",  "vn.bin",    "keytab.inp",
};

const char* const ListHeader1 = "MAVO install list";
const char* const ListHeader2 = "one packed payload file a line, up to [end]";

struct Payload {
    std::string name;    // plain file name in the payload folder
    std::string packed;  // its packed name in the media
    std::int64_t size = 0;
};

[[noreturn]] void Die(const std::string& message) {
    std::fprintf(stderr, "mavo-media: %s\n", message.c_str());
    std::exit(ExitFailed);
}

std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// A name as it may be shown: bytes outside printable ASCII as \xNN.
std::string Shown(const std::string& s) {
    std::string out;
    for (unsigned char c : s) {
        if (c < 32 || c >= 127) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

std::vector<std::string> ListFolder(const std::string& dir) {
    std::vector<std::string> names;
    DIR* d = ::opendir(dir.c_str());
    if (d == nullptr) Die(dir + ": " + std::strerror(errno));
    while (dirent* e = ::readdir(d)) {
        std::string n = e->d_name;
        if (n != "." && n != "..") names.push_back(n);
    }
    ::closedir(d);
    std::sort(names.begin(), names.end());
    return names;
}

// Everything the installer could not install, all of it, before anything
// is written.
std::vector<Payload> CheckPayload(const std::string& dir) {
    std::vector<Payload> files;
    std::vector<std::string> problems;
    std::map<std::string, std::string> byPacked;  // lower-case packed name -> source
    for (const std::string& name : ListFolder(dir)) {
        const std::string shown = "\"" + Shown(name) + "\"";
        struct stat st;
        if (::stat((dir + "/" + name).c_str(), &st) != 0) {
            problems.push_back(shown + ": " + std::strerror(errno));
            continue;
        }
        if (!S_ISREG(st.st_mode)) {
            problems.push_back(shown + ": not a plain file (the installer installs no folders)");
            continue;
        }
        if (name.size() > 255) {
            problems.push_back(shown + ": the name is longer than the 255 bytes of a packed file's name field");
            continue;
        }
        if (!IsSafeStoredName(name)) {
            problems.push_back(shown + ": not a plain Windows file name");
            continue;
        }
        std::size_t dot = name.rfind('.');
        if (dot == std::string::npos || dot + 1 == name.size()) {
            problems.push_back(shown + ": no extension (its packed name would be its own name)");
            continue;
        }
        if (st.st_size > INT32_MAX) {
            problems.push_back(shown + ": 2 GiB or more, more than a packed file's size field holds");
            continue;
        }
        Payload p{name, PackedName(name, ""), st.st_size};
        if (Lower(p.packed) == Lower(name)) {
            problems.push_back(shown + ": its extension ends in Z, so its packed name would be its own name");
            continue;
        }
        auto [it, fresh] = byPacked.emplace(Lower(p.packed), name);
        if (!fresh) {
            problems.push_back(shown + " and \"" + Shown(it->second) + "\" would both be packed as \"" +
                               Shown(p.packed) + "\" (Windows does not tell case apart)");
            continue;
        }
        files.push_back(p);
    }
    if (!problems.empty()) {
        for (const std::string& m : problems) std::fprintf(stderr, "mavo-media: payload %s\n", m.c_str());
        Die("refused: nothing was written");
    }
    return files;
}

bool IsFile(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool CopyFile(const std::string& from, const std::string& to) {
    std::FILE* in = std::fopen(from.c_str(), "rb");
    if (in == nullptr) return false;
    std::string temp = to + ".part";
    std::FILE* out = std::fopen(temp.c_str(), "wb");
    if (out == nullptr) {
        std::fclose(in);
        return false;
    }
    char buf[1 << 16];
    bool ok = true;
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, in)) > 0)
        if (std::fwrite(buf, 1, n, out) != n) ok = false;
    ok = ok && !std::ferror(in);
    std::fclose(in);
    ok = std::fclose(out) == 0 && ok;
    if (ok && std::rename(temp.c_str(), to.c_str()) == 0) return true;
    ::unlink(temp.c_str());
    return false;
}

std::string Absolute(const std::string& path) {
    if (!path.empty() && path[0] == '/') return path;
    char cwd[4096];
    if (::getcwd(cwd, sizeof cwd) == nullptr) Die("cannot tell the current folder");
    return std::string(cwd) + "/" + path;
}

int CoreCount() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
    long n = ::sysconf(_SC_NPROCESSORS_ONLN);
    return n > 0 ? static_cast<int>(n) : 1;
}

// In a child: packs one file with PackFile in a work folder of its own,
// through a link under the file's plain name, so that the packed file
// lands in that folder and stores exactly that name.
[[noreturn]] void PackInChild(const std::string& source, const std::string& name, const std::string& work) {
    if (::mkdir(work.c_str(), 0777) != 0 && errno != EEXIST) _exit(ExitFailed);
    if (::chdir(work.c_str()) != 0) _exit(ExitFailed);
    ::unlink(name.c_str());
    if (::symlink(source.c_str(), name.c_str()) != 0) _exit(ExitFailed);
    // PackFile's "Compress:" lines are for a person packing by hand.
    if (std::freopen("/dev/null", "w", stdout) == nullptr) _exit(ExitFailed);
    PackFile(name, "");
    std::fflush(stdout);
    std::exit(ExitDone);
}

struct Running {
    std::size_t index;
    std::string work;
};

void PackAll(const std::vector<Payload>& files, const std::string& payload, const std::string& media, int jobs) {
    const std::string workRoot = media + "/.mavo-media-work";
    if (::mkdir(workRoot.c_str(), 0777) != 0 && errno != EEXIST) Die(workRoot + ": " + std::strerror(errno));
    std::int64_t total = 0;
    for (const Payload& p : files) total += p.size;
    std::printf("mavo-media: packing %zu files (%lld bytes) in %d process%s\n", files.size(),
                static_cast<long long>(total), jobs, jobs == 1 ? "" : "es");
    std::fflush(stdout);

    std::map<pid_t, Running> running;
    std::size_t next = 0, done = 0;
    std::int64_t bytesDone = 0;
    bool failed = false;
    while (done < files.size()) {
        while (!failed && next < files.size() && static_cast<int>(running.size()) < jobs) {
            const Payload& p = files[next];
            std::string work = workRoot + "/" + std::to_string(next);
            std::fflush(stdout);
            std::fflush(stderr);
            pid_t pid = ::fork();
            if (pid < 0) Die(std::string("cannot start a packing process: ") + std::strerror(errno));
            if (pid == 0) PackInChild(Absolute(payload + "/" + p.name), p.name, work);
            running[pid] = {next, work};
            ++next;
        }
        if (running.empty()) break;
        int status = 0;
        pid_t pid = ::waitpid(-1, &status, 0);
        if (pid < 0) {
            if (errno == EINTR) continue;
            Die(std::string("waiting for the packing processes: ") + std::strerror(errno));
        }
        auto it = running.find(pid);
        if (it == running.end()) continue;
        Running r = it->second;
        running.erase(it);
        ++done;
        const Payload& p = files[r.index];
        std::string from = r.work + "/" + p.packed;
        std::string to = media + "/" + p.packed;
        bool ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 && IsFile(from) &&
                  std::rename(from.c_str(), to.c_str()) == 0;
        ::unlink((r.work + "/" + p.name).c_str());
        ::rmdir(r.work.c_str());
        if (!ok) {
            std::fprintf(stderr, "mavo-media: packing \"%s\" failed\n", Shown(p.name).c_str());
            failed = true;
            continue;
        }
        struct stat st;
        long long packedSize = ::stat(to.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
        bytesDone += p.size;
        std::printf("[%*zu/%zu] %3d%%  %s -> %s (%lld -> %lld bytes)\n", static_cast<int>(std::to_string(files.size()).size()),
                    done, files.size(), total > 0 ? static_cast<int>(bytesDone * 100 / total) : 100,
                    Shown(p.name).c_str(), Shown(p.packed).c_str(), static_cast<long long>(p.size), packedSize);
        std::fflush(stdout);
    }
    ::rmdir(workRoot.c_str());
    if (failed) Die("failed: the media are not complete (no setup.inf written)");
}

void WriteList(const std::vector<Payload>& files, const std::string& media) {
    std::string temp = media + "/setup.inf.part";
    std::FILE* f = std::fopen(temp.c_str(), "wb");
    if (f == nullptr) Die(temp + ": " + std::strerror(errno));
    std::string text = std::string(ListHeader1) + "\r\n" + ListHeader2 + "\r\n";
    for (const Payload& p : files) text += p.packed + "\r\n";
    text += "[end]\r\n";
    bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    ok = std::fclose(f) == 0 && ok;
    if (!ok || std::rename(temp.c_str(), (media + "/setup.inf").c_str()) != 0) {
        ::unlink(temp.c_str());
        Die("cannot write " + media + "/setup.inf");
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::string payload, media, setup = MAVO_DEFAULT_SETUP, assets = MAVO_DEFAULT_ASSETS;
    bool setupGiven = false;
    int jobs = CoreCount();
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "mavo-media: %s needs a value\n%s", a.c_str(), Usage);
                std::exit(ExitUsage);
            }
            return argv[++i];
        };
        if (a == "--payload") payload = value();
        else if (a == "--out") media = value();
        else if (a == "--setup") setup = value(), setupGiven = true;
        else if (a == "--assets") assets = value();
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
            std::fprintf(stderr, "mavo-media: unknown argument %s\n%s", a.c_str(), Usage);
            return ExitUsage;
        }
    }
    if (payload.empty() || media.empty()) {
        std::fputs(Usage, stderr);
        return ExitUsage;
    }

    // Everything is checked before the first byte is written.
    std::vector<Payload> files = CheckPayload(payload);
    for (const char* name : RequiredAssets)
        if (!IsFile(assets + "/" + name)) Die("the installer's own file " + assets + "/" + name + " is missing");
    bool haveSetup = !setup.empty() && IsFile(setup);
    if (setupGiven && !haveSetup) Die(setup + ": no such file");
    struct stat st;
    if (::stat(media.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) Die(media + " is not a folder");
    if (::stat(payload.c_str(), &st) == 0) {
        struct stat out;
        if (::stat(media.c_str(), &out) == 0 && out.st_dev == st.st_dev && out.st_ino == st.st_ino)
            Die("the media folder must not be the payload folder");
    }

    if (::mkdir(media.c_str(), 0777) != 0 && errno != EEXIST) Die(media + ": " + std::strerror(errno));
    for (const std::string& name : ListFolder(assets)) {
        if (!IsFile(assets + "/" + name)) continue;
        if (!CopyFile(assets + "/" + name, media + "/" + name)) Die("cannot copy " + name + " into " + media);
    }
    if (haveSetup) {
        if (!CopyFile(setup, media + "/Setup.exe")) Die("cannot copy " + setup + " into " + media);
    } else {
        std::fprintf(stderr, "mavo-media: no Setup.exe (%s); the media serve the simulator only\n",
                     setup.empty() ? "none given" : (setup + " is missing: build the win32 preset").c_str());
    }
    // An install list from an earlier run must not outlive a run that fails
    // part way: it would name packed files of another payload.
    if (::unlink((media + "/setup.inf").c_str()) != 0 && errno != ENOENT) Die("cannot remove the old setup.inf");
    PackAll(files, payload, media, std::max(1, std::min<int>(jobs, static_cast<int>(files.size()))));
    WriteList(files, media);
    std::printf("mavo-media: %s is ready: %zu payload files in setup.inf\n", media.c_str(), files.size());
    return ExitDone;
}
