// Where the product's links go and what they point at: the desktop link
// in the folder the shell reports (else below USERPROFILE, else windir),
// the Start-menu link in the Programs folder, and the box when the
// desktop link cannot be made.
#include "tests/support/install_media.h"
#include "tests/support/lnk_info.h"
#include "tests/support/no_temporary.h"
#include "tests/support/sim_world.h"

#include "installer/installer_state.h"
#include "installer/product.h"
#include "installer/shortcut.h"
#include "platform/files.h"
#include "platform/run_observer.h"
#include "platform/standin/shell_standin.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;

class ShortcutTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetWorld();
        drive = FreshFolder(std::string("shortcut-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        StandInSetDriveFolder('C', drive.c_str());
        fs::create_directories(fs::path(drive) / "Users" / "An" / "desktop");
    }
    fs::path C(const std::string& rel) const { return fs::path(drive) / fs::u8path(rel); }
    std::string drive;
};

TEST_F(ShortcutTest, DesktopLinkStartsTheProgramInTheDestinationFolder) {
    sim::SetEnvironment("USERPROFILE", "C:\\Users\\An");
    DestDir = "C:\\mavo\\";
    CreateDesktopShortcut();
    // The shell's desktop below the profile is "Desktop"; the stand-in's
    // drive finds "desktop" without regard to case, as Windows would.
    EXPECT_EQ(lnk::Check(C("Users/An/desktop/MAVO.lnk").string(), "C:\\mavo", "mavo.exe", "mavo.ico",
                         "MAVO"),
              "");
    EXPECT_EQ(ShortcutsWritten(), std::vector<std::string>{"C:\\Users\\An\\Desktop\\MAVO.lnk"});
    EXPECT_TRUE(NoTemporaryLeft(drive));
}

TEST_F(ShortcutTest, LinkFieldsComeFromTheProduct) {
    Product.shortcutName = "Học MAVO";
    Product.shortcutProgram = "bin\\mavo.exe";
    Product.shortcutIcon = "mavo2.ico";
    Product.name = "MAVO ạđ";     // the link's description: the name as Windows shows it
    Product.title = "MAVO \xAB\xA6";  // the window's title, in the font's code page: not the link's
    sim::SetEnvironment("USERPROFILE", "C:\\Users\\An");
    DestDir = "C:\\mavo\\";
    CreateDesktopShortcut();
    EXPECT_EQ(lnk::Check(C("Users/An/desktop/Học MAVO.lnk").string(), "C:\\mavo", "bin\\mavo.exe", "mavo2.ico",
                         "MAVO ạđ"),
              "");
}

// The product's names come from Setup.exe's resources: none of them may
// put the link elsewhere or point it outside the destination.
TEST_F(ShortcutTest, ProductNamesThatLeaveTheirFolderMakeNoLink) {
    struct Case {
        const char* name;
        const char* program;
        const char* icon;
    };
    const Case cases[] = {
        {"..\\..\\Startup\\MAVO", "mavo.exe", "mavo.ico"}, {"a/b", "mavo.exe", "mavo.ico"},
        {"con", "mavo.exe", "mavo.ico"},                      {"MAVO ", "mavo.exe", "mavo.ico"},
        {"", "mavo.exe", "mavo.ico"},                         {"MA:VO", "mavo.exe", "mavo.ico"},
        {"MAVO", "..\\evil.exe", "mavo.ico"},                 {"MAVO", "C:\\evil.exe", "mavo.ico"},
        {"MAVO", "bin\\\\mavo.exe", "mavo.ico"},              {"MAVO", "", "mavo.ico"},
        {"MAVO", "mavo.exe", "..\\x.ico"},                    {"MAVO", "lpt1.exe", "mavo.ico"},
    };
    sim::SetEnvironment("USERPROFILE", "C:\\Users\\An");
    fs::create_directories(C("Users/An/AppData/Roaming/Microsoft/Windows/Start Menu/Programs"));
    fs::create_directories(C("Users/Startup"));
    DestDir = "C:\\mavo\\";
    for (const Case& c : cases) {
        Product.shortcutName = c.name;
        Product.shortcutProgram = c.program;
        Product.shortcutIcon = c.icon;
        ResetShortcuts();
        CreateStartMenuShortcut();
        EXPECT_TRUE(ShortcutsWritten().empty()) << c.name << " " << c.program << " " << c.icon;
    }
    for (const std::string& f : Tree(drive)) EXPECT_EQ(f.find(".lnk"), std::string::npos) << f;
    // The same rules let a program below a folder of the destination through.
    Product.shortcutName = "MAVO";
    Product.shortcutProgram = "bin\\mavo.exe";
    Product.shortcutIcon = "";
    CreateStartMenuShortcut();
    EXPECT_EQ(ShortcutsWritten().size(), 1u);
}

TEST_F(ShortcutTest, InstalledAtADriveRootTheLinkStartsInTheRoot) {
    sim::SetEnvironment("USERPROFILE", "C:\\Users\\An");
    DestDir = "D:\\";
    CreateDesktopShortcut();
    auto info = lnk::Info(C("Users/An/desktop/MAVO.lnk").string());
    EXPECT_EQ(info["Local path"], "D:\\mavo.exe") << info["raw"];
    EXPECT_EQ(info["Working directory"], "D:\\");
}

// Where the desktop link goes: the shell's folder, then the folders of
// the environment, names matched without regard to case.
TEST_F(ShortcutTest, DesktopFolderIsTheShellsElseUserProfileElseWindir) {
    struct Case {
        const char* shellDesktop;  // nullptr: the shell's default (below USERPROFILE); "": none
        const char* profile;       // nullptr: not set
        const char* windirName;
        const char* windir;
        const char* expected;  // below the drive folder
    };
    fs::create_directories(C("WINDOWS/desktop"));
    fs::create_directories(C("desktop"));
    fs::create_directories(C("OneDrive/Máy tính"));
    const Case cases[] = {
        {nullptr, "C:\\Users\\An", "windir", "C:\\WINDOWS", "Users/An/desktop/MAVO.lnk"},
        {"C:\\OneDrive\\Máy tính", "C:\\Users\\An", "windir", "C:\\WINDOWS", "OneDrive/Máy tính/MAVO.lnk"},
        {"", "C:\\Users\\An", "windir", "C:\\WINDOWS", "Users/An/desktop/MAVO.lnk"},
        {"", "", "windir", "C:\\WINDOWS", "WINDOWS/desktop/MAVO.lnk"},
        {nullptr, nullptr, "WINDIR", "C:\\WINDOWS", "WINDOWS/desktop/MAVO.lnk"},
        {"", nullptr, "WinDir", "", "desktop/MAVO.lnk"},  // nothing at all: the root of the current drive
    };
    for (const Case& c : cases) {
        ResetWorld();
        StandInSetDriveFolder('C', drive.c_str());
        if (c.shellDesktop != nullptr) StandInSetShellFolder(ShellDesktop, c.shellDesktop);
        fs::remove(C(c.expected));
        if (c.profile != nullptr) sim::SetEnvironment("USERPROFILE", c.profile);
        sim::SetEnvironment(c.windirName, c.windir);
        DestDir = "C:\\mavo\\";
        CreateDesktopShortcut();
        EXPECT_EQ(lnk::Info(C(c.expected).string())["Local path"], "C:\\mavo\\mavo.exe")
            << c.expected << " / " << c.windirName;
    }
}

TEST_F(ShortcutTest, StartMenuLinkGoesIntoPrograms) {
    sim::SetEnvironment("USERPROFILE", "C:\\Users\\Nguyễn");
    const std::string programs = "Users/Nguyễn/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/";
    fs::create_directories(C(programs));
    // The destination folder's bytes as the file layer has them: UTF-8 on
    // media that say so, else the system's code page (the stand-in's is
    // Windows-1252).
    struct Case {
        bool utf8;
        const char* dest;
        const char* folder;      // as the link names it
        const char* inCodePage;  // the target in the stand-in's code page
    };
    const Case cases[] = {
        {true, "C:\\Chương trình\\mavo\\", "C:\\Chương trình\\mavo", "C:\\Ch??ng tr?nh\\mavo\\mavo.exe"},
        {false, "C:\\Caf\xE9\\", "C:\\Café", "C:\\Caf\xE9\\mavo.exe"},
        {true, "C:\\Café\\", "C:\\Café", "C:\\Caf\xE9\\mavo.exe"}};
    for (const Case& c : cases) {
        ResetShortcuts();
        FileNamesUtf8 = c.utf8;
        DestDir = c.dest;
        CreateStartMenuShortcut();
        EXPECT_EQ(FileNamesUtf8, c.utf8);
        EXPECT_EQ(lnk::Check(C(programs + "MAVO.lnk").string(), c.folder, "mavo.exe", "mavo.ico", "MAVO"),
                  "");
        // The code-page form of the path (for readers without Unicode): the
        // destination's own bytes where the code page has its letters.
        const std::string bytes = ReadWholeFile(C(programs + "MAVO.lnk").string());
        EXPECT_NE(bytes.find(std::string(c.inCodePage) + '\0'), std::string::npos) << c.inCodePage;
        EXPECT_EQ(ShortcutsWritten(),
                  std::vector<std::string>{
                      "C:\\Users\\Nguyễn\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs\\MAVO.lnk"});
    }
    // A shell without a Programs folder, and one that is not there: no
    // link, and no folder of the user's made.
    ResetWorld();
    StandInSetDriveFolder('C', drive.c_str());
    StandInSetShellFolder(ShellPrograms, "");
    sim::SetEnvironment("USERPROFILE", "C:\\Users\\An");
    DestDir = "C:\\mavo\\";
    CreateStartMenuShortcut();
    EXPECT_TRUE(ShortcutsWritten().empty());
    StandInSetShellFolder(ShellPrograms, nullptr);
    CreateStartMenuShortcut();
    EXPECT_TRUE(ShortcutsWritten().empty());
    EXPECT_FALSE(fs::exists(C("Users/An/AppData")));
}

// A desktop link that cannot be made: the installer's own box says so,
// and the run goes on.
TEST_F(ShortcutTest, DesktopLinkThatCannotBeMadeShowsABoxAndReturns) {
    StartEngineForTest();
    StandInSetDriveFolder('C', drive.c_str());
    fs::path old = fs::current_path();
    fs::create_directories(C("media"));
    media::WriteInstallerFiles(C("media"));
    fs::current_path(C("media"));
    static std::vector<std::string> shown;
    shown.clear();
    Observer.boxShown = [](const std::string& title, const std::string& text) {
        shown.push_back(title + "|" + text);
        std::string error;
        ASSERT_TRUE(sim::LoadScript("wait 20\nkeydown Enter\nwait 40\nkeyup Enter\n", error));
    };
    struct Case {
        const char* profile;
        std::string dest;
    };
    const Case cases[] = {
        {"C:\\Users\\Nobody", "C:\\mavo\\"},                         // no desktop folder
        {"C:\\Users\\An", "C:\\" + std::string(250, 'x') + "\\"},  // the program's path is past MAX_PATH
    };
    for (const Case& c : cases) {
        shown.clear();
        sim::SetEnvironment("USERPROFILE", c.profile);
        DestDir = c.dest;
        CreateDesktopShortcut();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0], std::string("Error|") + ShortcutNotMadeText);
    }
    EXPECT_FALSE(fs::exists(C("Users/An/desktop/MAVO.lnk")));
    EXPECT_TRUE(ShortcutsWritten().empty());
    Observer = RunObserver{};
    StopGraphics();
    fs::current_path(old);
}

}  // namespace
