#include "tools/mavo-media/media_tool.h"

#include "codec/stored_path.h"
#include "platform/byte_escape.h"
#include "platform/wide_text.h"

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>

namespace mm {

const char* const RequiredAssets[20] = {
    "butt.img",   "butt1.img",    "butt-def.img", "mini.img",   "form.img",   "close.img",   "HELP16.img",
    "exit32.img", "Exit32a.img",  "win32.img",    "Win32a.img", "help32.img", "help32a.img", "setup.img",
    "Copy.img",   "user3232.img", "logo.gif",     "mavo.gif",   "vn.bin",     "keytab.inp",
};
const char* const ListName = "setup.inf";
const char* const ListHeader1 = "MAVO install list";

bool IsInstallerName(const std::string& name) {
    std::string n = Lower(name);
    for (const char* a : RequiredAssets)
        if (n == Lower(a)) return true;
    for (const char* other : {"setup.exe", "setup.inf", "setup.crc", "userinfo.inp", "slide2.gif", "slide3.gif",
                              "slide4.gif", "drawhost.dll"})
        if (n == other) return true;
    return false;
}

void Say(std::FILE* to, const std::string& line) {
    // Whatever the message quotes of its input, the terminal gets text.
    std::string shown = Shown(line) + "\n";
    if (to == stderr) std::fflush(stdout);
    std::fwrite(shown.data(), 1, shown.size(), to);
}

void Die(const std::string& message) {
    Say(stderr, "mavo-media: " + message);
    std::exit(ExitFailed);
}

void Warn(const std::string& message) { Say(stderr, "mavo-media: warning: " + message); }

void SayLines(std::FILE* to, const std::string& text) {
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        Say(to, line);
        at = end + 1;
    }
}

std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

std::string Shown(const std::string& s) {
    // Names are UTF-8 on a publisher's system: whole letters stay as they
    // are; every other byte outside printable ASCII is written \xNN, and so
    // are the bytes of a character that does not show as a letter (a C1
    // control, a line separator, a bidirectional or zero-width one).
    std::string out;
    for (std::size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        std::size_t next = i;
        char32_t cp = 0;
        if (c >= 0x80 && NextUtf8(s, next, cp)) {
            std::string letter = s.substr(i, next - i);
            out += HiddenCodePoint(letter) != 0 ? EscapeBytes(letter, ByteEscape::AllHex) : letter;
            i = next;
            continue;
        }
        if (c >= 32 && c < 127) out += s[i];
        else out += EscapeBytes(s.substr(i, 1), ByteEscape::AllHex);
        ++i;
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

bool IsFile(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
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

bool ReadAll(const std::string& path, std::string& bytes) {
    bytes.clear();
    // Only a regular file is read, and a FIFO is refused at once rather
    // than waited on.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st = {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        return false;
    }
    char buf[1 << 16];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0) bytes.append(buf, static_cast<std::size_t>(n));
    ::close(fd);
    return n == 0;
}

namespace {

// Everything below the open folder dirFd, each entry removed relative to
// the folder that holds it: a link is removed as a link, a folder is
// entered only when it opens as a folder without following a link, so a
// link swapped in meanwhile takes nothing of its target with it.
void RemoveBelow(int dirFd) {
    int readFd = ::dup(dirFd);
    if (readFd < 0) return;
    DIR* d = ::fdopendir(readFd);
    if (d == nullptr) {
        ::close(readFd);
        return;
    }
    std::vector<std::string> names;
    while (dirent* e = ::readdir(d))
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
    ::closedir(d);
    for (const std::string& n : names) {
        if (::unlinkat(dirFd, n.c_str(), 0) == 0 || errno == ENOENT) continue;
        int sub = ::openat(dirFd, n.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (sub < 0) {
            ::unlinkat(dirFd, n.c_str(), 0);
            continue;
        }
        RemoveBelow(sub);
        ::close(sub);
        ::unlinkat(dirFd, n.c_str(), AT_REMOVEDIR);
    }
}

}  // namespace

void RemoveTree(const std::string& path) {
    std::size_t slash = path.rfind('/');
    std::string parent = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    std::string leaf = slash == std::string::npos ? path : path.substr(slash + 1);
    int parentFd = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parentFd < 0) return;
    if (::unlinkat(parentFd, leaf.c_str(), 0) != 0 && errno != ENOENT) {
        int dir = ::openat(parentFd, leaf.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (dir >= 0) {
            RemoveBelow(dir);
            ::close(dir);
            ::unlinkat(parentFd, leaf.c_str(), AT_REMOVEDIR);
        }
    }
    ::close(parentFd);
}

InstallEntries ReadInstallEntries(const std::string& media) {
    InstallEntries r;
    std::string text;
    if (!ReadAll(media + "/" + ListName, text)) {
        r.problem = std::string(ListName) + ": " + std::strerror(errno);
        return r;
    }
    std::vector<std::string> lines;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        std::string line = text.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        if (end == std::string::npos) break;
        pos = end + 1;
    }
    r.ours = !lines.empty() && lines[0] == ListHeader1;
    const std::string mark = "; names in UTF-8";
    r.utf8 = r.ours && lines.size() > 1 && lines[1].size() >= mark.size() &&
             lines[1].compare(lines[1].size() - mark.size(), mark.size(), mark) == 0;
    if (lines.size() < 2) {
        r.problem = std::string(ListName) + ": shorter than its two header lines";
        return r;
    }
    for (std::size_t i = 2; i < lines.size(); ++i) {
        if (lines[i] == "[end]") return r;
        if (lines[i].size() > 255) {
            r.problem = std::string(ListName) + ": line " + std::to_string(i + 1) + " is longer than 255 bytes";
            return r;
        }
        r.entries.push_back(lines[i]);
    }
    r.problem = std::string(ListName) + ": no [end] line";
    return r;
}

volatile std::sig_atomic_t Interrupted = 0;

namespace {

void OnSignal(int sig) { Interrupted = sig; }

const int CaughtSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

sigset_t CaughtSet() {
    sigset_t set;
    sigemptyset(&set);
    for (int s : CaughtSignals) sigaddset(&set, s);
    return set;
}

}  // namespace

void CatchInterrupts() {
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = OnSignal;
    // Reads and writes go on; the waits look at Interrupted often.
    sa.sa_flags = SA_RESTART;
    sigemptyset(&sa.sa_mask);
    for (int s : CaughtSignals) ::sigaction(s, &sa, nullptr);
}

void EndByInterrupt() {
    int sig = Interrupted != 0 ? static_cast<int>(Interrupted) : SIGTERM;
    std::fflush(stdout);
    std::fflush(stderr);
    ::signal(sig, SIG_DFL);
    UnblockInterrupts();
    ::raise(sig);
    std::_Exit(128 + sig);
}

void BlockInterrupts() {
    sigset_t set = CaughtSet();
    ::sigprocmask(SIG_BLOCK, &set, nullptr);
}

void UnblockInterrupts() {
    sigset_t set = CaughtSet();
    ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

int WorkerKeeps = -1;

bool RunWorkers(std::size_t count, int jobs, const std::function<void(std::size_t, WorkerSlot&)>& work,
                const std::function<void(std::size_t, bool, WorkerSlot&)>& done,
                const std::function<void(const std::vector<WorkerSlot*>&)>& tick) {
    if (count == 0) return true;
    // One record a worker that is running, shared with it.
    std::size_t bytes = sizeof(WorkerSlot) * static_cast<std::size_t>(jobs);
    void* mem = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (mem == MAP_FAILED) Die(std::string("cannot share memory with the workers: ") + std::strerror(errno));
    WorkerSlot* slots = static_cast<WorkerSlot*>(mem);
    std::vector<pid_t> slotPid(static_cast<std::size_t>(jobs), 0);
    std::vector<std::size_t> slotItem(static_cast<std::size_t>(jobs), 0);
    const pid_t parent = ::getpid();
    // The loop sleeps until a worker ends (SIGCHLD, held blocked and taken
    // by sigtimedwait) or 20 ms pass, so that small files do not wait out
    // a whole pause each. Children are reaped here, whatever the caller
    // had made of SIGCHLD.
    struct sigaction childAction, formerChildAction;
    std::memset(&childAction, 0, sizeof childAction);
    childAction.sa_handler = SIG_DFL;
    sigemptyset(&childAction.sa_mask);
    ::sigaction(SIGCHLD, &childAction, &formerChildAction);
    sigset_t childSet, formerMask;
    sigemptyset(&childSet);
    sigaddset(&childSet, SIGCHLD);
    ::sigprocmask(SIG_BLOCK, &childSet, &formerMask);
    std::size_t next = 0, finished = 0;
    bool stopped = false;
    auto running = [&] { return static_cast<int>(std::count_if(slotPid.begin(), slotPid.end(), [](pid_t p) { return p != 0; })); };
    while (finished < count) {
        if (Interrupted != 0 && !stopped) {
            stopped = true;
            for (pid_t p : slotPid)
                if (p != 0) ::kill(p, SIGKILL);
        }
        for (int s = 0; !stopped && next < count && s < jobs; ++s) {
            if (slotPid[static_cast<std::size_t>(s)] != 0) continue;
            WorkerSlot& slot = slots[s];
            std::memset(&slot, 0, sizeof slot);
            std::fflush(stdout);
            std::fflush(stderr);
            pid_t pid = ::fork();
            if (pid < 0) Die(std::string("cannot start a worker process: ") + std::strerror(errno));
            if (pid == 0) {
                // A worker ends with the run, however the run ends.
                ::prctl(PR_SET_PDEATHSIG, SIGKILL);
                if (::getppid() != parent) std::_Exit(ExitFailed);
                ::sigaction(SIGCHLD, &formerChildAction, nullptr);
                ::sigprocmask(SIG_SETMASK, &formerMask, nullptr);
                for (int sig : CaughtSignals) ::signal(sig, SIG_DFL);
                UnblockInterrupts();
                work(next, slot);
                std::fflush(stdout);
                std::fflush(stderr);
                std::_Exit(slot.message[0] == '\0' ? ExitDone : ExitFailed);
            }
            slotPid[static_cast<std::size_t>(s)] = pid;
            slotItem[static_cast<std::size_t>(s)] = next++;
        }
        if (running() == 0) break;
        int status = 0;
        pid_t pid = ::waitpid(-1, &status, WNOHANG);
        if (pid < 0 && errno != EINTR) Die(std::string("waiting for the workers: ") + std::strerror(errno));
        if (pid <= 0) {
            if (!stopped) {
                std::vector<WorkerSlot*> busy;
                for (int s = 0; s < jobs; ++s)
                    if (slotPid[static_cast<std::size_t>(s)] != 0) busy.push_back(&slots[s]);
                tick(busy);
            }
            struct timespec pause = {0, 20 * 1000 * 1000};
            ::sigtimedwait(&childSet, nullptr, &pause);
            continue;
        }
        auto it = std::find(slotPid.begin(), slotPid.end(), pid);
        if (it == slotPid.end()) continue;
        std::size_t s = static_cast<std::size_t>(it - slotPid.begin());
        *it = 0;
        ++finished;
        if (stopped) continue;
        WorkerSlot& slot = slots[s];
        bool ok = WIFEXITED(status) && WEXITSTATUS(status) == ExitDone && slot.message[0] == '\0';
        if (!ok && slot.message[0] == '\0') {
            std::string why = WIFEXITED(status) ? "stopped by the run-time error " + std::to_string(WEXITSTATUS(status))
                                                : "stopped by signal " + std::to_string(WTERMSIG(status));
            std::snprintf(slot.message, sizeof slot.message, "%s", why.c_str());
        }
        done(slotItem[s], ok, slot);
    }
    ::munmap(mem, bytes);
    ::sigprocmask(SIG_SETMASK, &formerMask, nullptr);
    ::sigaction(SIGCHLD, &formerChildAction, nullptr);
    return !stopped && Interrupted == 0;
}

std::string FindProgram(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string p = path != nullptr ? path : "/usr/bin:/bin";
    std::size_t pos = 0;
    while (pos <= p.size()) {
        std::size_t end = p.find(':', pos);
        std::string dir = p.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        std::string full = (dir.empty() ? "." : dir) + "/" + name;
        if (::access(full.c_str(), X_OK) == 0) return full;
        if (end == std::string::npos) break;
        pos = end + 1;
    }
    return "";
}

int RunProgram(const std::vector<std::string>& argv, bool quiet, std::string* output, int timeoutSeconds) {
    int fds[2] = {-1, -1};
    if (output != nullptr && ::pipe(fds) != 0) return -1;
    std::fflush(stdout);
    std::fflush(stderr);
    pid_t pid = ::fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // Across the exec too: the program may write into the new media.
        if (WorkerKeeps >= 0) ::fcntl(WorkerKeeps, F_SETFD, 0);
        int out = output != nullptr ? fds[1] : quiet ? ::open("/dev/null", O_WRONLY) : 2;
        ::dup2(out, 1);
        if (output != nullptr) ::dup2(out, 2);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execv(args[0], args.data());
        std::_Exit(127);
    }
    // A program that waits on the network for ever is ended at the
    // deadline, as it is on an interrupt.
    bool ended = false;
    auto end = [&]() {
        ::kill(pid, SIGKILL);
        ended = true;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    if (output != nullptr) {
        ::close(fds[1]);
        char buf[4096];
        for (;;) {
            if (!ended && timeoutSeconds > 0 && (Interrupted != 0 || std::chrono::steady_clock::now() >= deadline)) end();
            pollfd p = {fds[0], POLLIN, 0};
            int ready = ::poll(&p, 1, 100);
            if (ready < 0 && errno != EINTR) break;
            if (ready <= 0) continue;
            ssize_t n = ::read(fds[0], buf, sizeof buf);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            output->append(buf, static_cast<std::size_t>(n));
        }
        ::close(fds[0]);
    }
    int status = 0;
    for (;;) {
        pid_t got = ::waitpid(pid, &status, timeoutSeconds > 0 && !ended ? WNOHANG : 0);
        if (got == pid) break;
        if (got < 0 && errno != EINTR) break;
        if (got == 0) {
            if (Interrupted != 0 || std::chrono::steady_clock::now() >= deadline) end();
            else ::usleep(20 * 1000);
        }
    }
    if (ended && Interrupted == 0) return RunTimedOut;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace mm
