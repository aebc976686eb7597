// A new version over an earlier one, as a school runs it every year:
// 1.0 into a folder of the user's choice, a lesson the teacher changed
// and notes of their own, then 1.1 (one file changed, one dropped, one
// added, a new version of the teacher's lesson) silently and by keys; a
// downgrade; another folder; upgrades cut short; the folders an install
// made.
#include "installer/product.h"
#include "installer/program_role.h"
#include "installer/run_state.h"
#include "installer/setup_driver.h"
#include "platform/file_faults.h"
#include "platform/program_file.h"
#include "platform/standin/shell_standin.h"
#include "platform/standin/sim_device.h"
#include "platform/standin/win32_standin.h"
#include "tests/support/install_media.h"
#include "tests/support/our_program.h"
#include "tests/support/tool_run.h"
#include "tools/mavo-media/setup_resources.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

const std::string SimExe = MAVO_SIM_EXE;
using Payload = std::map<std::string, std::string>;

// "bài 3 (bản cũ của bạn).txt": the copy of a file the user changed.
const std::string CopyMark = " (b\xE1\xBA\xA3n c\xC5\xA9 c\xE1\xBB\xA7" "a b\xE1\xBA\xA1n)";

const char* const ByKeys =
    "await page GraphicsCheckPage\nkey Enter\nawait page WelcomePage\nkey Enter\n"
    "await page LicencePage\nkey Enter\nawait page UserDetailsPage\nkey Esc\n"
    "await box  Create a shortcut\nkey Enter\nawait box Installation successful\nkey Enter\n";

class Upgrade : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::temp_directory_path() / ("mavo-upgrade-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        driveC = root / "C";
        for (const char* dir : {"Users/An/Desktop", "Users/An/AppData/Local",
                                "Users/An/AppData/Roaming/Microsoft/Windows/Start Menu/Programs"})
            fs::create_directories(driveC / dir);
        v10 = {{"main.exe", media::SampleText(20000, 1)},
               {"old.dat", media::SampleText(3000, 2)},
               {"b\xC3\xA0i 3.txt", media::SampleText(4000, 3)}};  // bài 3.txt
        v11 = {{"main.exe", media::SampleText(21000, 4)},
               {"new.dat", media::SampleText(3500, 5)},
               {"b\xC3\xA0i 3.txt", media::SampleText(4100, 6)}};
        MakeMedia("1.0", v10);
        MakeMedia("1.1", v11);
    }
    void TearDown() override { fs::remove_all(root); }

    // Media of the product at a version: the payload packed, names in UTF-8.
    void MakeMedia(const std::string& version, const Payload& payload) {
        fs::path dir = root / ("media-" + version);
        fs::create_directories(dir);
        media::WriteInstallerFiles(dir);
        std::string list = "MAVO install list\r\none packed payload file a line, up to [end]; names in UTF-8\r\n";
        for (const auto& [name, bytes] : payload) {
            std::string packed = name.substr(0, name.size() - 1) + "Z";
            media::Write(dir / packed, media::Packed(name, bytes));
            list += packed + "\r\n";
        }
        media::Write(dir / "setup.inf", list + "[end]\r\n");
        ResetProduct();
        ProductInfo p = Product;
        p.version = version;
        SetupEdits edits;
        edits.product = &p;
        std::string exe, why;
        ASSERT_TRUE(EditSetupBytes(TinyProgram(), edits, exe, why)) << why;
        media::Write(dir / "Setup.exe", exe);
    }

    struct Run {
        std::string events, err;
        int code = -1;
    };
    Run Sim(const std::string& version, const std::string& args, const std::string& script = "",
            const std::string& extra = "") {
        media::Write(root / "run.script", script);
        const std::string errFile = (root / "err.txt").string();
        ToolRun t = RunCommand("'" + SimExe + "' --drive 'C=" + driveC.string() + "' --shots '" + root.string() +
                               "/shots' --env 'USERPROFILE=C:\\Users\\An' --cwd '" + (root / ("media-" + version)).string() +
                               "' --script '" + root.string() + "/run.script' " + extra + " --args '" + args + "' 2>'" +
                               errFile + "'");
        Run r;
        r.events = t.output;
        r.err = media::Read(errFile);
        std::size_t at = r.events.rfind("exit ");
        if (at != std::string::npos) r.code = std::stoi(r.events.substr(at + 5));
        return r;
    }
    Run Uninstall() { return Sim("1.1", "/S", "", "--uninstall"); }

public:
    std::string Record() const { return media::Read(driveC / "Users/An/AppData/Local/MAVO/install.rec"); }
    std::string Registry() const { return media::Read(driveC / "registry/HKCU.reg"); }

protected:

    // 1.0 in C:\Truong\HocToan, then the teacher's changes.
    void InstallTheEarlierOne() {
        ASSERT_EQ(Sim("1.0", "/S /D=C:\\Truong\\HocToan").code, 0);
        media::Write(Dest() / "b\xC3\xA0i 3.txt", teachersLesson);
        media::Write(Dest() / "notes.txt", "my notes");
    }

    fs::path Dest() const { return driveC / "Truong" / "HocToan"; }
    std::vector<std::string> Files() const { return media::DriveFiles(driveC); }

    fs::path root, driveC;
    Payload v10, v11;
    const std::string teachersLesson = "bài 3, with the teacher's notes";
};

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// What the upgraded product is, whichever way it ran.
void ExpectUpgraded(const Upgrade& t, const fs::path& dest, const Payload& v11, const std::string& teachers) {
    for (const auto& [name, bytes] : v11) EXPECT_EQ(media::Read(dest / name), bytes) << name;
    EXPECT_FALSE(fs::exists(dest / "old.dat"));
    EXPECT_EQ(media::Read(dest / ("b\xC3\xA0i 3" + CopyMark + ".txt")), teachers);
    EXPECT_EQ(media::Read(dest / "notes.txt"), "my notes");
    const std::string record = t.Record();
    EXPECT_FALSE(Has(record, "old.dat")) << record;
    EXPECT_FALSE(Has(record, CopyMark)) << record;  // the user's copy is the user's
    EXPECT_TRUE(Has(record, "\r\nversion 1.1.0.0\r\n")) << record;
    EXPECT_TRUE(Has(record, "\r\nfolder C:\\Truong\\HocToan\r\n")) << record;
    const std::string reg = t.Registry();
    EXPECT_EQ(reg.find("[Software"), reg.rfind("[Software")) << reg;
    EXPECT_TRUE(Has(reg, "\"DisplayVersion\"=\"1.1\"\n")) << reg;
    EXPECT_TRUE(Has(reg, "\"InstallLocation\"=\"C:\\\\Truong\\\\HocToan\"\n")) << reg;
    std::int64_t bytes = 0;
    for (const auto& [name, b] : v11) bytes += static_cast<std::int64_t>(b.size());
    bytes += static_cast<std::int64_t>(media::Read(dest / "userinfo.inp").size());
    char size[40];
    std::snprintf(size, sizeof size, "\"EstimatedSize\"=dword:%08llx\n", static_cast<unsigned long long>((bytes + 1023) / 1024));
    EXPECT_TRUE(Has(reg, size)) << size << reg;
}

TEST_F(Upgrade, OverTheEarlierOneInItsFolderSilentlyAndByKeys) {
    for (bool silent : {true, false}) {
        SCOPED_TRACE(silent ? "/S" : "by keys");
        InstallTheEarlierOne();
        Run r = silent ? Sim("1.1", "/S /LOG=C:\\up.log") : Sim("1.1", "/LOG=C:\\up.log", ByKeys);
        ASSERT_EQ(r.code, 0) << r.events << r.err;
        ExpectUpgraded(*this, Dest(), v11, teachersLesson);
        const std::string log = media::Read(driveC / "up.log");
        EXPECT_TRUE(Has(log, "earlier install: 1.0.0.0 in C:\\Truong\\HocToan\r\n")) << log;
        EXPECT_TRUE(Has(log, "scope: per-user; folder: C:\\Truong\\HocToan\r\n")) << log;
        EXPECT_TRUE(Has(log, "kept your copy: C:\\Truong\\HocToan\\b\xC3\xA0i 3.txt -> C:\\Truong\\HocToan\\b\xC3\xA0i 3" +
                                 CopyMark + ".txt\r\n"))
            << log;
        EXPECT_TRUE(Has(log, "removed (not in this version): C:\\Truong\\HocToan\\old.dat\r\n")) << log;
        if (!silent) {
            // The end box names the two versions and counts the copies.
            EXPECT_TRUE(Has(r.events, "Now enjoy...\\x0DN\\xA1ng c\\xBDp / Upgraded: 1.0 -> 1.1\\x0DGi\\xF7 b\\xA8n "
                                      "c\\xF2 / Your copies kept: 1\" -> Ok\n"))
                << r.events;
        }
        // The uninstaller leaves the user's files alone, and the folders
        // the install made go with the rest.
        ASSERT_EQ(Uninstall().code, 0);
        EXPECT_EQ(Files(), (std::vector<std::string>{"Truong/HocToan/b\xC3\xA0i 3" + CopyMark + ".txt",
                                                      "Truong/HocToan/notes.txt", "up.log"}));
        fs::remove_all(driveC / "Truong");
        fs::remove(driveC / "up.log");
    }
}

// Installing the same version again keeps the user's change the same way.
TEST_F(Upgrade, AReinstallOfTheSameVersionKeepsTheUsersChangeToo) {
    InstallTheEarlierOne();
    ASSERT_EQ(Sim("1.0", "/S").code, 0);
    EXPECT_EQ(media::Read(Dest() / ("b\xC3\xA0i 3" + CopyMark + ".txt")), teachersLesson);
    EXPECT_EQ(media::Read(Dest() / "b\xC3\xA0i 3.txt"), v10["b\xC3\xA0i 3.txt"]);
    // A second change and reinstall: the first copy's name is taken.
    media::Write(Dest() / "b\xC3\xA0i 3.txt", "changed again");
    ASSERT_EQ(Sim("1.0", "/S").code, 0);
    EXPECT_EQ(media::Read(Dest() / ("b\xC3\xA0i 3" + CopyMark.substr(0, CopyMark.size() - 1) + " 2).txt")),
              "changed again");
    EXPECT_EQ(media::Read(Dest() / ("b\xC3\xA0i 3" + CopyMark + ".txt")), teachersLesson);
}

TEST_F(Upgrade, AnOlderVersionOverANewerOneIsAskedAboutOrRefused) {
    ASSERT_EQ(Sim("1.1", "/S /D=C:\\Truong\\HocToan").code, 0);
    const std::vector<std::string> before = Files();
    const std::string reg = Registry(), record = Record();
    struct Case {
        const char* args;
        const char* script;
        int code;
    } refused[] = {{"/S", "", 1638}, {"", "answer no\n", 1602}};
    for (const Case& c : refused) {
        Run r = Sim("1.0", c.args, c.script);
        EXPECT_EQ(r.code, c.code) << c.args << r.events << r.err;
        EXPECT_EQ(Files(), before);
        EXPECT_EQ(Registry(), reg);
        EXPECT_EQ(Record(), record);
        EXPECT_FALSE(Has(r.events, "page ")) << r.events;
    }
    Run asked = Sim("1.0", "", "answer no\n");
    EXPECT_TRUE(Has(asked.events, "box \"Setup\" \"A newer version of MAVO (1.1.0.0) is installed.\\x0DInstall 1.0.0.0 "
                                  "over it?"))
        << asked.events;
    Run allowed = Sim("1.0", "/S /ALLOWDOWNGRADE");
    EXPECT_EQ(allowed.code, 0) << allowed.err;
    EXPECT_TRUE(Has(Registry(), "\"DisplayVersion\"=\"1.0\"\n")) << Registry();
    EXPECT_EQ(media::Read(Dest() / "old.dat"), v10["old.dat"]);
    EXPECT_FALSE(fs::exists(Dest() / "new.dat"));
}

TEST_F(Upgrade, AnotherFolderMovesTheProductLeavingOnlyTheUsersFiles) {
    InstallTheEarlierOne();
    Run r = Sim("1.1", "/S /D=C:\\Lop1");
    ASSERT_EQ(r.code, 0) << r.err;
    for (const auto& [name, bytes] : v11) EXPECT_EQ(media::Read(driveC / "Lop1" / name), bytes) << name;
    std::vector<std::string> left;
    for (const std::string& f : Files())
        if (f.rfind("Truong/", 0) == 0) left.push_back(f);
    EXPECT_EQ(left, (std::vector<std::string>{"Truong/HocToan/b\xC3\xA0i 3.txt", "Truong/HocToan/notes.txt"}));
    // Nothing of the earlier copy is the product's any more; the folders it
    // made stay noted, to go once the user's files have.
    const std::string record = Record();
    EXPECT_FALSE(Has(record, " C:\\Truong\\HocToan\\")) << record;
    EXPECT_FALSE(Has(record, "folder C:\\Truong")) << record;
    const std::string reg = Registry();
    EXPECT_EQ(reg.find("[Software"), reg.rfind("[Software"));
    EXPECT_TRUE(Has(reg, "\"InstallLocation\"=\"C:\\\\Lop1\"\n")) << reg;
}

// An upgrade cut short by a full disk at several moments (a run-time
// error ends it at once, as a kill would): the record still describes
// what is on disk, so the uninstaller removes all but the user's files,
// and a second run of 1.1 completes the upgrade.
TEST_F(Upgrade, CutShortItIsRemovedOrCompletedByASecondRun) {
    for (std::int64_t writable : {0LL, 30LL, 5000LL, 25000LL, 28000LL}) {
        for (bool thenUninstall : {true, false}) {
            SCOPED_TRACE(std::to_string(writable) + (thenUninstall ? ", then removed" : ", then run again"));
            InstallTheEarlierOne();
            pid_t child = ::fork();
            if (child == 0) {
                sim::Reset();
                StandInResetShellFolders();
                sim::SetPageNames(SetupPageNames());
                ResetForRun();
                StandInSetDriveFolder('C', driveC.string().c_str());
                sim::SetEnvironment("USERPROFILE", "C:\\Users\\An");
                SetStandInProgram("Setup.exe", "/S");
                fs::current_path(root / "media-1.1");
                FileFaultDiskFullAfter(writable);
                ::_exit(RunSetup() == 0 ? 0 : 1);
            }
            int status = 0;
            ::waitpid(child, &status, 0);
            ASSERT_TRUE(WIFEXITED(status));
            EXPECT_EQ(WEXITSTATUS(status), 1603 & 0xFF) << "cut short by the full disk";
            if (thenUninstall) {
                ASSERT_EQ(Uninstall().code, 0);
                std::vector<std::string> left = Files();
                for (const std::string& f : left)
                    EXPECT_TRUE(f == "Truong/HocToan/notes.txt" || f == "Truong/HocToan/b\xC3\xA0i 3.txt" ||
                                f == "Truong/HocToan/b\xC3\xA0i 3" + CopyMark + ".txt")
                        << f;
            } else {
                ASSERT_EQ(Sim("1.1", "/S").code, 0);
                ExpectUpgraded(*this, Dest(), v11, teachersLesson);
            }
            fs::remove_all(driveC / "Truong");
            fs::remove_all(driveC / "Users/An/AppData/Local/MAVO");
            fs::remove(driveC / "registry/HKCU.reg");
        }
    }
}

// Two vendors' products of one key (or of the key in another case) never
// share a record: the second is refused before anything is written.
TEST_F(Upgrade, AnotherPublishersProductOfTheSameKeyIsRefused) {
    InstallTheEarlierOne();
    const std::vector<std::string> before = Files();
    const std::string reg = Registry();
    struct Case {
        const char* what;
        const char* publisher;
        const char* id;
    } cases[] = {{"another publisher", "Another publisher", "MAVO"}, {"the key in another case", "MAVO project", "mavo"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::path dir = root / "media-other";
        fs::remove_all(dir);
        fs::copy(root / "media-1.1", dir);
        ResetProduct();
        ProductInfo p = Product;
        p.version = "2.0";
        p.publisher = c.publisher;
        p.id = c.id;
        SetupEdits edits;
        edits.product = &p;
        std::string exe, why;
        ASSERT_TRUE(EditSetupBytes(TinyProgram(), edits, exe, why)) << why;
        media::Write(dir / "Setup.exe", exe);
        Run r = Sim("other", "/S /LOG=C:\\other.log");
        EXPECT_EQ(r.code, 1603) << r.err;
        EXPECT_TRUE(Has(media::Read(driveC / "other.log"), "refused: ")) << media::Read(driveC / "other.log");
        fs::remove(driveC / "other.log");
        EXPECT_EQ(Files(), before);
        EXPECT_EQ(Registry(), reg);
    }
}

TEST_F(Upgrade, TheParentsAnInstallMadeAreRecordedAndGoWhenEmpty) {
    fs::create_directories(driveC / "Kept");
    ASSERT_EQ(Sim("1.0", "/S /D=C:\\Truong\\Lop\\HocToan").code, 0);
    ASSERT_EQ(Sim("1.0", "/S /D=C:\\Kept\\HocToan", "", "").code, 0);  // moves: a folder that was there
    const std::string record = Record();
    EXPECT_TRUE(Has(record, "\r\nmade C:\\Kept\\HocToan\r\n")) << record;
    EXPECT_FALSE(Has(record, "made C:\\Kept\r\n")) << record;
    EXPECT_FALSE(fs::exists(driveC / "Truong")) << "the earlier copy's folders went with it";
    ASSERT_EQ(Uninstall().code, 0);
    EXPECT_EQ(Files(), std::vector<std::string>{});
    EXPECT_TRUE(fs::exists(driveC / "Kept"));  // not the install's to remove
    EXPECT_FALSE(fs::exists(driveC / "Kept" / "HocToan"));
}

}  // namespace
