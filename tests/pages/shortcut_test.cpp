// The desktop shortcut writer: the template, its patched fields, values
// that do not fit, and the places it cannot write to.
#include "tests/pages/pif_fields.h"
#include "tests/support/install_media.h"
#include "tests/support/no_temporary.h"
#include "tests/support/sim_world.h"

#include "installer/installer_state.h"
#include "installer/shortcut.h"
#include "platform/run_observer.h"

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
    std::string Pif(const std::string& rel) { return ReadWholeFile((fs::path(drive) / rel).string()); }
    std::string drive;
};

TEST_F(ShortcutTest, DefaultInstallationPatchesItsFieldsAndKeepsTheRest) {
    sim::SetEnvironment("USERPROFILE", "C:\\Users\\An");
    DestDir = "C:\\mavo\\";
    CreateDesktopShortcut();
    std::string file = Pif("Users/An/desktop/mavo.pif");
    EXPECT_EQ(pif::Check(file, pif::ForDestination("C:\\mavo\\")), "");
    // The fields as one would read them.
    EXPECT_EQ(file.substr(0x024, 17), std::string("C:\\mavo\\mavo.exe") + '\0');
    EXPECT_EQ(file.substr(0x002, 16), std::string("Norvalestudia") + '\0' + "  ");
}

TEST_F(ShortcutTest, UntouchedTemplateMatchesTheFormat) {
    std::string t(reinterpret_cast<const char*>(ShortcutTemplate), ShortcutSize);
    EXPECT_EQ(pif::Check(t, pif::Expected(pif::TemplateTitle(), pif::TemplateProgram(), pif::TemplateWorkDir(),
                                          pif::TemplateIcon(), 0, 0x02, 0x02, 0)),
              "");
}

TEST_F(ShortcutTest, ShortTitleLeavesTheRestOfTheTemplateWordAndFlagsFollowTheArguments) {
    struct Case {
        std::uint8_t runMode;
        bool fullScreen;
        bool close;
        std::uint8_t runByte, winByte, fullByte, closeByte;
    };
    const Case cases[] = {{1, false, true, 0x22, 0x02, 0x00, 0x10},
                          {2, true, false, 0x12, 0x0A, 0x01, 0x00},
                          {3, false, false, 0x02, 0x02, 0x00, 0x00},
                          {7, true, true, 0x02, 0x0A, 0x01, 0x10}};  // 7 keeps the byte as it was
    for (const Case& c : cases) {
        ASSERT_TRUE(WriteShortcut("C:\\s.pif", "Abc", "C:\\p.exe", "C:\\", "", c.close, c.runMode, c.fullScreen));
        std::string f = Pif("s.pif");
        ASSERT_EQ(f.size(), 967u);
        EXPECT_EQ(f.substr(0x002, 8), std::string("Abc") + '\0' + "IRA ");
        EXPECT_EQ(static_cast<std::uint8_t>(f[0x1AF]), c.runByte) << int(c.runMode);
        EXPECT_EQ(static_cast<std::uint8_t>(f[0x1AD]), c.winByte);
        EXPECT_EQ(static_cast<std::uint8_t>(f[0x2DE]), c.fullByte);
        EXPECT_EQ(static_cast<std::uint8_t>(f[0x063]), c.closeByte);
        EXPECT_EQ(f.substr(0x273, 11), std::string("PIFMGR.DLL") + '\0');  // empty icon keeps it
    }
}

TEST_F(ShortcutTest, SecondShortcutIsTheSameAsOneWrittenAlone) {
    ASSERT_TRUE(WriteShortcut("C:\\b.pif", "T", "C:\\p.exe", "C:\\", "", false, 9, false));
    const std::string alone = Pif("b.pif");
    ASSERT_TRUE(WriteShortcut("C:\\a.pif", "Title", "C:\\long\\program.exe", "C:\\long\\", "C:\\i.ico", true, 1, true));
    ASSERT_TRUE(WriteShortcut("C:\\b.pif", "T", "C:\\p.exe", "C:\\", "", false, 9, false));
    std::string b = Pif("b.pif");
    EXPECT_EQ(b, alone);
    // Every field not given is the template's, whatever the first one set.
    EXPECT_EQ(pif::Check(b, pif::Expected(pif::Patched("T", pif::TemplateTitle()),
                                          pif::Patched("C:\\p.exe", pif::TemplateProgram()),
                                          pif::Patched("C:\\", pif::TemplateWorkDir()), pif::TemplateIcon(), 0x00,
                                          0x02, 0x02, 0x00)),
              "");
}

TEST_F(ShortcutTest, ValuesAtTheirFieldWidthsFitAndOneByteMoreWritesNothing) {
    const std::string program62 = "C:\\" + std::string(59, 'p');
    const std::string dir63 = "C:\\" + std::string(60, 'd');
    const std::string icon79 = "C:\\" + std::string(76, 'i');
    ASSERT_TRUE(WriteShortcut("C:\\fit.pif", std::string(40, 'T'), program62, dir63, icon79, true, 2, false));
    std::string f = Pif("fit.pif");
    ASSERT_EQ(f.size(), 967u);
    EXPECT_EQ(f.substr(0x002, 30), std::string(29, 'T') + '\0');  // a long title is cut to its field
    EXPECT_EQ(f.substr(0x024, 63), program62 + '\0');
    EXPECT_EQ(static_cast<std::uint8_t>(f[0x063]), 0x10);  // the byte after the program field is intact
    EXPECT_EQ(f.substr(0x065, 64), dir63 + '\0');
    EXPECT_EQ(f.substr(0x0A5, 64), std::string(64, '\0'));
    EXPECT_EQ(f.substr(0x273, 80), icon79 + '\0');
    EXPECT_EQ(static_cast<std::uint8_t>(f[0x2C5]), 0x02);

    std::string before(reinterpret_cast<const char*>(ShortcutTemplate), ShortcutSize);
    EXPECT_FALSE(WriteShortcut("C:\\p.pif", "T", program62 + "x", dir63, icon79, true, 2, false));
    EXPECT_FALSE(WriteShortcut("C:\\d.pif", "T", program62, dir63 + "x", icon79, true, 2, false));
    EXPECT_FALSE(WriteShortcut("C:\\i.pif", "T", program62, dir63, icon79 + "x", true, 2, false));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(ShortcutTemplate), ShortcutSize), before);
    for (const char* name : {"p.pif", "d.pif", "i.pif"}) EXPECT_FALSE(fs::exists(fs::path(drive) / name));
    EXPECT_TRUE(NoTemporaryLeft(drive));
}

TEST_F(ShortcutTest, ExistingShortcutIsReplacedWhole) {
    WriteWholeFile((fs::path(drive) / "old.pif").string(), std::string(2000, 'x'));
    ASSERT_TRUE(WriteShortcut("C:\\old.pif", "T", "C:\\p.exe", "C:\\", "", true, 2, false));
    EXPECT_EQ(Pif("old.pif").size(), 967u);
    EXPECT_TRUE(NoTemporaryLeft(drive));
}

TEST_F(ShortcutTest, MissingFolderWritesNothingAndKeepsTheTemplate) {
    std::string before(reinterpret_cast<const char*>(ShortcutTemplate), ShortcutSize);
    EXPECT_FALSE(WriteShortcut("C:\\nowhere\\m.pif", "T", "C:\\p.exe", "C:\\", "", true, 2, false));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(ShortcutTemplate), ShortcutSize), before);
}

// Where the desktop shortcut goes, from the environment.
TEST_F(ShortcutTest, DesktopFolderComesFromUserProfileElseWindirMatchedWithoutCase) {
    struct Case {
        const char* profile;  // nullptr: not set
        const char* windirName;
        const char* windir;
        const char* expected;  // below the drive folder
    };
    fs::create_directories(fs::path(drive) / "WINDOWS" / "desktop");
    fs::create_directories(fs::path(drive) / "desktop");
    const Case cases[] = {
        {"C:\\Users\\An", "windir", "C:\\WINDOWS", "Users/An/desktop/mavo.pif"},
        {"", "windir", "C:\\WINDOWS", "WINDOWS/desktop/mavo.pif"},
        {nullptr, "WINDIR", "C:\\WINDOWS", "WINDOWS/desktop/mavo.pif"},
        {nullptr, "WinDir", "", "desktop/mavo.pif"},  // both empty: the root of the current drive
    };
    for (const Case& c : cases) {
        ResetWorld();
        StandInSetDriveFolder('C', drive.c_str());
        fs::remove(fs::path(drive) / c.expected);
        if (c.profile != nullptr) sim::SetEnvironment("USERPROFILE", c.profile);
        sim::SetEnvironment(c.windirName, c.windir);
        DestDir = "C:\\mavo\\";
        CreateDesktopShortcut();
        EXPECT_EQ(Pif(c.expected).size(), 967u) << c.expected << " / " << c.windirName;
    }
}

// A shortcut that cannot be made: the installer's own box says so, and
// the run goes on.
TEST_F(ShortcutTest, ShortcutThatCannotBeMadeShowsABoxAndReturns) {
    StartEngineForTest();
    StandInSetDriveFolder('C', drive.c_str());
    fs::path old = fs::current_path();
    fs::create_directories(fs::path(drive) / "media");
    media::WriteInstallerFiles(fs::path(drive) / "media");
    fs::current_path(fs::path(drive) / "media");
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
        {"C:\\Users\\Nobody", "C:\\mavo\\"},                        // no desktop folder
        {"C:\\Users\\An", "C:\\" + std::string(60, 'x') + "\\"},  // the program path would not fit
    };
    for (const Case& c : cases) {
        shown.clear();
        sim::SetEnvironment("USERPROFILE", c.profile);
        DestDir = c.dest;
        CreateDesktopShortcut();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0], std::string("Error|") + ShortcutNotMadeText);
    }
    EXPECT_FALSE(fs::exists(fs::path(drive) / "Users" / "An" / "desktop" / "mavo.pif"));
    Observer = RunObserver{};
    StopGraphics();
    fs::current_path(old);
}

}  // namespace
