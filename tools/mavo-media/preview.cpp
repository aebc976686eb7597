// mavo-media preview: what a publisher sees before shipping. Throwaway
// media of the product (this program, run again), installed in mavo-sim
// (another program: mavo-media links no simulator) by scripts that walk
// every page and box, each shot kept as a PNG.
#include "codec/packed_file.h"
#include "installer/slide_show.h"
#include "tools/mavo-media/media_tool.h"
#include "tools/mavo-media/product_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#ifndef MAVO_DEFAULT_ASSETS
// Must be defined as a string literal: PreviewMain starts its assets path from it, and --assets
// replaces it.
#define MAVO_DEFAULT_ASSETS ""
#endif
#ifndef MAVO_DEFAULT_SETUP
// Must be a string literal: PreviewUsage pastes it between its own literals when it is compiled.
#define MAVO_DEFAULT_SETUP ""
#endif
#ifndef MAVO_DEFAULT_SIM
// Used twice: pasted into PreviewUsage, so it must be a literal too, and tried by FindSim before
// the PATH.
#define MAVO_DEFAULT_SIM ""
#endif

using namespace mm;

namespace {

const char* const PreviewUsage =
    "usage: mavo-media preview --product FILE [--assets DIR] [--setup FILE] [--sim FILE] --out DIR\n"
    "Writes into DIR a PNG of every page and box of the product's installer:\n"
    "throwaway media with the product, installed in mavo-sim with scripted\n"
    "answers (a whole run, a cancel, a folder that cannot be made, a missing\n"
    "file, a damaged checksum list). DIR is made if missing; only the PNGs named below are written.\n"
    "  --setup FILE  the Setup.exe the product goes into (default: " MAVO_DEFAULT_SETUP ")\n"
    "  --sim FILE    mavo-sim (default: " MAVO_DEFAULT_SIM ", else the PATH's)\n";

using Script = std::vector<std::string>;

// Each step waits for its page or box, as assets/make_screenshots.py does.
Script Page(const std::string& name, const std::string& shot, int x = 700, int y = 580) {
    // The pointer is parked at x, y before the shot, so it lies in a known place in the picture.
    // Waits are in milliseconds.
    Script s = {"await page " + name, "move " + std::to_string(x) + " " + std::to_string(y), "wait 200"};
    // An empty shot drops only the picture; the waits and the pointer move stay, so a run without
    // shots keeps the same pace.
    if (!shot.empty()) s.push_back("shot " + shot);
    return s;
}

// The title goes into the script as it is given, leading space included (" Create a shortcut"), so
// it must be the box's title to the letter.
Script Box(const std::string& title, const std::string& shot) {
    Script s = {"await box " + title, "wait 100"};
    if (!shot.empty()) s.push_back("shot " + shot);
    return s;
}

// more must be another script than to: inserting a vector's own range into itself is undefined.
void Add(Script& to, const Script& more) { to.insert(to.end(), more.begin(), more.end()); }

// The way into the installer that all five runs share. It stops on UserDetailsPage without a shot,
// because the runs go on differently from there. Only the whole run asks for shots; the others
// would give the same pages under the same names.
Script ToDetails(bool shots) {
    Script s = Page("GraphicsCheckPage", shots ? "graphics-check" : "");
    s.push_back("key Enter");
    Add(s, Page("WelcomePage", shots ? "welcome" : "", 420, 200));
    s.push_back("key Enter");
    Add(s, Page("LicencePage", shots ? "licence" : "", 600, 560));
    s.push_back("key Enter");
    Add(s, Page("UserDetailsPage", ""));
    return s;
}

// The slide show's pictures are awaited as each comes on the screen, so a
// copy of any speed shoots them all; the end box comes over the last.
Script WholeRun(const std::vector<int>& slidesShown) {
    Script s = ToDetails(true);
    s.push_back("shot user-details");
    s.insert(s.end(), {"key Enter", "key Enter", "key Enter"});
    Add(s, Box(" Create a shortcut", "shortcut-question"));
    s.push_back("key Enter");
    for (int n : slidesShown) s.insert(s.end(), {"await slide " + std::to_string(n), "shot copy-files-" + std::to_string(n)});
    Add(s, Box("Installation successful", "installation-successful"));
    s.push_back("key Enter");
    return s;
}

// No user folder: the shortcut cannot be made; then Cancel, pressed as the
// copy starts and held until the copy has stopped in a file: however fast
// the copy, a refill of its first files sees it.
Script CancelRun() {
    Script s = ToDetails(false);
    s.insert(s.end(), {"key Enter", "key Enter", "key Enter"});
    Add(s, Box(" Create a shortcut", ""));
    s.push_back("key Enter");
    Add(s, Box("Error", "shortcut-not-made"));
    s.insert(s.end(), {"key Enter", "await page CopyFilesPage", "down 560 532", "await box Setup error", "up 560 532",
                       "wait 100", "shot cancelled"});
    s.push_back("key Enter");
    return s;
}

// A folder that cannot be made: a file of that name is in the way.
Script FolderRun(std::size_t folderBytes) {
    // folderBytes is the length of the product's default folder, which the field holds when the
    // page opens.
    Script s = ToDetails(false);
    s.insert(s.end(), {"key Tab", "key Tab", "key End"});
    // One Back for each byte empties the field from its end. Bytes and letters agree because the
    // product check lets only printable ASCII through as defaults.folder: C:\hoctoan is 10 bytes,
    // so 10 Backs.
    for (std::size_t i = 0; i < folderBytes; ++i) s.push_back("key Back");
    s.insert(s.end(), {"type C:/block", "wait 200", "shot folder-typed", "key Enter"});
    Add(s, Box("Error", "folder-not-made"));
    s.push_back("key Enter");
    return s;
}

// A packed file of the list is missing: a box when the list is counted,
// two when its turn comes; the media carry a checksum list, so the end is
// the incomplete one.
Script MissingRun() {
    Script s = ToDetails(false);
    s.insert(s.end(), {"key Enter", "key Enter", "key Enter"});
    Add(s, Box(" Create a shortcut", ""));
    // Esc, not Enter: the question is left without asking for a shortcut, so no Error box as in
    // CancelRun comes before the missing file's box.
    s.push_back("key Esc");
    Add(s, Box("file not found", "file-not-found"));
    s.push_back("key Enter");
    Add(s, Box("in", "file-not-found-in"));
    s.push_back("key Enter");
    // The same title as the first box, so the shot needs a name of its own to keep the two
    // pictures apart.
    Add(s, Box("file not found", "file-not-found-copy"));
    s.push_back("key Enter");
    Add(s, Box("Installation incomplete", "installation-incomplete"));
    s.push_back("key Enter");
    return s;
}

// A checksum list that does not read: its box, then the incomplete end,
// nothing installed.
Script DamagedListRun() {
    Script s = ToDetails(false);
    s.insert(s.end(), {"key Enter", "key Enter", "key Enter"});
    Add(s, Box(" Create a shortcut", ""));
    s.push_back("key Esc");
    Add(s, Box("in", "file-damaged-list"));
    s.push_back("key Enter");
    // Named apart from MissingRun's installation-incomplete: KeepShots puts the runs into one
    // folder, where the later of two equal names would replace the earlier.
    Add(s, Box("Installation incomplete", "installation-incomplete-list"));
    s.push_back("key Enter");
    return s;
}


// Empty until PreviewMain has made the folder; PreviewFail and CheckPreviewStop remove it only
// when it is set.
std::string Work;  // the throwaway folder

// The way to fail once Work exists: Die does not return, so the folder has to go first. Callers
// build the message, errno's text included, before RemoveTree can change errno.
[[noreturn]] void PreviewFail(const std::string& message) {
    if (!Work.empty()) RemoveTree(Work);
    Die(message);
}

// The signal only sets a flag, so the run must ask for it. It is asked after each program that was
// run, and Work is removed before the process ends as the signal would have ended it.
void CheckPreviewStop() {
    if (Interrupted == 0) return;
    if (!Work.empty()) RemoveTree(Work);
    EndByInterrupt();
}

// Makes new files only: O_EXCL refuses a path that exists, so a caller that wants to replace a
// file must remove it first. A short write counts as a failure.
void WriteFile(const std::string& path, const std::string& bytes) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    bool ok = fd >= 0 && ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    // close stands before ok in the condition, so an opened file is closed even when its write
    // failed, and an error that only close reports is seen.
    ok = fd >= 0 && ::close(fd) == 0 && ok;
    if (!ok) PreviewFail("cannot write " + path + ": " + std::strerror(errno));
}

// A folder that is already there is accepted, as --out may be. Only the last part of the path is
// made, so parents must be made first.
void MakeFolder(const std::string& path) {
    if (::mkdir(path.c_str(), 0777) != 0 && errno != EEXIST) PreviewFail(path + ": " + std::strerror(errno));
}

// A copy of the media, less one file or with one byte of a file changed.
void CopyMedia(const std::string& from, const std::string& to, const std::string& without, const std::string& flipIn) {
    MakeFolder(to);
    for (const std::string& f : ListFolder(from)) {
        std::string bytes;
        // Only plain files at the top are copied. That is enough here, because MakePayload puts no
        // folders into the payload.
        if (f == without || !IsFile(from + "/" + f)) continue;
        if (!ReadAll(from + "/" + f, bytes)) PreviewFail("cannot read " + from + "/" + f);
        // Flips the lowest bit of byte 20 (0x41 becomes 0x40), so the length stays the same. A
        // file of 20 bytes or fewer is copied unchanged.
        if (f == flipIn && bytes.size() > 20) bytes[20] = static_cast<char>(bytes[20] ^ 1);
        WriteFile(to + "/" + f, bytes);
    }
}

// The payload: the shortcut's program and icon where they are plain names,
// and eight files of equal size, so that the slide show steps through its
// pictures (at most four) and the copy ends over the last, as an install
// of many files does.
void MakePayload(const std::string& dir, const ProductInfo& p) {
    MakeFolder(dir);
    // The program and the icon may be the same name; without the IsFile test the second WriteFile
    // would fail on the existing file. Names with a folder are left out, since WriteFile makes no
    // folders.
    for (const std::string& name : {p.shortcutProgram, p.shortcutIcon})
        if (name.find('\\') == std::string::npos && !IsFile(dir + "/" + name)) WriteFile(dir + "/" + name, "preview\r\n");
    // Each file is filled with one letter, "b" for preview1 up to "i" for preview8. PreviewMain
    // leaves out the packed preview3 by name for the missing run, so a rename here must be made
    // there too.
    for (int i = 1; i <= 8; ++i) WriteFile(dir + "/preview" + std::to_string(i) + ".dat", std::string(4096, static_cast<char>('a' + i)));
}

void RunSim(const std::string& sim, const std::string& name, const Script& script, const std::string& media,
            const std::string& drive, const std::vector<std::string>& env) {
    std::string text;
    for (const std::string& line : script) text += line + "\n";
    std::string scriptFile = Work + "/" + name + ".script";
    WriteFile(scriptFile, text);
    std::vector<std::string> argv = {sim, "--cwd", media, "--shots", Work + "/shots-" + name, "--drive", "C=" + drive,
                                     "--script", scriptFile, "--quiet"};
    for (const std::string& e : env) argv.insert(argv.end(), {"--env", e});
    std::string output;
    int code = RunProgram(argv, false, &output);
    CheckPreviewStop();
    // The installer's own exit code is the run's business (a cancel, a
    // run-time error); 64 and 125 are the tool's: the script did not walk.
    if (code < 0 || code == 64 || code == 125) {
        SayLines(stderr, output);
        PreviewFail("the " + name + " run in mavo-sim ended with exit code " + std::to_string(code) + "; nothing was written");
    }
}

// The shots of a run into out, each through a new file moved into place.
int KeepShots(const std::string& name, const std::string& out) {
    int kept = 0;
    std::string from = Work + "/shots-" + name;
    for (const std::string& shot : ListFolder(from)) {
        if (shot.size() < 5 || shot.compare(shot.size() - 4, 4, ".png") != 0 || shot == "final.png") continue;
        std::string bytes;
        if (!ReadAll(from + "/" + shot, bytes)) PreviewFail("cannot read " + from + "/" + shot);
        std::string temp = out + "/." + shot + ".new";
        ::unlink(temp.c_str());
        WriteFile(temp, bytes);
        if (::rename(temp.c_str(), (out + "/" + shot).c_str()) != 0)
            PreviewFail("cannot write " + out + "/" + shot + ": " + std::strerror(errno));
        Say(stdout, "  " + shot);
        ++kept;
    }
    return kept;
}

// The pictures the copy page will report of the media, in order, by its
// own rule: the first as the first file starts, then each new one after
// the file whose share of the packed bytes reaches it.
std::vector<int> SlidesShown(const std::string& media, int count) {
    InstallEntries list = ReadInstallEntries(media);
    std::vector<std::int64_t> records;
    std::int64_t total = 0;
    for (const std::string& e : list.entries) {
        struct stat st;
        records.push_back(::stat((media + "/" + DiskPath(e)).c_str(), &st) == 0 ? st.st_size / 128 : 0);
        total += records.back();
    }
    std::vector<int> shown;
    if (records.empty()) return shown;
    shown.push_back(1);
    std::int64_t done = 0;
    for (std::int64_t r : records) {
        done += r;
        if (total <= 0) continue;
        int picture = SlideForShare(done, total, count);
        if (picture != shown.back() && picture <= count) shown.push_back(picture);
    }
    return shown;
}

// A path given with --sim is returned as it is, with no fallback: if it cannot be run, PreviewMain
// stops and does not quietly take another simulator.
std::string FindSim(const std::string& given) {
    if (!given.empty()) return given;
    if (std::strlen(MAVO_DEFAULT_SIM) > 0 && ::access(MAVO_DEFAULT_SIM, X_OK) == 0) return MAVO_DEFAULT_SIM;
    return FindProgram("mavo-sim");
}

}  // namespace

namespace mm {

int PreviewMain(const std::vector<std::string>& args) {
    std::string productPath, assets = MAVO_DEFAULT_ASSETS, setup = MAVO_DEFAULT_SETUP, out, simGiven;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= args.size()) {
                Say(stderr, "mavo-media preview: " + a + " needs a value");
                std::fputs(PreviewUsage, stderr);
                std::exit(ExitUsage);
            }
            return args[++i];
        };
        if (a == "--product") productPath = value();
        else if (a == "--assets") assets = value();
        else if (a == "--setup") setup = value();
        else if (a == "--sim") simGiven = value();
        else if (a == "--out") out = value();
        else if (a == "-h" || a == "--help") return std::fputs(PreviewUsage, stdout), ExitDone;
        else {
            Say(stderr, "mavo-media preview: unknown argument " + a);
            std::fputs(PreviewUsage, stderr);
            return ExitUsage;
        }
    }
    if (productPath.empty() || out.empty()) {
        std::fputs(PreviewUsage, stderr);
        return ExitUsage;
    }
    ProductFile product;
    std::vector<std::string> problems;
    if (!LoadProductFile(productPath, assets, product, problems)) {
        for (const std::string& m : problems) Say(stderr, "mavo-media: " + m);
        Die("refused: nothing was written");
    }
    if (setup.empty() || !IsFile(setup)) Die("preview needs a Setup.exe (" + setup + " is missing: build the win32 preset)");
    std::string sim = FindSim(simGiven);
    if (sim.empty() || ::access(sim.c_str(), X_OK) != 0)
        Die("preview needs mavo-sim (build the native preset, or give --sim FILE)");
    std::string self;
    {
        char buf[4096];
        ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
        if (n <= 0) Die("cannot find this program to make the media");
        self.assign(buf, static_cast<std::size_t>(n));
    }
    struct stat st;
    if (::lstat(out.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) Die(out + " is not a folder");

    CatchInterrupts();
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/mavo-preview-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (::mkdtemp(name.data()) == nullptr) Die("cannot make a work folder: " + std::string(std::strerror(errno)));
    Work = name.data();

    MakePayload(Work + "/payload", product.product);
    std::string media = Work + "/media", built;
    int code = RunProgram({self, "--payload", Work + "/payload", "--out", media, "--product", productPath, "--assets",
                           assets, "--setup", setup, "--jobs", "2"},
                          false, &built);
    CheckPreviewStop();
    if (code != 0) {
        SayLines(stderr, built);
        PreviewFail("the preview's media could not be made; nothing was written");
    }

    std::string whole = Work + "/drive-whole";
    MakeFolder(whole);
    MakeFolder(whole + "/Users");
    MakeFolder(whole + "/Users/preview");
    MakeFolder(whole + "/Users/preview/desktop");
    RunSim(sim, "whole", WholeRun(SlidesShown(media, static_cast<int>(product.product.slides.size()))), media, whole,
           {"USERPROFILE=C:\\Users\\preview"});
    RunSim(sim, "cancel", CancelRun(), media, Work + "/drive-cancel", {});
    std::string folder = Work + "/drive-folder";
    MakeFolder(folder);
    WriteFile(folder + "/block", "");
    RunSim(sim, "folder", FolderRun(product.product.defaultFolder.size()), media, folder, {});
    // The same media without one packed file, and with its list damaged.
    CopyMedia(media, Work + "/media-missing", "preview3.daZ", "");
    RunSim(sim, "missing", MissingRun(), Work + "/media-missing", Work + "/drive-missing", {});
    CopyMedia(media, Work + "/media-damaged", "", "setup.crc");
    RunSim(sim, "damaged", DamagedListRun(), Work + "/media-damaged", Work + "/drive-damaged", {});

    MakeFolder(out);
    Say(stdout, "mavo-media: the pages and boxes of " + product.product.name + ", in " + out + ":");
    int kept = 0;
    for (const char* run : {"whole", "cancel", "folder", "missing", "damaged"}) kept += KeepShots(run, out);
    RemoveTree(Work);
    std::printf("mavo-media: %d pictures\n", kept);
    return ExitDone;
}

}  // namespace mm
