// mavo-sim: runs the whole installer on the sim device, from a script of
// input. Standard output carries the run's events, one a line; screenshots,
// summaries and the tool's own messages go to standard error.
//
// The installer runs in a child process, so that however it ends (a return,
// exit, the immediate end of a run-time error, a crash) this process sees
// its exit code, writes the last frame and prints the "exit" line. The
// child shares one block with it: the last frame and how the tool itself
// stopped the run, if it did. However the tool stops a run (an await or
// the stall, the time limit, a signal), the installer's own clean-up runs
// first, so no half-written temporary is left in the install folder.
#include "installer/run_state.h"
#include "installer/install_log.h"
#include "installer/install_scope.h"
#include "installer/product_load.h"
#include "installer/program_role.h"
#include "installer/setup_driver.h"
#include "installer/uninstall/uninstaller.h"
#include "platform/byte_escape.h"
#include "platform/files.h"
#include "platform/frame_size.h"
#include "platform/media_archive.h"
#include "platform/own_resources.h"
#include "platform/program_file.h"
#include "platform/run_observer.h"
#include "platform/standin/file_security_standin.h"
#include "platform/standin/held_files.h"
#include "platform/standin/rights_standin.h"
#include "platform/standin/sim_device.h"
#include "platform/standin/shell_standin.h"
#include "platform/standin/sim_observer.h"
#include "tools/common/png_writer.h"

#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Exit codes of the tool's own: a bad option or script line, and a run it
// had to stop. Neither is an exit code of the installer.
constexpr int ExitUsage = 64;
constexpr int ExitStopped = 125;
// A run still going after this long (virtual milliseconds) is stopped.
constexpr DWORD RunLimitMs = 600000;

struct Shared {
    int stopped;           // the tool stopped the run (and said why)
    // The installer's whole exit code (a process's status keeps 8 bits of
    // it; 1603 would read as 67), when it ended by itself.
    int codeKnown;
    int code;
    int presents;
    char nextAwait[600];   // the first await not yet true, "" for none
    std::uint16_t frame[FrameWidth * FrameHeight];
};

Shared* Run = nullptr;

// A stop asked for by SIGTERM, SIGINT or SIGHUP: its number. In the parent
// the handler passes the signal on to the run (a second one ends it at
// once); in the run it is seen at the next clock read or pump.
volatile std::sig_atomic_t StopSignal = 0;
volatile pid_t RunPid = 0;
const int StopSignals[] = {SIGTERM, SIGINT, SIGHUP};

void OnStopSignal(int sig) {
    pid_t run = RunPid;
    if (run > 0) kill(run, StopSignal != 0 ? SIGKILL : sig);
    StopSignal = sig;
}

void CatchStopSignals() {
    struct sigaction sa {};
    sa.sa_handler = OnStopSignal;
    sigemptyset(&sa.sa_mask);
    for (int sig : StopSignals) sigaction(sig, &sa, nullptr);
}
std::string ShotDir = "shots";
bool Quiet = false;
std::FILE* Events = nullptr;
// --uninstall: the run is the uninstaller's. --args: the command line of
// the program that runs, the installer's or the uninstaller's.
bool Uninstall = false;
std::string Arguments;

const char* const Usage =
    "usage: mavo-sim [options]\n"
    "Runs the installer on a simulated Windows device, without a display.\n"
    "Standard output: the run's events; standard error: everything else.\n"
    "  --script FILE     input to deliver (see the README for the commands)\n"
    "  --cwd DIR         the folder the installer starts in (its install media)\n"
    "  --drive L=DIR     the folder that drive L: stands for (default C: is SHOTS/drive-C)\n"
    "  --env NAME=VALUE  an environment variable the installer sees (repeatable; none by default)\n"
    "  --shell-folder NAME=PATH  the folder the shell reports for NAME (desktop,\n"
    "                    programs, localappdata), a Windows path; empty: none\n"
    "                    (default: below USERPROFILE, as Windows lays them out);\n"
    "                    the machine's: common-desktop, common-programs,\n"
    "                    common-appdata, programfiles-x86 (default: C:\\Users\\Public\\Desktop,\n"
    "                    C:\\ProgramData\\...\\Programs, C:\\ProgramData, C:\\Program Files (x86))\n"
    "                    the protected: windows, programfiles (default: C:\\Windows,\n"
    "                    C:\\Program Files), profile, documents, appdata (default:\n"
    "                    USERPROFILE, and below it Documents, AppData\\Roaming)\n"
    "  --shots DIR       where screenshots go (default ./shots); the last frame is final.png\n"
    "  --no-mmx          pretend the processor lacks MMX\n"
    "  --stall MS        virtual time to wait for input after the script has ended\n"
    "                    (1 to 600000, default 120000)\n"
    "  --quiet           no screenshot paths or summary on standard error\n"
    "  --uninstall       run the uninstaller (Uninstall.exe of the uninstall folder) instead\n"
    "  --args TEXT       the command line of the installer, or with --uninstall of the\n"
    "                    uninstaller (for example \"/S\")\n"
    "  --as user|admin|system  the account the run has (default user; system is\n"
    "                    LocalSystem, an administrator too)\n"
    "  --elevation declined|failed|ran=CODE  what a request to run elevated gets\n"
    "                    (default declined; ran: the elevated run ended with CODE)\n"
    "  --hold PATH       a Windows path that another program holds open without\n"
    "                    sharing from the start (repeatable)\n"
    "  --writable-by-users PATH  a Windows path whose rights let users write it, as\n"
    "                    WritableByOthers answers (repeatable; by default none)\n";

std::string Q(const std::string& s) { return EscapeBytes(s); }

[[noreturn]] void Fail(const std::string& message) {
    std::fprintf(stderr, "mavo-sim: %s\n%s", message.c_str(), Usage);
    std::exit(ExitUsage);
}

bool GiveDefaultMode(const std::string& file) {
    mode_t mask = umask(0);
    umask(mask);
    return chmod(file.c_str(), 0666 & ~mask) == 0;
}

// Written under a new name in the folder and moved over the shot, so an
// existing link of that name is replaced, never written through.
bool WritePng(const std::string& path, const std::uint16_t* frame) {
    std::string temp = (fs::path(path).parent_path() / ".shot-XXXXXX").string();
    int fd = mkstemp(temp.data());
    if (fd < 0) return false;
    std::FILE* f = fdopen(fd, "wb");
    if (f == nullptr) {
        close(fd);
        unlink(temp.c_str());
        return false;
    }
    std::string error;
    bool written = WriteRgb565Png(f, frame, FrameWidth, FrameHeight, error);
    // As libpng itself reports it when nobody else does.
    if (!written && error != PngNoMemory) std::fprintf(stderr, "libpng error: %s\n", error.c_str());
    written = std::fclose(f) == 0 && written;
    if (written && GiveDefaultMode(temp) && rename(temp.c_str(), path.c_str()) == 0) return true;
    unlink(temp.c_str());
    return false;
}

void Shot(const std::string& name, const std::uint16_t* frame) {
    std::string file = (fs::path(ShotDir) / (name + ".png")).string();
    if (!WritePng(file, frame)) std::fprintf(stderr, "mavo-sim: cannot write %s\n", Q(file).c_str());
    else if (!Quiet) std::fprintf(stderr, "mavo-sim: screenshot %s\n", Q(file).c_str());
}

// ---- the child: the installer's run ----

const char* WindowsAnswer(int id) {
    switch (id) {
    case IDOK: return "Ok";
    case IDYES: return "Yes";
    case IDNO: return "No";
    default: return nullptr;
    }
}

const char* OwnAnswer(int answer) {
    switch (answer) {
    case 1: return "Ok";
    case 2: return "Yes";
    case 4: return "Retry";
    case 8: return "No";
    case 16: return "Cancel";
    default: return nullptr;
    }
}

void Event(const sim::RunEvent& e) {
    std::string line;
    auto answer = [](const char* name, int id) { return name != nullptr ? std::string(name) : std::to_string(id); };
    switch (e.kind) {
    case sim::RunEvent::Page: line = "page " + Q(e.name); break;
    case sim::RunEvent::WindowsBox:
        line = "box \"" + Q(e.name) + "\" \"" + Q(e.text) + "\" -> " + answer(WindowsAnswer(e.answer), e.answer);
        break;
    case sim::RunEvent::BoxAnswered:
        line = "msgbox \"" + Q(e.name) + "\" \"" + Q(e.text) + "\" -> " + answer(OwnAnswer(e.answer), e.answer);
        break;
    case sim::RunEvent::BoxShown: return;
    }
    line += '\n';
    std::fputs(line.c_str(), Events);
    std::fflush(Events);
}

void NoteNextAwait() {
    std::string next = sim::NextAwait();
    std::snprintf(Run->nextAwait, sizeof Run->nextAwait, "%s", next.c_str());
}

[[noreturn]] void Stop(const std::string& why) {
    // The file the installer is writing goes, as on a run-time error.
    if (RunTimeCleanupProc cleanup = RunTimeErrorCleanup) {
        RunTimeErrorCleanup = nullptr;
        cleanup();
    }
    Run->stopped = 1;
    std::fflush(Events);
    std::fprintf(stderr, "mavo-sim: %s\n", why.c_str());
    std::fflush(stderr);
    std::_Exit(ExitStopped);
}

// What a request to elevate got, as --elevation names it.
long long ElevatedCode = 0;
std::string ElevationText(ElevationResult result) {
    switch (result) {
    case ElevationRan: return "ran=" + std::to_string(ElevatedCode);
    case ElevationFailed: return "failed";
    case ElevationDeclined: break;
    }
    return "declined";
}

[[noreturn]] void RunChild(DWORD stall) {
    // Only the events reach standard output; anything else the installer
    // might print goes to standard error.
    int eventsFd = dup(STDOUT_FILENO);
    Events = eventsFd >= 0 ? fdopen(eventsFd, "w") : nullptr;
    if (Events == nullptr || dup2(STDERR_FILENO, STDOUT_FILENO) < 0) Stop("cannot set up standard output");

    sim::SetEventHandler(Event);
    sim::SetShotHandler([](const std::string& name) { Shot(name, sim::LastFrame().data()); });
    sim::SetPresentHandler([] {
        std::memcpy(Run->frame, sim::LastFrame().data(), sizeof Run->frame);
        ++Run->presents;
    });
    sim::SetStallHandler(stall, [stall] {
        Stop("the script has ended, but the installer still waits for input after " + std::to_string(stall) +
             " ms");
    });
    sim::SetAwaitHandler([](const std::string& what, bool cameTrue) {
        if (!cameTrue) Stop(what + ": not true within 60 s; " + sim::OnScreen());
        NoteNextAwait();
    });
    sim::SetTimeLimit(RunLimitMs, [] { Stop("the run is still going after 10 minutes of virtual time"); });
    sim::SetTickHandler([] {
        if (int sig = StopSignal) Stop("stopped by signal " + std::to_string(sig) + " (" + strsignal(sig) + ")");
    });
    StandInSetElevationObserver([](const std::string& arguments, ElevationResult result) {
        std::fprintf(stderr, "mavo-sim: elevation asked: %s -> %s\n", Q(arguments).c_str(),
                     ElevationText(result).c_str());
        std::fflush(stderr);
    });
    WatchRunOnSim();
    Observer.exiting = [](int c) {
        Run->code = c;
        Run->codeKnown = 1;
    };
    NoteNextAwait();
    int code = 0;
    if (Uninstall) {
        // The uninstall folder is named by the product: the one of the
        // media's Setup.exe where --cwd names media, else the built-in one.
        // Then the program is that folder's Uninstall.exe, in its own role.
        LoadProduct();
        // The user's uninstaller, or the machine's where /ALLUSERS says so
        // or only the machine has one, as the list of installed apps would
        // start it from its own folder.
        std::string upper;
        for (char ch : Arguments) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        std::string program = UninstallFolder() + "\\Uninstall.exe";
        SetInstallScope(ScopeMachine);
        std::string machine = UninstallFolder() + "\\Uninstall.exe";
        SetInstallScope(ScopeUser);
        FileNamesUtf8 = true;
        if (upper.find("/ALLUSERS") != std::string::npos || (!FileExists(program) && FileExists(machine)))
            program = machine;
        SetStandInProgram(program, Arguments);
        code = RunProgram();
    } else {
        SetStandInProgram("Setup.exe", Arguments);
        code = RunSetup();
    }
    Run->code = code;
    Run->codeKnown = 1;
    std::fflush(Events);
    std::exit(code);
}

// ---- options ----

bool IsFolder(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool Exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

std::string MakeFolder(const std::string& option, const std::string& dir) {
    if (Exists(dir) && !IsFolder(dir)) Fail(option + " " + Q(dir) + ": not a folder");
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec || !IsFolder(dir)) Fail(option + " " + Q(dir) + ": cannot make the folder: " + ec.message());
    return fs::absolute(dir).string();
}

std::string ReadScript(const std::string& file) {
    if (!Exists(file)) Fail("cannot read the script " + Q(file) + ": " + std::strerror(errno));
    if (IsFolder(file)) Fail("--script " + Q(file) + ": a folder, not a script");
    std::ifstream in(file, std::ios::binary);
    if (!in) Fail("cannot read the script " + Q(file) + ": " + std::strerror(errno));
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) Fail("cannot read the script " + Q(file));
    return text;
}

// Whether the current folder holds the installer's list of files, its
// name in any case, as the installer finds it, or a Setup.exe with its
// media inside.
bool HasInstallList() {
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator(".", ec)) {
        std::string name = e.path().filename().string();
        if (name.size() != 9) continue;
        bool same = true;
        for (std::size_t i = 0; i < name.size(); ++i)
            same = same && std::tolower(static_cast<unsigned char>(name[i])) == "setup.inf"[i];
        if (same && !e.is_directory(ec)) return true;
    }
    // A Setup.exe that carries its media inside it is media too.
    std::string record;
    return ReadOwnResource(MediaRecordResource, record);
}

// A whole number of milliseconds, 1 to 600000.
bool StallValue(const std::string& v, long& out) {
    if (v.empty() || v.size() > 6) return false;
    long n = 0;
    for (char c : v) {
        if (c < '0' || c > '9') return false;
        n = n * 10 + (c - '0');
    }
    if (n < 1 || n > static_cast<long>(RunLimitMs)) return false;
    out = n;
    return true;
}

// "declined", "failed" or "ran=CODE", CODE an exit code of Windows (a
// DWORD: 0 to 4294967295, which the program sees as an int).
bool ElevationValue(const std::string& v, ElevationResult& result, long long& code) {
    code = 0;
    if (v == "declined") result = ElevationDeclined;
    else if (v == "failed") result = ElevationFailed;
    else if (v.rfind("ran=", 0) == 0 && v.size() > 4 && v.size() <= 14) {
        long long n = 0;
        for (std::size_t i = 4; i < v.size(); ++i) {
            if (v[i] < '0' || v[i] > '9') return false;
            n = n * 10 + (v[i] - '0');
        }
        if (n > 4294967295LL) return false;
        result = ElevationRan;
        code = n;
    } else return false;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::string scriptFile, cwd;
    std::vector<std::pair<char, std::string>> drives;
    std::vector<std::pair<std::string, std::string>> env;
    std::vector<std::pair<ShellFolder, std::string>> shellFolders;
    bool noMmx = false;
    long stall = 120000;
    StandInAccount account = StandInUser;
    ElevationResult elevation = ElevationDeclined;
    std::vector<std::string> held;
    std::vector<std::string> writableByUsers;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) Fail(a + " needs a value");
            return argv[++i];
        };
        if (a == "--help" || a == "-h") {
            std::fputs(Usage, stdout);
            return 0;
        } else if (a == "--script") {
            scriptFile = value();
        } else if (a == "--cwd") {
            cwd = value();
        } else if (a == "--shots") {
            ShotDir = value();
        } else if (a == "--drive") {
            std::string d = value();
            if (d.size() < 3 || d[1] != '=' || !std::isalpha(static_cast<unsigned char>(d[0])))
                Fail("--drive takes L=DIR, for example C=/tmp/c (not " + Q(d) + ")");
            drives.push_back({d[0], d.substr(2)});
        } else if (a == "--env") {
            std::string e = value();
            std::size_t eq = e.find('=');
            if (eq == std::string::npos || eq == 0) Fail("--env takes NAME=VALUE (not " + Q(e) + ")");
            env.push_back({e.substr(0, eq), e.substr(eq + 1)});
        } else if (a == "--shell-folder") {
            std::string e = value();
            std::size_t eq = e.find('=');
            ShellFolder which{};
            if (eq == std::string::npos || !StandInShellFolderByName(e.substr(0, eq), which))
                Fail("--shell-folder takes NAME=PATH, NAME one of " + StandInShellFolderNames() + " (not " + Q(e) + ")");
            shellFolders.push_back({which, e.substr(eq + 1)});
        } else if (a == "--no-mmx") {
            noMmx = true;
        } else if (a == "--stall") {
            std::string v = value();
            if (!StallValue(v, stall))
                Fail("--stall takes a whole number of milliseconds from 1 to 600000 (not " + Q(v) + ")");
        } else if (a == "--quiet") {
            Quiet = true;
        } else if (a == "--uninstall") {
            Uninstall = true;
        } else if (a == "--args") {
            Arguments = value();
        } else if (a == "--as") {
            std::string v = value();
            if (v == "user") account = StandInUser;
            else if (v == "admin") account = StandInAdministrator;
            else if (v == "system") account = StandInLocalSystem;
            else Fail("--as takes user, admin or system (not " + Q(v) + ")");
        } else if (a == "--elevation") {
            std::string v = value();
            if (!ElevationValue(v, elevation, ElevatedCode))
                Fail("--elevation takes declined, failed or ran=CODE, CODE a whole number from 0 to 4294967295 (not " +
                     Q(v) + ")");
        } else if (a == "--hold") {
            std::string v = value();
            if (v.find_first_not_of(" \t") == std::string::npos)
                Fail("--hold takes a file's Windows path (not " + std::string(v.empty() ? "an empty one" : "a blank one") + ")");
            held.push_back(v);
        } else if (a == "--writable-by-users") {
            std::string v = value();
            if (v.find_first_not_of(" \t") == std::string::npos)
                Fail("--writable-by-users takes a Windows path (not " +
                     std::string(v.empty() ? "an empty one" : "a blank one") + ")");
            writableByUsers.push_back(v);
        } else {
            Fail("unknown argument '" + Q(a) + "'");
        }
    }

    ShotDir = MakeFolder("--shots", ShotDir);
    sim::Reset();
    sim::SetPageNames(Uninstall ? UninstallPageNames() : SetupPageNames());
    ResetForRun();
    bool haveC = false;
    for (auto& [letter, dir] : drives) {
        std::string abs = MakeFolder(std::string("--drive ") + letter + "=", dir);
        StandInSetDriveFolder(letter, abs.c_str());
        if (std::toupper(static_cast<unsigned char>(letter)) == 'C') haveC = true;
    }
    if (!haveC) {
        std::string c = MakeFolder("the folder of drive C:", (fs::path(ShotDir) / "drive-C").string());
        StandInSetDriveFolder('C', c.c_str());
    }
    for (auto& [name, v] : env) sim::SetEnvironment(name, v);
    for (auto& [which, path] : shellFolders) StandInSetShellFolder(which, path.c_str());
    StandInSetAccount(account);
    StandInSetElevation(elevation, static_cast<int>(static_cast<std::uint32_t>(ElevatedCode)));
    for (const std::string& path : held) StandInHoldFile(path);
    for (const std::string& path : writableByUsers) StandInSetWritableByOthers(path, true);
    if (noMmx) sim::SetCpu(true, false);
    {
        // No script is an empty one: the installer gets no input.
        std::string text = scriptFile.empty() ? std::string() : ReadScript(scriptFile);
        std::string error;
        if (!sim::LoadScript(text, error)) Fail(Q(scriptFile) + ": " + error);
    }
    if (!cwd.empty()) {
        if (!IsFolder(cwd)) Fail("--cwd " + Q(cwd) + ": not a folder");
        if (chdir(cwd.c_str()) != 0) Fail("cannot change to the folder " + Q(cwd) + ": " + std::strerror(errno));
    }
    if (!Uninstall && !HasInstallList())
        std::fprintf(stderr, "mavo-sim: warning: %s has no setup.inf: not install media\n",
                     Q(cwd.empty() ? std::string(".") : cwd).c_str());

    void* block = mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED) {
        std::fprintf(stderr, "mavo-sim: no memory for the run: %s\n", std::strerror(errno));
        return ExitStopped;
    }
    Run = static_cast<Shared*>(block);
    std::fflush(stdout);
    std::fflush(stderr);
    CatchStopSignals();
    pid_t parent = getpid();
    pid_t child = fork();
    if (child < 0) {
        std::fprintf(stderr, "mavo-sim: cannot start the run: %s\n", std::strerror(errno));
        return ExitStopped;
    }
    if (child == 0) {
        // The run ends with the tool, however the tool ends.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) _exit(ExitStopped);
        RunChild(static_cast<DWORD>(stall));
    }
    RunPid = child;
    // A signal that came before the run's number was known.
    if (int sig = StopSignal) kill(child, sig);

    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            std::fprintf(stderr, "mavo-sim: lost the run: %s\n", std::strerror(errno));
            return ExitStopped;
        }
    }
    RunPid = 0;
    for (int sig : StopSignals) std::signal(sig, SIG_DFL);
    Shot("final", Run->frame);
    if (!Quiet) std::fprintf(stderr, "mavo-sim: %d frames presented; screenshots in %s\n", Run->presents,
                             Q(ShotDir).c_str());
    if (Run->stopped) return ExitStopped;
    if (WIFSIGNALED(status) && StopSignal != 0 && WTERMSIG(status) == SIGKILL) {
        std::fprintf(stderr, "mavo-sim: the run was ended at once by a second signal\n");
        return ExitStopped;
    }
    if (WIFSIGNALED(status)) {
        int sig = WTERMSIG(status);
        std::fprintf(stderr, "mavo-sim: the installer crashed: signal %d (%s)\n", sig, strsignal(sig));
        return ExitStopped;
    }
    int code = WIFEXITED(status) ? WEXITSTATUS(status) : ExitStopped;
    if (Run->codeKnown && (Run->code & 0xFF) == code) code = Run->code;
    std::printf("exit %d\n", code);
    std::fflush(stdout);
    if (Run->nextAwait[0] != 0) {
        std::fprintf(stderr, "mavo-sim: %s: the installer ended before it came true\n", Run->nextAwait);
        return ExitStopped;
    }
    return code;
}
