// The user details page's file work: the folder path, userinfo.inp and
// the shortcut question.
#include "tests/support/install_media.h"
#include "tests/support/lnk_info.h"
#include "tests/support/no_temporary.h"
#include "tests/support/sim_world.h"

#include "installer/installer_state.h"
#include "installer/pages/pages.h"
#include "installer/shortcut.h"
#include "platform/run_observer.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;

// One "title|text" entry for each box shown, in order. It stands outside the fixture because the
// observer's lambda captures nothing, and it outlives a test, so SetUp has to clear it.
std::vector<std::string> BoxesShown;
// Key scripts that answer the boxes by position: the first box plays entry 0. A box past the end
// of the list gets the default script, which presses Enter.
std::vector<std::string> BoxScripts;

class UserDetailsTest : public ::testing::Test {
protected:
    void SetUp() override {
        StartEngineForTest();
        drive = FreshFolder(std::string("details-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        StandInSetDriveFolder('C', drive.c_str());
        fs::create_directories(fs::path(drive) / "media");
        media::WriteInstallerFiles(fs::path(drive) / "media");
        old = fs::current_path();
        // Relative paths resolve against the media folder from here on, which is why "rel\sub\" is
        // expected below media. TearDown goes back to the old folder.
        fs::current_path(fs::path(drive) / "media");
        BoxesShown.clear();
        BoxScripts.clear();
        Observer.boxShown = [](const std::string& title, const std::string& text) {
            std::string script = "wait 20\nkeydown Enter\nwait 40\nkeyup Enter\n";
            // This must run before the push below: the count of boxes so far is the index of the
            // present one, so the first box finds size 0 and takes entry 0.
            if (BoxesShown.size() < BoxScripts.size()) script = BoxScripts[BoxesShown.size()];
            BoxesShown.push_back(title + "|" + text);
            std::string error;
            ASSERT_TRUE(sim::LoadScript(script, error));
        };
    }
    void TearDown() override {
        // The observer and the working directory belong to the whole process, so both are put back
        // for the next test.
        Observer = RunObserver{};
        StopGraphics();
        fs::current_path(old);
    }
    fs::path C(const std::string& rel) { return fs::path(drive) / rel; }
    std::string drive;
    fs::path old;
};

TEST_F(UserDetailsTest, FolderPathCreatesEveryMissingFolder) {
    struct Case {
        const char* path;
        const char* made;  // below the drive folder, or in the media folder for relative ones
    };
    // An empty `made` means the drive folder itself, which is there before the call, so a bare
    // root has to succeed without making anything.
    const Case cases[] = {
        {"C:\\mavo\\", "mavo"},
        {"C:\\a\\b\\c\\", "a/b/c"},
        {"C:\\x\\y", "x/y"},  // without the closing backslash the last part is made too
        {"C:\\", ""},
        {"rel\\sub\\", "media/rel/sub"},
        {"\\", ""},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(CreateFolderPath(c.path)) << c.path;
        EXPECT_TRUE(fs::is_directory(C(c.made))) << c.path;
        EXPECT_TRUE(FolderPathExists(c.path)) << c.path;
    }
    EXPECT_TRUE(CreateFolderPath("C:\\a\\b\\c\\"));  // all there already
    EXPECT_TRUE(FolderPathExists("C:"));
    EXPECT_FALSE(FolderPathExists("C:\\none"));
}

TEST_F(UserDetailsTest, FolderPathFailsWhereAFileStandsInTheWay) {
    WriteWholeFile(C("file").string(), "x");
    EXPECT_FALSE(FolderPathExists("C:\\file\\"));
    // The file blocks a middle part of the path, so the failure has to come from a parent and not
    // from the last folder.
    EXPECT_FALSE(CreateFolderPath("C:\\file\\sub\\"));
    EXPECT_FALSE(fs::exists(C("file/sub")));
}

TEST_F(UserDetailsTest, UserInfoHoldsFourLinesAndTheShortcutFollowsYes) {
    sim::SetEnvironment("USERPROFILE", "C:\\Users\\An");
    fs::create_directories(C("Users/An/desktop"));
    fs::create_directories(C("mavo"));
    WriteWholeFile(C("mavo/userinfo.inp").string(), "an older and longer file of details\r\n");
    DestDir = "C:\\mavo\\";
    UserNameText = "Nguy\xD4n V\xA0n An";
    UserPlaceText = "[end]";
    SaveUserDetails();
    EXPECT_EQ(ReadWholeFile(C("mavo/userinfo.inp").string()), "[User]\r\nNguy\xD4n V\xA0n An\r\n[end]\r\n[end]\r\n");
    EXPECT_TRUE(NoTemporaryLeft(drive));
    ASSERT_EQ(BoxesShown.size(), 1u);
    EXPECT_EQ(BoxesShown[0], " Create a shortcut|B\xABn mu\xE8n t\xABo Shortcut trong Windows kh\xA3ng ?");
    EXPECT_EQ(lnk::Check(C("Users/An/desktop/MAVO.lnk").string(), "C:\\mavo", "mavo.exe", "mavo.ico", "MAVO"), "");
}

TEST_F(UserDetailsTest, NoOrEscToTheQuestionWritesNoShortcut) {
    sim::SetEnvironment("USERPROFILE", "C:\\Users\\An");
    fs::create_directories(C("Users/An/desktop"));
    fs::create_directories(C("Users/An/AppData/Roaming/Microsoft/Windows/Start Menu/Programs"));
    fs::create_directories(C("mavo"));
    DestDir = "C:\\mavo\\";
    for (const char* answer : {"wait 20\nkeydown n\nwait 40\nkeyup n\n", "wait 20\nkeydown Esc\nwait 40\nkeyup Esc\n"}) {
        // Emptied each round so that the next box is number 0 again and plays the one script
        // queued for it.
        BoxesShown.clear();
        BoxScripts = {answer};
        SaveUserDetails();
        EXPECT_EQ(BoxesShown.size(), 1u);
        EXPECT_FALSE(fs::exists(C("Users/An/desktop/MAVO.lnk"))) << answer;
        // The Start-menu link comes whatever the answer.
        EXPECT_TRUE(fs::exists(C("Users/An/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/MAVO.lnk")));
    }
}

TEST_F(UserDetailsTest, UserInfoInAMissingFolderEndsTheRunAndLeavesNothing) {
    DestDir = "C:\\missing\\";
    // The call runs in a child process, so its exit does not end the test, but the disk is shared
    // and the check below sees whatever the child left. The doubled backslashes are for the
    // regular expression.
    EXPECT_EXIT(SaveUserDetails(), ::testing::ExitedWithCode(3),
                "Runtime error 3: create 'C:\\\\missing\\\\userinfo.inp'");
    EXPECT_FALSE(fs::exists(C("missing")));
}

}  // namespace
