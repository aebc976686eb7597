// The whole installer on the sim device, driven by random clicks, keys and
// waits. A run must end (once the input has run out, Enter is pressed
// until it does) and never crash; at its end no memory is held, and
// nothing has been written outside the destination folder, the details
// file's place and the desktop folder.
#include "tests/support/install_media.h"
#include "tests/support/setup_run.h"

#include "installer/exit_codes.h"
#include "installer/installer_state.h"
#include "platform/engine.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

namespace {

namespace fs = std::filesystem;

fs::path Root;
fs::path Media;
fs::path Drives;
std::set<std::string> MediaFiles;
int Stalls = 0;

// Keys the fuzzer presses. The folder field takes no "/", "." or ":"
// here: on Linux a typed "../" would leave the scratch folders, which
// Windows keeps inside its drive.
const char* const Keys[] = {"Enter", "Esc", "Tab", "Up", "Down", "Left", "Right", "Home", "End", "Delete",
                            "Back", "Space", "a", "d", "e", "n", "o", "s", "w", "x", "N", "A", "7", "F1"};
constexpr int KeyCount = sizeof(Keys) / sizeof(Keys[0]);

void Setup() {
    const char* dir = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    Root = fs::path(dir) / ("mavo-fuzz-run-" + std::to_string(getpid()));
    fs::remove_all(Root);
    Media = Root / "media";
    Drives = Root / "drives";
    fs::create_directories(Media);
    media::WriteInstallerFiles(Media);
    media::Write(Media / "main.exZ", media::Packed("main.exe", media::SampleText(6000, 1)));
    media::Write(Media / "data.daZ", media::Packed("data.dat", media::SampleText(2000, 2)));
    media::Write(Media / "setup.inf", media::InstallList({"main.exZ", "gone.exZ"}));
    for (const auto& e : fs::recursive_directory_iterator(Media)) MediaFiles.insert(e.path().string());
    std::atexit([] { fs::remove_all(Root); });
}

// Every drive letter has a folder of its own, so a typed drive lands in
// the scratch folders too.
void FreshDrives() {
    fs::remove_all(Drives);
    for (char d = 'A'; d <= 'Z'; ++d) fs::create_directories(Drives / std::string(1, d));
    fs::create_directories(Drives / "C" / "Users" / "An" / "desktop");
    for (const auto& e : fs::directory_iterator(Media))
        if (!MediaFiles.count(e.path().string())) fs::remove_all(e.path());
}

std::string Script(const std::uint8_t* data, std::size_t size) {
    std::string s;
    std::size_t i = 0;
    auto next = [&]() -> unsigned { return i < size ? data[i++] : 0; };
    // Two minutes of waiting at most, so that every run stays short.
    unsigned waited = 0;
    while (i < size && s.size() < 20000 && waited < 120000) {
        unsigned op = next() % 8;
        unsigned x = next() * 800 / 256, y = next() * 600 / 256;
        std::string at = std::to_string(x) + " " + std::to_string(y);
        switch (op) {
        case 0: {
            unsigned ms = next() * 20;
            waited += ms;
            s += "wait " + std::to_string(ms) + "\n";
            break;
        }
        case 1: s += "move " + at + "\n"; break;
        case 2: s += "move " + at + "\nwait 20\ndown " + at + "\nwait " + std::to_string(10 + next()) + "\nup " + at + "\n"; break;
        case 3: s += "down " + at + "\n"; break;
        case 4: s += "up " + at + "\n"; break;
        case 5:
        case 6: {
            const char* k = Keys[next() % KeyCount];
            s += std::string("keydown ") + k + "\nwait " + std::to_string(10 + next() % 64) + "\nkeyup " + k + "\nwait 20\n";
            break;
        }
        case 7: s += next() % 4 == 0 ? "rclick " + at + "\n" : (next() % 2 ? "minimise\nwait 30\nrestore\n" : "wait 5\n"); break;
        }
    }
    return s;
}

// Where DestDir lands on the host, as the stand-in maps it.
fs::path HostOf(const std::string& windowsPath) {
    std::string p = windowsPath;
    for (char& c : p)
        if (c == '\\') c = '/';
    auto below = [](const fs::path& folder, std::string rest) {
        while (!rest.empty() && rest[0] == '/') rest.erase(0, 1);
        return (folder / rest).lexically_normal();
    };
    if (p.size() >= 2 && p[1] == ':')
        return below(Drives / std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(p[0])))), p.substr(2));
    if (!p.empty() && p[0] == '/') return below(Drives / "C", p);
    return below(Media, p);
}

bool Within(const fs::path& p, const fs::path& folder) {
    std::string a = p.lexically_normal().string(), b = folder.lexically_normal().string();
    if (!b.empty() && b.back() == '/') b.pop_back();
    return a == b || a.rfind(b + "/", 0) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (Root.empty()) Setup();
    FreshDrives();
    setuprun::Options o;
    o.media = Media;
    o.driveC = Drives / "C";
    o.env = {{"USERPROFILE", "C:\\Users\\An"}};
    o.pageScripts["GraphicsCheckPage"] = Script(data, size);
    o.boxesTakeScripts = false;
    o.stallMs = 1500;
    o.echoEvents = std::getenv("MAVO_FUZZ_EVENTS") != nullptr;  // to read what a saved input does
    Stalls = 0;
    o.onStall = [] {
        if (++Stalls > 2000) {
            std::fprintf(stderr, "whole_run: the installer does not come to an end (folder \"%s\")\n", DestDir.c_str());
            std::abort();
        }
        const std::string enter = "keydown Enter\nwait 60\nkeyup Enter\nwait 40\n";
        const std::string cancel = "move 337 271\nwait 20\ndown 337 271\nwait 40\nup 337 271\nwait 40\n";
        std::string script = "restore\nup 1 1\nwait 40\n" + enter;
        // A folder that is not a full path keeps the details page up
        // whatever Enter does (each time with a box), and the keys here
        // cannot type one: now and then its Cancel, which ends the run,
        // before and after Enter, so that the page gets it whether or not
        // the box was up.
        if (Stalls % 50 == 0) script = "restore\nup 1 1\nwait 40\n" + cancel + enter + cancel;
        std::string error;
        sim::LoadScript(script, error);
    };
    for (char d = 'A'; d <= 'Z'; ++d) StandInSetDriveFolder(d, (Drives / std::string(1, d)).string().c_str());
    setuprun::Result r = setuprun::Run(o);
    // Run() set C: again; the other letters stay as set here.
    // Installed, cancelled (Cancel, the time-out) or failed: the table's
    // codes of a run by keys and clicks.
    if (r.exitCode != ExitDone && r.exitCode != ExitCancelled && r.exitCode != ExitFailed) std::abort();
    if (TrackedBytes != 0) {
        std::fprintf(stderr, "whole_run: %d bytes still held at the end\n", TrackedBytes);
        std::abort();
    }

    // What the run wrote: only below the destination, the details file
    // beside it (an empty folder puts it at the drive's root), the desktop.
    fs::path dest = HostOf(DestDir + "\\");
    fs::path details = HostOf(DestDir + "\\userinfo.inp");
    fs::path desktop = Drives / "C" / "Users" / "An" / "desktop";
    for (const fs::path& top : {Drives, Media}) {
        for (const auto& e : fs::recursive_directory_iterator(top)) {
            if (!e.is_regular_file()) continue;
            fs::path p = e.path();
            if (MediaFiles.count(p.string())) continue;
            if (Within(p, dest) || p == details || Within(p, desktop)) continue;
            std::fprintf(stderr, "whole_run: %s written outside %s (DestDir '%s')\n", p.c_str(), dest.c_str(),
                         DestDir.c_str());
            std::abort();
        }
    }
    return 0;
}
