// mavo-media stopped, run twice at once, given an --out with links, stray
// files or an older media in it, and payloads with names the installer
// itself uses: the media folder is always either as it was or exactly the
// new media, and no worker outlives the run.
#include "tests/support/install_media.h"
#include "tests/support/tool_run.h"
#include "tests/support/sim_world.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

ToolRun Media(const std::string& args) { return RunCommand(std::string(MAVO_MEDIA_EXE) + " " + args + " 2>&1"); }

// mavo-media running in the background, its output read as it comes.
// In a child about to start the tool: the signals as a shell's foreground
// command has them. A test runner started in the background hands on
// SIGINT and SIGQUIT ignored, and a signal sent before the tool has set its
// handlers would then be lost.
void StartAsFromATerminal() {
    for (int sig : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGPIPE}) ::signal(sig, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
}

struct Running {
    pid_t pid = -1;
    int out = -1;
    std::string output;

    explicit Running(const std::vector<std::string>& args) {
        int fds[2];
        if (::pipe(fds) != 0) return;
        pid = ::fork();
        if (pid == 0) {
            StartAsFromATerminal();
            ::dup2(fds[1], 1);
            ::dup2(fds[1], 2);
            ::close(fds[0]);
            std::vector<char*> argv = {const_cast<char*>(MAVO_MEDIA_EXE)};
            for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            std::_Exit(127);
        }
        ::close(fds[1]);
        out = fds[0];
    }
    ~Running() {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            Wait();
        }
        if (out >= 0) ::close(out);
    }
    // Reads until the output holds text; false after 60 s or at the end.
    bool WaitFor(const std::string& text) {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (output.find(text) == std::string::npos) {
            if (std::chrono::steady_clock::now() > end) return false;
            pollfd p{out, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0) continue;
            char buf[4096];
            ssize_t n = ::read(out, buf, sizeof buf);
            if (n <= 0) return false;
            output.append(buf, static_cast<std::size_t>(n));
        }
        return true;
    }
    int Wait() {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        pid = -1;
        char buf[4096];
        ssize_t n;
        while (out >= 0 && (n = ::read(out, buf, sizeof buf)) > 0) output.append(buf, static_cast<std::size_t>(n));
        return status;
    }
};

std::vector<std::string> Names(const std::string& dir) { return FolderNames(dir); }

// A folder's entries and their bytes (a link as its target).
std::map<std::string, std::string> Snapshot(const std::string& dir) {
    std::map<std::string, std::string> out;
    for (const std::string& n : Names(dir)) {
        std::string path = dir + "/" + n;
        struct stat st;
        ::lstat(path.c_str(), &st);
        if (S_ISLNK(st.st_mode)) {
            char target[4096];
            ssize_t len = ::readlink(path.c_str(), target, sizeof target);
            out[n] = "link to " + std::string(target, len > 0 ? static_cast<std::size_t>(len) : 0);
        } else if (S_ISDIR(st.st_mode)) {
            out[n] = "folder";
        } else {
            out[n] = ReadWholeFile(path);
        }
    }
    return out;
}

std::string Text(unsigned seed, std::size_t size) { return media::NoisyWords(seed, size, 5); }

void MakePayload(const std::string& dir, int files, std::size_t size, unsigned seed) {
    ::mkdir(dir.c_str(), 0777);
    for (int i = 0; i < files; ++i) WriteWholeFile(dir + "/part" + std::to_string(i) + ".dat", Text(seed + i, size));
    WriteWholeFile(dir + "/mavo.exe", "MZ");
    WriteWholeFile(dir + "/mavo.ico", std::string(766, '\1'));
}

// Two snapshots alike; else the names that differ (their bytes would
// fill the screen).
::testing::AssertionResult Same(const std::map<std::string, std::string>& a, const std::map<std::string, std::string>& b) {
    if (a == b) return ::testing::AssertionSuccess();
    std::string names;
    for (const auto& [n, v] : a)
        if (!b.count(n) || b.at(n) != v) names += " " + n;
    for (const auto& [n, v] : b)
        if (!a.count(n)) names += " +" + n;
    return ::testing::AssertionFailure() << "differ:" << names;
}

// A file of /proc, "" once its process is gone: read with read(2), since
// a stream throws when the process ends while it reads.
std::string ProcFile(const std::filesystem::path& path) {
    int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) return "";
    std::string out;
    char buf[1024];
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) out.append(buf, static_cast<std::size_t>(n));
    ::close(fd);
    return out;
}

// The processes whose parent is pid, whichever of its threads started them
// (a thread's own children file lists only that thread's).
std::vector<pid_t> Children(pid_t pid) {
    std::vector<pid_t> out;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        const std::string all = ProcFile(entry.path() / "stat");
        std::size_t close = all.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(all.substr(close + 1));
        std::string state;
        long parent = 0;
        if (rest >> state >> parent && parent == pid) out.push_back(static_cast<pid_t>(std::stol(name)));
    }
    return out;
}

// Gone, or a zombie that nobody has reaped yet.
bool Ended(pid_t pid) {
    const std::string all = ProcFile("/proc/" + std::to_string(pid) + "/stat");
    if (all.empty()) return true;
    std::size_t close = all.rfind(')');
    return close != std::string::npos && close + 2 < all.size() && (all[close + 2] == 'Z' || all[close + 2] == 'X');
}

bool AllEndWithin(const std::vector<pid_t>& pids, int seconds) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    for (;;) {
        bool all = true;
        for (pid_t p : pids) all = all && Ended(p);
        if (all) return true;
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// Stopped at several moments, by a signal or with its parent gone, a run
// leaves the earlier media exactly as they were and no worker running.
TEST(MavoMediaStopped, EveryWorkerEndsAndTheEarlierMediaStayAsTheyWere) {
    std::string dir = FreshFolder("media-stopped");
    MakePayload(dir + "/old", 2, 3000, 1);
    MakePayload(dir + "/new", 6, 4000000, 50);
    ASSERT_EQ(Media("--payload " + dir + "/old --out " + dir + "/media").code, 0);
    const auto before = Snapshot(dir + "/media");
    struct Moment {
        const char* what;
        const char* after;  // the output that comes first; empty: at once
        int delayMs;
        int signal;
    };
    const Moment moments[] = {
        {"SIGTERM at start", "", 0, SIGTERM},
        {"SIGINT at start", "", 5, SIGINT},
        {"SIGTERM while packing", "packing 8 files", 50, SIGTERM},
        {"SIGINT while packing", "packing 8 files", 100, SIGINT},
        {"SIGINT after a file", "[1/8]", 0, SIGINT},
        {"SIGTERM after files", "[3/8]", 0, SIGTERM},
        {"SIGHUP while packing", "packing 8 files", 80, SIGHUP},
        {"killed while packing", "packing 8 files", 80, SIGKILL},
        {"killed after files", "[2/8]", 0, SIGKILL},
    };
    std::size_t workersSeen = 0;
    for (const Moment& m : moments) {
        SCOPED_TRACE(m.what);
        Running run({"--jobs", "2", "--payload", dir + "/new", "--out", dir + "/media"});
        if (m.after[0] != '\0') {
            ASSERT_TRUE(run.WaitFor(m.after)) << run.output;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(m.delayMs));
        std::vector<pid_t> workers = Children(run.pid);
        workersSeen += workers.size();
        ::kill(run.pid, m.signal);
        int status = run.Wait();
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == m.signal) << status << run.output;
        EXPECT_TRUE(AllEndWithin(workers, 10));
        // A run killed outright is cleaned up by its guard, a moment later.
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (Snapshot(dir + "/media") != before && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_TRUE(Same(Snapshot(dir + "/media"), before));
    }
    EXPECT_GT(workersSeen, 0u) << "no moment caught a worker running: the test proved nothing";
    // A run into a folder it made leaves no folder behind.
    for (int sig : {SIGINT, SIGKILL}) {
        Running run({"--jobs", "2", "--payload", dir + "/new", "--out", dir + "/made"});
        ASSERT_TRUE(run.WaitFor("packing 8 files")) << run.output;
        ::kill(run.pid, sig);
        run.Wait();
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (::access((dir + "/made").c_str(), F_OK) == 0 && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_NE(::access((dir + "/made").c_str(), F_OK), 0) << sig;
    }
    // And the next run makes the new media.
    ToolRun r = Media("--payload " + dir + "/new --out " + dir + "/media");
    EXPECT_EQ(r.code, 0) << r.output;
}

TEST(MavoMediaOneRun, ASecondRunIntoTheSameFolderRefusesAtOnceAndChangesNothing) {
    std::string dir = FreshFolder("media-twice");
    MakePayload(dir + "/a", 4, 3000000, 7);
    MakePayload(dir + "/b", 1, 1000, 90);
    ASSERT_EQ(Media("--payload " + dir + "/b --out " + dir + "/ref-b").code, 0);
    Running first({"--jobs", "2", "--payload", dir + "/a", "--out", dir + "/media"});
    ASSERT_TRUE(first.WaitFor("packing 6 files")) << first.output;
    ToolRun second = Media("--payload " + dir + "/b --out " + dir + "/media");
    EXPECT_EQ(second.code, 1) << second.output;
    EXPECT_NE(second.output.find("another mavo-media run is writing"), std::string::npos) << second.output;
    int status = first.Wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << first.output;
    ASSERT_EQ(Media("--payload " + dir + "/a --out " + dir + "/ref-a").code, 0);
    EXPECT_TRUE(Same(Snapshot(dir + "/media"), Snapshot(dir + "/ref-a")));
    // Once the first is done, the second replaces its media whole.
    ASSERT_EQ(Media("--payload " + dir + "/b --out " + dir + "/media").code, 0);
    EXPECT_TRUE(Same(Snapshot(dir + "/media"), Snapshot(dir + "/ref-b")));
}

// What is in --out before the run: refused before anything is written,
// every such entry named; the files the links point at untouched.
TEST(MavoMediaOut, LinksFoldersAndStrayFilesAreRefusedAndNamed) {
    struct Plant {
        const char* what;
        bool earlierMedia;
        std::vector<std::string> links;  // in --out, to files outside
        std::vector<std::string> files;
        std::vector<std::string> folders;
    };
    const Plant plants[] = {
        {"links of the names a run writes", true, {"setup.inf.part", "vn.bin.part"}, {}, {}},
        {"links under media names", true, {"setup.inf", "vn.bin"}, {}, {}},
        {"a link in an empty folder", false, {"a.daZ"}, {}, {}},
        {"stray files", false, {}, {"notes.txt", "old.daZ"}, {}},
        {"a stray file beside media", true, {}, {"photo.jpg"}, {}},
        {"a folder", true, {}, {}, {".mavo-media-work"}},
    };
    for (const Plant& p : plants) {
        SCOPED_TRACE(p.what);
        std::string dir = FreshFolder("media-out");
        MakePayload(dir + "/payload", 1, 100, 3);
        WriteWholeFile(dir + "/outside", "a file of someone else");
        if (p.earlierMedia) {
            ASSERT_EQ(Media("--payload " + dir + "/payload --out " + dir + "/media").code, 0);
        }
        ::mkdir((dir + "/media").c_str(), 0777);
        for (const std::string& l : p.links) {
            ::unlink((dir + "/media/" + l).c_str());
            ASSERT_EQ(::symlink((dir + "/outside").c_str(), (dir + "/media/" + l).c_str()), 0);
        }
        for (const std::string& f : p.files) WriteWholeFile(dir + "/media/" + f, "x");
        for (const std::string& f : p.folders) ::mkdir((dir + "/media/" + f).c_str(), 0777);
        auto before = Snapshot(dir + "/media");
        ToolRun r = Media("--payload " + dir + "/payload --out " + dir + "/media");
        EXPECT_EQ(r.code, 1) << r.output;
        EXPECT_NE(r.output.find("refused: nothing was written"), std::string::npos) << r.output;
        for (const auto& group : {p.links, p.files, p.folders})
            for (const std::string& name : group) EXPECT_NE(r.output.find("\"" + name + "\""), std::string::npos) << name;
        EXPECT_TRUE(Same(Snapshot(dir + "/media"), before));
        EXPECT_EQ(ReadWholeFile(dir + "/outside"), "a file of someone else");
    }
}

TEST(MavoMediaOut, TheOutputIsExactlyTheNewMedia) {
    std::string dir = FreshFolder("media-replace");
    MakePayload(dir + "/old", 3, 2000, 1);
    WriteWholeFile(dir + "/old/extra.txt", "only in the old payload");
    MakePayload(dir + "/new", 1, 500, 9);
    ASSERT_EQ(Media("--payload " + dir + "/old --out " + dir + "/media").code, 0);
    ASSERT_TRUE(Snapshot(dir + "/media").count("extra.txZ"));
    ToolRun r = Media("--payload " + dir + "/new --out " + dir + "/media");
    ASSERT_EQ(r.code, 0) << r.output;
    ASSERT_EQ(Media("--payload " + dir + "/new --out " + dir + "/fresh").code, 0);
    EXPECT_TRUE(Same(Snapshot(dir + "/media"), Snapshot(dir + "/fresh")));
}

TEST(MavoMediaPayload, NamesTheInstallerUsesAreRefusedAllInOneMessage) {
    std::string dir = FreshFolder("media-reserved");
    MakePayload(dir + "/payload", 1, 100, 3);
    const std::vector<std::string> reserved = {"userinfo.inp", "SETUP.INF", "Setup.crc", "KeyTab.inp", "vn.BIN",
                                               "form.img",     "setup.exe", "MAVO.GIF",  "slide2.gif"};
    for (const std::string& n : reserved) WriteWholeFile(dir + "/payload/" + n, "x");
    ToolRun r = Media("--payload " + dir + "/payload --out " + dir + "/media");
    EXPECT_EQ(r.code, 1) << r.output;
    std::string line;
    for (std::istringstream in(r.output); std::getline(in, line);)
        if (line.find("the installer itself reads or writes") != std::string::npos) break;
    for (const std::string& n : reserved) EXPECT_NE(line.find("\"" + n + "\""), std::string::npos) << n << ": " << line;
    EXPECT_NE(r.output.find("refused: nothing was written"), std::string::npos);
    EXPECT_FALSE(::access((dir + "/media").c_str(), F_OK) == 0);
}

TEST(MavoMediaPayload, WarnsWithoutTheShortcutsProgramOrIcon) {
    struct Case {
        std::vector<std::string> files;
        bool exeWarning, iconWarning;
    };
    const Case cases[] = {
        {{"mavo.exe", "mavo.ico"}, false, false},
        {{"MAVO.EXE", "Mavo.Ico"}, false, false},
        {{"mavo.exe"}, false, true},
        {{"mavo.ico", "lesson.dat"}, true, false},
        {{"lesson.dat"}, true, true},
    };
    for (const Case& c : cases) {
        std::string dir = FreshFolder("media-warn");
        ::mkdir((dir + "/payload").c_str(), 0777);
        for (const std::string& f : c.files) WriteWholeFile(dir + "/payload/" + f, "x");
        ToolRun r = Media("--payload " + dir + "/payload --out " + dir + "/media");
        SCOPED_TRACE(r.output);
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(r.output.find("warning: the payload has no mavo.exe") != std::string::npos, c.exeWarning);
        EXPECT_EQ(r.output.find("warning: the payload has no mavo.ico") != std::string::npos, c.iconWarning);
    }
}

// Runs the tool with standard error on a terminal; all it wrote there.
std::string OnTerminal(const std::vector<std::string>& args, int& code) {
    int master = -1;
    pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
    if (pid == 0) {
        StartAsFromATerminal();
        std::vector<char*> argv = {const_cast<char*>(MAVO_MEDIA_EXE)};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        std::_Exit(127);
    }
    std::string out;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(master, buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR))
        if (n > 0) out.append(buf, static_cast<std::size_t>(n));
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(master);
    code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return out;
}

std::size_t Count(const std::string& s, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
    return n;
}

TEST(MavoMediaProgress, APercentageOnATerminalOnlyAndOneSummaryAlways) {
    std::string dir = FreshFolder("media-progress");
    MakePayload(dir + "/payload", 1, 6000000, 4);
    int code = -1;
    std::string terminal = OnTerminal({"--payload", dir + "/payload", "--out", dir + "/t"}, code);
    EXPECT_EQ(code, 0) << terminal;
    // Percentages inside the one long file, each over the one before.
    EXPECT_GE(Count(terminal, "\rpacking: ") + Count(terminal, "\x1b[Kpacking: "), 2u) << terminal;
    EXPECT_EQ(Count(terminal, "is ready:"), 1u);
    ToolRun piped = Media("--payload " + dir + "/payload --out " + dir + "/p");
    EXPECT_EQ(piped.code, 0);
    EXPECT_EQ(piped.output.find("packing: "), std::string::npos) << piped.output;
    EXPECT_EQ(piped.output.find('\r'), std::string::npos);
    EXPECT_EQ(Count(piped.output, "is ready:"), 1u);
    ToolRun refused = Media("--payload " + dir + "/nothing --out " + dir + "/n");
    EXPECT_EQ(refused.code, 1);
    EXPECT_EQ(Count(refused.output, "mavo-media: "), 1u) << refused.output;
}

}  // namespace

namespace {

// The names beside a folder that a run of mavo-media into it may leave.
std::vector<std::string> LeftBeside(const std::string& dir) {
    std::vector<std::string> out;
    for (const std::string& n : Names(dir))
        if (n.find(".mavo-media-") != std::string::npos) out.push_back(n);
    return out;
}

bool NothingLeftBesideWithin(const std::string& dir, int seconds) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!LeftBeside(dir).empty()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

}  // namespace

// Killed outright at moments spread over a 3000-file build, its last
// steps included, the run leaves --out the earlier media or the new, whole:
// byte for byte one of two media that verify, never a mix, and nothing of
// its own beside it once its guard is done.
TEST(MavoMediaCommit, AKillAtAnyMomentLeavesTheEarlierOrTheNewMediaWhole) {
    std::string dir = FreshFolder("media-commit");
    ::mkdir((dir + "/old").c_str(), 0777);
    ::mkdir((dir + "/new").c_str(), 0777);
    for (int i = 0; i < 3000; ++i) {
        WriteWholeFile(dir + "/old/old" + std::to_string(i) + ".dat", Text(i, 40));
        WriteWholeFile(dir + "/new/new" + std::to_string(i) + ".dat", Text(i + 5000, 40));
    }
    const std::string out = dir + "/out/media";
    ::mkdir((dir + "/out").c_str(), 0777);
    ASSERT_EQ(Media("--payload " + dir + "/new --out " + dir + "/ref").code, 0);
    const auto newMedia = Snapshot(dir + "/ref");
    auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(Media("--payload " + dir + "/old --out " + out).code, 0);
    const auto whole = std::chrono::steady_clock::now() - started;
    const auto oldMedia = Snapshot(out);
    // Both verify: every file their lists name is there and right (these
    // media carry no installer, which verify also says).
    for (const std::string& media : {dir + "/ref", out}) {
        ToolRun v = Media("verify " + media);
        std::istringstream lines(v.output);
        for (std::string line; std::getline(lines, line);)
            if (line.rfind("BAD", 0) == 0) {
                EXPECT_NE(line.find("Setup.exe"), std::string::npos) << line;
            }
    }
    int sawOld = 0, sawNew = 0;
    for (int k = 1; k <= 10; ++k) {
        SCOPED_TRACE("killed at " + std::to_string(k * 10) + "% of a run");
        // Each run replaces what is there now.
        bool nowOld = Snapshot(out) == oldMedia;
        Running run({"--payload", dir + (nowOld ? "/new" : "/old"), "--out", out});
        std::this_thread::sleep_for(whole * k / 10);
        ::kill(run.pid, SIGKILL);
        run.Wait();
        EXPECT_TRUE(NothingLeftBesideWithin(dir + "/out", 10));
        const auto now = Snapshot(out);
        ASSERT_TRUE(now == oldMedia || now == newMedia)
            << "against the earlier media " << Same(now, oldMedia).message() << "; against the new "
            << Same(now, newMedia).message();
        (now == oldMedia ? sawOld : sawNew)++;
    }
    EXPECT_GT(sawOld + sawNew, 0);
}

// Only media of ours are replaced: a folder that holds another product's
// Setup.exe, setup.inf and vn.bin, or our list without our checksum list,
// is refused and kept as it is.
TEST(MavoMediaOut, AnotherProductsMediaAreRefusedAndKept) {
    struct Case {
        const char* what;
        const char* list;  // setup.inf; null: none
        const char* sums;  // setup.crc; null: none
    };
    const Case cases[] = {
        {"another's list", "OTHER SETUP\r\nfiles\r\n[end]\r\n", nullptr},
        {"another's list and checksums", "OTHER SETUP\r\nfiles\r\n[end]\r\n", "crc list\r\n"},
        {"our list without our checksums", "MAVO install list\r\nx\r\n[end]\r\n", nullptr},
        {"our list, another's checksums", "MAVO install list\r\nx\r\n[end]\r\n", "SUMS 1\r\n"},
        {"no list at all", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string dir = FreshFolder("media-foreign");
        MakePayload(dir + "/payload", 1, 100, 3);
        ::mkdir((dir + "/media").c_str(), 0777);
        WriteWholeFile(dir + "/media/Setup.exe", "MZ another product's installer");
        WriteWholeFile(dir + "/media/vn.bin", std::string(4096, 'x'));
        if (c.list) WriteWholeFile(dir + "/media/setup.inf", c.list);
        if (c.sums) WriteWholeFile(dir + "/media/setup.crc", c.sums);
        auto before = Snapshot(dir + "/media");
        ToolRun r = Media("--payload " + dir + "/payload --out " + dir + "/media");
        EXPECT_EQ(r.code, 1) << r.output;
        EXPECT_NE(r.output.find("is not media of ours"), std::string::npos) << r.output;
        EXPECT_NE(r.output.find("\"Setup.exe\""), std::string::npos) << r.output;
        EXPECT_TRUE(Same(Snapshot(dir + "/media"), before));
    }
}

// What a killed run left beside --out is removed by the next run without
// following a link in it: the files a link points at stay.
TEST(MavoMediaOut, AStaleStageIsRemovedWithoutFollowingItsLinks) {
    std::string dir = FreshFolder("media-stale");
    MakePayload(dir + "/payload", 1, 100, 3);
    ::mkdir((dir + "/victim").c_str(), 0777);
    WriteWholeFile(dir + "/victim/precious.txt", "keep me");
    const std::string stale = dir + "/.media.mavo-media-new.999999999";
    ::mkdir(stale.c_str(), 0777);
    ::mkdir((stale + "/sub").c_str(), 0777);
    ASSERT_EQ(::symlink((dir + "/victim").c_str(), (stale + "/link").c_str()), 0);
    ASSERT_EQ(::symlink((dir + "/victim").c_str(), (stale + "/sub/link").c_str()), 0);
    WriteWholeFile(stale + "/sub/half.daZ", "left by a killed run");
    ToolRun r = Media("--payload " + dir + "/payload --out " + dir + "/media");
    ASSERT_EQ(r.code, 0) << r.output;
    EXPECT_NE(::access(stale.c_str(), F_OK), 0);
    EXPECT_EQ(ReadWholeFile(dir + "/victim/precious.txt"), "keep me");
}

// A payload file changed while the run packs makes it fail, naming the
// file, with the earlier media kept.
TEST(MavoMediaPayload, AFileChangedWhileTheRunPacksFailsTheRun) {
    std::string dir = FreshFolder("media-changed");
    MakePayload(dir + "/payload", 4, 3000000, 11);
    ASSERT_EQ(Media("--payload " + dir + "/payload --out " + dir + "/media").code, 0);
    auto before = Snapshot(dir + "/media");
    Running run({"--jobs", "1", "--payload", dir + "/payload", "--out", dir + "/media"});
    ASSERT_TRUE(run.WaitFor("packing")) << run.output;
    // The last file in name order is packed last: change it early.
    std::ofstream(dir + "/payload/part3.dat", std::ios::app) << "more";
    int status = run.Wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << run.output;
    EXPECT_NE(run.output.find("part3.dat"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("changed while the run packed"), std::string::npos) << run.output;
    EXPECT_TRUE(Same(Snapshot(dir + "/media"), before));
}
