// How long the tool lets a run wait, and how it stops one: the awaits and
// the stall count only the time the installer waits for input, never the
// time it spends writing a payload file; a signal stops mavo-sim with the
// run's own clean-up, so no temporary and no cut file stay behind.
#include "tests/whole_run/run_fixture.h"

#include "platform/standin/sim_observer.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const std::string Sim = MAVO_SIM_EXE;

// Bytes that pack to about their own size, so their copy polls for Cancel
// once a packed buffer and takes virtual time in proportion to its size.
std::string Noise(std::size_t size, std::uint32_t seed) {
    std::string s(size, '\0');
    std::uint64_t x = seed * 0x9E3779B97F4A7C15ull + 1;
    for (char& c : s) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        c = static_cast<char>(x >> 24);
    }
    return s;
}

const std::string FirstPages =
    "await page GraphicsCheckPage\nkey Enter\nawait page WelcomePage\nkey Enter\n"
    "await page LicencePage\nkey Enter\nawait page UserDetailsPage\nkey Esc\n"
    "await box  Create a shortcut\nkey Enter\n";
// The example script of docs/mavo-sim.md, every default accepted.
const std::string Defaults = FirstPages + "await box Installation successful\nkey Enter\n";

class MavoSimStops : public WholeRun {};

TEST_F(MavoSimStops, AwaitsAndTheStallCountOnlyTheWaitForInput) {
    // The copy of this payload polls for far longer than the limit; with
    // the rule the only waits are the pages' and the boxes', well under it.
    constexpr DWORD Limit = 1000;
    const std::string big = Noise(8 << 20, 7);
    Payload("big.biZ", "big.bin", big);
    List({"big.biZ"});
    struct Case {
        const char* name;
        bool atWork;               // the rule mavo-sim uses: a pending file is work
        const std::string script;  // defaults, or one that ends before the copy
        int exit;
        const char* stderrRegex;
    };
    const Case cases[] = {
        {"await, the copy is work", true, Defaults, 0, ""},
        {"await, every pump counts", false, Defaults, 3,
         "failed: script line 11: await box Installation successful; the installer is on page CopyFilesPage\n"},
        {"stall, the copy is work", true, FirstPages, 4, "stall: the file is in place"},
        {"stall, every pump counts", false, FirstPages, 4, "stall: no file yet"},
    };
    static std::string Installed;
    Installed = C("mavo/big.bin").string();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(driveC / "mavo");
        EXPECT_EXIT(
            {
                setuprun::ResetEngineState();
                StandInSetDriveFolder('C', driveC.string().c_str());
                sim::SetEnvironment("USERPROFILE", "C:\\Users\\An");
                WatchRunOnSim();
                if (!c.atWork) sim::SetAtWork(nullptr);
                sim::SetAwaitLimit(Limit);
                sim::SetAwaitHandler([](const std::string& what, bool cameTrue) {
                    if (cameTrue) return;
                    std::fprintf(stderr, "failed: %s; %s\n", what.c_str(), sim::OnScreen().c_str());
                    std::_Exit(3);
                });
                sim::SetStallHandler(Limit, [] {
                    std::error_code ec;
                    bool whole = fs::file_size(Installed, ec) == 8u << 20 && !ec;
                    std::fprintf(stderr, "stall: %s\n", whole ? "the file is in place" : "no file yet");
                    std::_Exit(4);
                });
                sim::SetTimeLimit(600000, [] { std::_Exit(5); });
                std::string error;
                if (!sim::LoadScript(c.script, error)) std::_Exit(6);
                fs::current_path(mediaDir);
                std::_Exit(RunSetup() == 0 ? 0 : 7);
            },
            ::testing::ExitedWithCode(c.exit), c.stderrRegex);
        // A run stopped during the copy has no file under its name yet.
        if (c.atWork) EXPECT_TRUE(ReadC("mavo/big.bin") == big);
        else EXPECT_FALSE(fs::exists(C("mavo/big.bin")));
    }
}

// Temporaries the installer left in a folder.
std::vector<std::string> Temporaries(const fs::path& dir) {
    std::vector<std::string> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec))
        if (IsTemporaryName(e.path().filename().string())) out.push_back(e.path().filename().string());
    return out;
}

TEST_F(MavoSimStops, ASignalEndsTheRunAndTheFileBeingWrittenGoes) {
    // Big enough that its copy is still going when the signal comes.
    Payload("big.biZ", "big.bin", Noise(32 << 20, 11));
    List({"big.biZ"});
    media::Write(fs::path(root) / "run.script", Defaults);
    struct Case {
        int sig;
        bool group;  // to the tool's whole process group, as a terminal's Ctrl-C is sent
    };
    const Case cases[] = {{SIGTERM, false}, {SIGINT, false}, {SIGINT, true}, {SIGHUP, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(strsignal(c.sig)) + (c.group ? " to the group" : ""));
        fs::remove_all(driveC / "mavo");
        const std::string errFile = root + "/stderr.txt";
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            setpgid(0, 0);
            // As a shell's foreground command: a runner started in the
            // background hands on SIGINT ignored.
            for (int sig : {SIGINT, SIGQUIT, SIGTERM, SIGHUP}) signal(sig, SIG_DFL);
            int out = open("/dev/null", O_WRONLY);
            int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(out, STDOUT_FILENO);
            dup2(err, STDERR_FILENO);
            std::string cwd = mediaDir.string(), drive = "C=" + driveC.string(), shots = root + "/shots",
                        script = root + "/run.script";
            execl(Sim.c_str(), Sim.c_str(), "--cwd", cwd.c_str(), "--drive", drive.c_str(), "--shots",
                  shots.c_str(), "--script", script.c_str(), "--env", "USERPROFILE=C:\\Users\\An", "--quiet",
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        setpgid(pid, pid);
        // Once the temporary is there, the copy is under way.
        bool copying = false;
        for (int i = 0; i < 6000 && !copying; ++i) {
            copying = !Temporaries(driveC / "mavo").empty();
            if (!copying) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_TRUE(copying);
        kill(c.group ? -pid : pid, c.sig);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 125);
        EXPECT_NE(media::Read(errFile).find("mavo-sim: stopped by signal " + std::to_string(c.sig)),
                  std::string::npos)
            << media::Read(errFile);
        EXPECT_EQ(Temporaries(driveC / "mavo"), std::vector<std::string>{});
        EXPECT_FALSE(fs::exists(C("mavo/big.bin")));
        // What the installer had finished before stays.
        EXPECT_EQ(ReadC("mavo/userinfo.inp"), UserInfoDefault);
    }
}

}  // namespace
