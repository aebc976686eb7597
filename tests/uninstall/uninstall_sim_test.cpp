// Install, then uninstall, through mavo-sim as its users run them: what
// stays (a file the user changed, one the user added), what goes (the
// rest, the shortcut, the entry, the record, the uninstaller), the exit
// codes, /S, and a damaged or foreign record that removes nothing.
#include "codec/checksum_list.h"
#include "tests/support/install_media.h"
#include "tests/support/tool_run.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Runs the real mavo-sim program as a separate process, first to install from a small made-up
// medium and then to uninstall. Each run gets a script of keys and the same host folder as drive
// C, so what one run leaves there is what the next one finds. The tests compare the printed log,
// the exit code, the files left on the drive, the registry text and the install record. Some
// change files or the record between the two runs to see what the uninstaller then keeps or
// refuses.
const std::string Sim = MAVO_SIM_EXE;

// Each step waits for its page or box before it sends a key, so a key cannot reach the wrong
// window. Install swaps the Esc step for other keys when a test wants another folder.
const char* const InstallScript =
    "await page GraphicsCheckPage\nkey Enter\n"
    "await page WelcomePage\nkey Enter\n"
    "await page LicencePage\nkey Enter\n"
    "await page UserDetailsPage\nkey Esc\n"
    "await box  Create a shortcut\nkey Enter\n"
    "await box Installation successful\nkey Enter\n";

// The log prints bytes outside ASCII as a backslash, x and two digits, so the doubled backslashes
// here stand for that printed text and not for the bytes. \x0D is the line break between the two
// languages.
const std::string Question =
    "msgbox \"Uninstall\" \"B\\xABn mu\\xE8n g\\xEC b\\xE1 MAVO kh\\xE1i m\\xAAy kh\\xA3ng ?\\x0DRemove MAVO from this "
    "computer?\"";

class UninstallRun : public ::testing::Test {
protected:
    void SetUp() override {
        // The test's name joins the process id, so tests run side by side do not share a folder.
        root = fs::temp_directory_path() /
               ("mavo-uninstall-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        media = root / "media";
        driveC = root / "C";
        fs::create_directories(media);
        // The folders of the simulated user have to be there beforehand: the shortcuts go to
        // Desktop and Programs, the uninstaller to Local.
        fs::create_directories(driveC / "Users" / "An" / "Desktop");
        fs::create_directories(driveC / "Users" / "An" / "AppData" / "Local");
        fs::create_directories(driveC / "Users/An/AppData/Roaming/Microsoft/Windows/Start Menu/Programs");
        media::WriteInstallerFiles(media);
        mainExe = media::SampleText(20000, 3);
        lesson = media::SampleText(5000, 4);
        // The name inside the packed file decides what is installed: main.exZ comes out as
        // main.exe.
        media::Write(media / "main.exZ", media::Packed("main.exe", mainExe));
        media::Write(media / "lesson.daZ", media::Packed("lesson.dat", lesson));
        media::Write(media / "setup.inf", media::InstallList({"main.exZ", "lesson.daZ"}));
    }
    void TearDown() override { fs::remove_all(root); }

    // mavo-sim with these arguments: its standard output, its exit code.
    ToolRun Sim(const std::string& args, const std::string& script) {
        // Overwrites the script of the run before, which has ended by now.
        media::Write(root / "run.script", script);
        // Single quotes keep the shell from touching the backslashes and spaces in the paths. The
        // leading :: is needed because the method of the same name hides the program's path. Error
        // output is joined in, so an unexpected message also breaks an exact comparison of the
        // log.
        return RunCommand("'" + ::Sim + "' --quiet --drive 'C=" + driveC.string() + "' --shots '" + root.string() +
                          "/shots' --env 'USERPROFILE=C:\\Users\\An' --script '" + root.string() + "/run.script' " +
                          args + " 2>&1");
    }
    ToolRun Install(const std::string& folderScript = "") {
        std::string script = InstallScript;
        // 8 is the length of "key Esc" with its line end, so the whole step is replaced and the
        // steps around it stay.
        if (!folderScript.empty()) script.replace(script.find("key Esc\n"), 8, folderScript);
        return Sim("--cwd '" + media.string() + "'", script);
    }
    ToolRun Uninstall(const std::string& script, const std::string& args = "") {
        // Without arguments the option is left out altogether instead of being passed empty.
        return Sim("--uninstall" + (args.empty() ? std::string() : " --args '" + args + "'"), script);
    }

    // Lists files, not empty folders, and does not show the registry file, so tests look at
    // folders and at the registry separately.
    std::vector<std::string> Files() const { return media::DriveFiles(driveC); }
    std::string Registry() const { return media::Read(driveC / "registry" / "HKCU.reg"); }
    fs::path UninstallFolder() const { return driveC / "Users" / "An" / "AppData" / "Local" / "MAVO"; }
    std::string Record() const { return media::Read(UninstallFolder() / "install.rec"); }

    fs::path root, media, driveC;
    std::string mainExe, lesson;
};

const std::vector<std::string> InstalledProduct = {"mavo/lesson.dat", "mavo/main.exe", "mavo/userinfo.inp"};

TEST_F(UninstallRun, AnInstallLeavesTheRecordTheEntryAndTheUninstaller) {
    ToolRun r = Install();
    ASSERT_EQ(r.code, 0) << r.output;
    const std::string record = Record();
    // Lines with a path are matched from the space before it, as the checksum and size in front
    // are not spelled out here. The line end makes sure that the path stops there.
    for (const char* line : {"product MAVO\r\n", "folder C:\\mavo\r\n", " C:\\mavo\\main.exe\r\n",
                             " C:\\mavo\\lesson.dat\r\n", " C:\\mavo\\userinfo.inp\r\n",
                             " C:\\Users\\An\\Desktop\\MAVO.lnk\r\n",
                             " C:\\Users\\An\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs\\MAVO.lnk\r\n",
                             "\r\nentry Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\MAVO\r\n"})
        EXPECT_NE(record.find(line), std::string::npos) << line << " in\n" << record;
    char line[64];
    // One line is checked in full: checksum and size must be those of the unpacked lesson, not of
    // the packed file on the medium.
    std::snprintf(line, sizeof line, "file %08x %zu C:\\mavo\\lesson.dat", Crc32Update(0, lesson.data(), lesson.size()),
                  lesson.size());
    EXPECT_NE(record.find(line), std::string::npos) << record;
    EXPECT_TRUE(fs::exists(UninstallFolder() / "Uninstall.exe"));
    EXPECT_TRUE(fs::exists(UninstallFolder() / "form.img"));
    const std::string reg = Registry();
    // EstimatedSize counts kilobytes in hex: 0x19 is 25, in line with samples of 20000 and 5000
    // bytes, about 24.4 kilobytes, rounded up. InstallDate is matched only up to "20", because the
    // rest depends on the day of the run.
    for (const char* value :
         {"[Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\MAVO]\n", "\"DisplayName\"=\"MAVO\"\n",
          "\"DisplayVersion\"=\"1.0.0.0\"\n", "\"Publisher\"=\"MAVO project\"\n",
          "\"InstallLocation\"=\"C:\\\\mavo\"\n", "\"DisplayIcon\"=\"C:\\\\mavo\\\\mavo.ico\"\n",
          "\"UninstallString\"=\"\\\"C:\\\\Users\\\\An\\\\AppData\\\\Local\\\\MAVO\\\\Uninstall.exe\\\"\"\n",
          "\"QuietUninstallString\"=\"\\\"C:\\\\Users\\\\An\\\\AppData\\\\Local\\\\MAVO\\\\Uninstall.exe\\\" /S\"\n",
          "\"URLInfoAbout\"=\"http://www.example.org/mavo\"\n", "\"NoModify\"=dword:00000001\n",
          "\"NoRepair\"=dword:00000001\n", "\"EstimatedSize\"=dword:00000019\n", "\"InstallDate\"=\"20"})
        EXPECT_NE(reg.find(value), std::string::npos) << value << " in\n" << reg;
}

TEST_F(UninstallRun, ByKeysAChangedAndAnAddedFileStayAndTheRestGoes) {
    ASSERT_EQ(Install().code, 0);
    // The file is in the record, but its size and checksum no longer match, so it counts as the
    // user's own.
    media::Write(driveC / "mavo" / "lesson.dat", lesson + "my notes");
    // The record does not name this one at all. Together with the changed lesson it makes the 2
    // files of the closing message.
    media::Write(driveC / "mavo" / "mine.txt", "added");
    // Both boxes have the same title: the first Enter answers the question, the second closes the
    // result.
    ToolRun r = Uninstall("await box Uninstall\nkey Enter\nawait box Uninstall\nkey Enter\n");
    EXPECT_EQ(r.output, "page UninstallPage\n" + Question +
                            " -> Yes\nmsgbox \"Uninstall\" \"\\xB7\\xA9 g\\xEC b\\xE1 MAVO. 2 file c\\xF1a b\\xABn "
                            "c\\xDFn l\\xABi.\\x0DMAVO has been removed. 2 files you changed or added stayed.\" -> "
                            "Ok\nexit 0\n");
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(Files(), (std::vector<std::string>{"mavo/lesson.dat", "mavo/mine.txt"}));
    EXPECT_FALSE(fs::exists(UninstallFolder()));
    // The key is gone, and the registry file keeps nothing but its first line.
    EXPECT_EQ(Registry(), "MAVO registry 1\n");
}

TEST_F(UninstallRun, NoToTheQuestionRemovesNothingAndExitsCancelled) {
    ASSERT_EQ(Install().code, 0);
    std::vector<std::string> before = Files();
    std::string reg = Registry();
    ToolRun r = Uninstall("await box Uninstall\nkey Esc\n");
    EXPECT_EQ(r.output, "page UninstallPage\n" + Question + " -> No\nexit 1602\n");
    EXPECT_EQ(r.code, 1602 & 0xFF);  // a status keeps 8 bits; the line has the code
    EXPECT_EQ(Files(), before);
    EXPECT_EQ(Registry(), reg);
}

TEST_F(UninstallRun, SilentlyWithSlashSNoWindowAndEverythingGoes) {
    ASSERT_EQ(Install().code, 0);
    // The shortcuts must be seen here first, or their absence after the uninstall would prove
    // nothing.
    const std::vector<std::string> installed = Files();
    for (const char* link : {"Users/An/Desktop/MAVO.lnk",
                             "Users/An/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/MAVO.lnk"})
        ASSERT_NE(std::find(installed.begin(), installed.end(), link), installed.end()) << link;
    media::Write(driveC / "mavo" / "mine.txt", "added");
    ToolRun r = Uninstall("", "/S");
    // The exact log shows that no page and no box was opened; the script is empty, so none could
    // have been answered either.
    EXPECT_EQ(r.output, "exit 0\n");
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(Files(), (std::vector<std::string>{"mavo/mine.txt"}));
    EXPECT_EQ(Registry(), "MAVO registry 1\n");
}

TEST_F(UninstallRun, ADamagedOrForeignRecordIsABoxAndNothingIsRemoved) {
    ASSERT_EQ(Install().code, 0);
    const std::string good = Record();
    // A checksum of a file changed to another of the same form.
    std::string flipped = good;
    std::size_t at = flipped.find("\r\nfile ") + 7;
    flipped[at] = flipped[at] == '0' ? '1' : '0';
    // A whole record, but another product's.
    std::string foreign = good.substr(0, good.rfind("end "));
    for (std::size_t p; (p = foreign.find("MAVO\r\n")) != std::string::npos;) foreign.replace(p, 4, "MAVX");
    char end[32];
    std::snprintf(end, sizeof end, "%08x\r\n", Crc32Update(0, foreign.data(), foreign.size()));
    foreign += good.substr(good.rfind("end "), good.size() - good.rfind("end ") - 10) + end;
    struct Case {
        const char* what;
        std::string record;
        const char* why;
    } cases[] = {
        {"damaged", flipped, "damaged: its own checksum does not match"},
        {"foreign", foreign, "the record of another product (MAVX)"},
        {"not a record", "hello\r\n", "not an install record"},
    };
    std::vector<std::string> before = Files();
    for (const Case& c : cases) {
        media::Write(UninstallFolder() / "install.rec", c.record);
        for (const char* args : {"", "/S"}) {
            ToolRun r = Uninstall("", args);
            EXPECT_EQ(r.code, 1603 & 0xFF) << c.what << ": " << r.output;
            if (*args == 0)
                EXPECT_NE(r.output.find("box \"Uninstall\" \"Nothing was removed: the install record of MAVO cannot "
                                        "be used (" + std::string(c.why) + ")."),
                          std::string::npos)
                    << c.what << ": " << r.output;
            else EXPECT_EQ(r.output, "exit 1603\n") << c.what;
            EXPECT_EQ(Files(), before) << c.what;
        }
    }
}

// The product is on the machine once: installed again into another
// folder, its earlier copy goes first, all but what the user added.
TEST_F(UninstallRun, InstallingAgainElsewhereMovesTheProductAndKeepsOneRecordAndOneEntry) {
    ASSERT_EQ(Install().code, 0);
    media::Write(driveC / "mavo" / "mine.txt", "added");
    // In the folder field, a "2" after the folder's name, then Next.
    ASSERT_EQ(Install("key Tab\nkey Tab\nkey End\ntype 2\nkey Enter\n").code, 0);
    ASSERT_TRUE(fs::exists(driveC / "mavo2" / "main.exe"));
    const std::string record = Record();
    EXPECT_EQ(record.find("C:\\mavo\\"), std::string::npos) << record;
    EXPECT_NE(record.find("folder C:\\mavo2\r\n"), std::string::npos) << record;
    const std::string reg = Registry();
    EXPECT_EQ(reg.find("[Software"), reg.rfind("[Software"));
    EXPECT_NE(reg.find("\"InstallLocation\"=\"C:\\\\mavo2\"\n"), std::string::npos) << reg;
    std::vector<std::string> earlier;
    for (const std::string& f : Files())
        if (f.rfind("mavo/", 0) == 0) earlier.push_back(f);
    EXPECT_EQ(earlier, std::vector<std::string>{"mavo/mine.txt"});
    EXPECT_EQ(Uninstall("", "/S").code, 0);
    EXPECT_EQ(Files(), std::vector<std::string>{"mavo/mine.txt"});
}

TEST_F(UninstallRun, AVietnameseTreeInUtf8NamesGoesWithItsFolders) {
    // The literal is split before the c because a hex escape takes in every hex digit that
    // follows, and c is one.
    const std::string folder = "b\xC3\xA0i h\xE1\xBB\x8D" "c", name = "m\xE1\xBB\x99t.txt";  // bài học, một.txt
    // The packed name carries a folder, so the install has to create it below C:\mavo.
    media::Write(media / "tree.txZ", media::Packed(folder + "\\" + name, lesson));
    // Written out in place of the usual list because its heading line must say that the names are
    // in UTF-8, which the record then repeats.
    media::Write(media / "setup.inf", "MAVO install list\r\none packed payload file a line, up to [end]; names in "
                                      "UTF-8\r\nmain.exZ\r\ntree.txZ\r\n[end]\r\n");
    ASSERT_EQ(Install().code, 0);
    ASSERT_EQ(media::Read(driveC / "mavo" / folder / name), lesson);
    const std::string record = Record();
    EXPECT_NE(record.find("names utf-8\r\n"), std::string::npos) << record;
    EXPECT_NE(record.find(" C:\\mavo\\" + folder + "\\" + name + "\r\n"), std::string::npos) << record;
    // Keeps C:\mavo itself from becoming empty, so the test can tell that only the Vietnamese
    // folder goes.
    media::Write(driveC / "mavo" / "mine.txt", "added");
    EXPECT_EQ(Uninstall("", "/S").code, 0);
    EXPECT_EQ(Files(), std::vector<std::string>{"mavo/mine.txt"});
    // Needed besides the file list, which would not show an empty folder left behind.
    EXPECT_FALSE(fs::exists(driveC / "mavo" / folder));
}

TEST_F(UninstallRun, AnInstallCutShortIsRemovedAsFarAsItCame) {
    // The second file's stream ends early: the run stops with a run-time error.
    std::string cut = media::Packed("lesson.dat", lesson);
    media::Write(media / "lesson.daZ", cut.substr(0, 300));
    std::string script = InstallScript;
    ToolRun r = Sim("--cwd '" + media.string() + "'", script.substr(0, script.find("await box Installation")));
    ASSERT_EQ(r.code, 1603 & 0xFF) << r.output;
    EXPECT_NE(r.output.find("exit 1603\n"), std::string::npos) << r.output;
    // The record, with the journal of the files placed since it was last
    // written whole, names what is on disk.
    const fs::path journal = UninstallFolder() / "install.jnl";
    const std::string both = Record() + (fs::exists(journal) ? media::Read(journal) : "");
    EXPECT_NE(both.find("C:\\mavo\\main.exe"), std::string::npos) << both;
    EXPECT_EQ(both.find("lesson.dat"), std::string::npos) << both;
    EXPECT_EQ(Uninstall("", "/S").code, 0);
    EXPECT_EQ(Files(), std::vector<std::string>{});
}

}  // namespace

namespace {

// Cancel (Esc) while the removal runs: it stops there, the record names
// what is left and the entry stays, the run ends cancelled, and the next
// removal finishes the job.
TEST_F(UninstallRun, CancelWhileRemovingLeavesARecordOfWhatIsLeft) {
    std::vector<std::string> list;
    for (int i = 0; i < 400; ++i) {
        const std::string name = "f" + std::to_string(1000 + i) + ".dat";
        media::Write(media / (name.substr(0, name.size() - 1) + "Z"), media::Packed(name, std::to_string(i)));
        list.push_back(name.substr(0, name.size() - 1) + "Z");
    }
    media::Write(media / "setup.inf", media::InstallList(list));
    ASSERT_EQ(Install().code, 0);
    ToolRun r = Uninstall("await box Uninstall\nkey Enter\nkeydown Esc\nawait box Uninstall\nkeyup Esc\nkey Enter\n");
    EXPECT_NE(r.output.find("Removal cancelled: "), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("exit 1602\n"), std::string::npos) << r.output;
    std::size_t left = 0;
    for (const std::string& f : Files()) left += f.rfind("mavo/f", 0) == 0;
    EXPECT_GT(left, 0u);
    EXPECT_LT(left, 400u) << "some went before the Cancel";
    EXPECT_NE(Registry().find("[Software"), std::string::npos) << "the entry stays";
    const std::string record = Record();
    std::size_t lines = 0;
    for (std::size_t at = record.find("\r\nfile "); at != std::string::npos; at = record.find("\r\nfile ", at + 1)) ++lines;
    EXPECT_EQ(lines, left) << "the record names what is left";
    EXPECT_EQ(Uninstall("", "/S").code, 0);
    EXPECT_EQ(Files(), std::vector<std::string>{});
}

}  // namespace
