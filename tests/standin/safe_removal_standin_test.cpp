// What a safe removal asks of the platform, on Linux: links in a folder's
// listing, which are never entered, and the stand-in's rights on files (what
// the program protected, what the runner marked writable by users), also
// as mavo-sim's users mark them.
#include "platform/file_security.h"
#include "platform/files.h"
#include "platform/folder_list.h"
#include "platform/standin/file_security_standin.h"
#include "platform/standin/win32_standin.h"
#include "tests/support/sim_world.h"
#include "tests/support/tool_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

class SafeRemoval : public ::testing::Test {
protected:
    std::string drive;

    void SetUp() override {
        ResetWorld();
        std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        drive = FreshFolder("safe-removal-standin/" + test);
        StandInSetDriveFolder('C', drive.c_str());
        fs::create_directories(drive + "/ProgramData/MAVO/sub");
        WriteWholeFile(drive + "/ProgramData/MAVO/install.rec", "record");
    }
    void TearDown() override { ResetWorld(); }
};

// ---- links ----

TEST_F(SafeRemoval, ALinkIsListedAsALinkAndNeverAsAFolderWhateverItPointsAt) {
    fs::create_directories(drive + "/links/folder");
    WriteWholeFile(drive + "/links/file.txt", "x");
    fs::create_symlink("file.txt", drive + "/links/ToFile");
    fs::create_symlink("folder", drive + "/links/ToFolder");
    fs::create_symlink(drive + "/ProgramData", drive + "/links/outside");
    fs::create_symlink("nothing", drive + "/links/dangling");

    struct Case {
        const char* name;  // as the listing has it
        const char* asked;  // as the program may name it
        bool link;
        bool folder;
    };
    const Case cases[] = {
        {"ToFile", "C:\\links\\ToFile", true, false},
        {"ToFolder", "C:\\links\\ToFolder", true, false},
        {"outside", "C:\\LINKS\\OUTSIDE", true, false},
        {"dangling", "C:/links/dangling", true, false},
        {"file.txt", "C:\\links\\file.txt", false, false},
        {"folder", "C:\\links\\folder", false, true},
    };
    std::vector<FolderEntry> entries;
    ASSERT_TRUE(ListFolder("C:\\links", entries));
    ASSERT_EQ(entries.size(), std::size(cases));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked);
        EXPECT_EQ(IsLinkOrReparsePoint(c.asked), c.link);
        auto e = std::find_if(entries.begin(), entries.end(), [&](const FolderEntry& f) { return f.name == c.name; });
        ASSERT_NE(e, entries.end());
        EXPECT_EQ(e->link, c.link);
        EXPECT_EQ(e->folder, c.folder);
    }
    // What is not there is no link; the folder a link points at is not one.
    for (const char* path : {"C:\\links\\missing", "C:\\nowhere\\x", "C:\\links\\folder\\..\\file.txt", "C:\\ProgramData"})
        EXPECT_FALSE(IsLinkOrReparsePoint(path)) << path;
}

// ---- the rights ----

TEST_F(SafeRemoval, ProtectingNotesWhatIsThereOfItsKindUnderEveryNameOfIt) {
    struct Case {
        const char* what;
        bool (*protect)(const std::string&);
        const char* path;
        bool protects;
    };
    const Case cases[] = {
        {"a folder", ProtectMachineFolder, "C:\\ProgramData\\MAVO", true},
        {"a file", ProtectMachineFile, "C:\\ProgramData\\MAVO\\install.rec", true},
        {"a file as a folder", ProtectMachineFolder, "C:\\ProgramData\\MAVO\\install.rec", false},
        {"a folder as a file", ProtectMachineFile, "C:\\ProgramData\\MAVO", false},
        {"a missing folder", ProtectMachineFolder, "C:\\ProgramData\\Other", false},
        {"a missing file", ProtectMachineFile, "C:\\ProgramData\\MAVO\\Uninstall.exe", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetFiles();
        EXPECT_EQ(c.protect(c.path), c.protects);
        EXPECT_EQ(StandInProtected(c.path), c.protects);
        EXPECT_EQ(StandInProtectedPaths(), c.protects ? std::vector<std::string>{c.path} : std::vector<std::string>{});
        // Protecting leaves what users may write alone: by default no one.
        std::string why = "unchanged";
        EXPECT_FALSE(WritableByOthers(c.path, why));
        EXPECT_EQ(why, "unchanged");
    }
    ResetFiles();
    ASSERT_TRUE(ProtectMachineFolder("C:\\ProgramData\\MAVO\\"));
    EXPECT_TRUE(ProtectMachineFolder("c:/programdata/mavo"));
    EXPECT_EQ(StandInProtectedPaths().size(), 1u);
    for (const char* other : {"C:\\PROGRAMDATA\\MAVO", "C:\\ProgramData\\MAVO\\sub\\..", "C:/ProgramData/MAVO/"})
        EXPECT_TRUE(StandInProtected(other)) << other;
    for (const char* other : {"C:\\ProgramData", "C:\\ProgramData\\MAVO\\sub", "C:\\ProgramData\\MAVO\\install.rec"})
        EXPECT_FALSE(StandInProtected(other)) << other;
}

TEST_F(SafeRemoval, WhatTheRunnerMarkedIsWritableByOthersUnderEveryNameUntilUnmarkedOrANewRun) {
    StandInSetWritableByOthers("C:\\ProgramData\\MAVO\\install.rec", true);
    ASSERT_TRUE(ProtectMachineFile("C:\\ProgramData\\MAVO\\install.rec"));
    struct Case {
        const char* path;
        bool writable;
    };
    const Case cases[] = {
        {"C:\\ProgramData\\MAVO\\install.rec", true},
        {"c:/programdata/mavo/INSTALL.REC", true},
        {"C:\\ProgramData\\MAVO\\sub\\..\\install.rec", true},
        // A file not yet there may be marked and asked about too.
        {"C:\\ProgramData\\MAVO", false},
        {"C:\\ProgramData\\MAVO\\Uninstall.exe", false},
        {"D:\\ProgramData\\MAVO\\install.rec", false},
    };
    StandInSetWritableByOthers("C:\\ProgramData\\MAVO\\Uninstall.exe", true);
    StandInSetWritableByOthers("c:\\programdata\\mavo\\uninstall.exe", false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::string why;
        EXPECT_EQ(WritableByOthers(c.path, why), c.writable);
        EXPECT_EQ(why, c.writable ? "marked writable by users" : "");
    }
    ResetFiles();
    std::string why;
    EXPECT_FALSE(WritableByOthers("C:\\ProgramData\\MAVO\\install.rec", why));
    EXPECT_TRUE(StandInProtectedPaths().empty());
}

// ---- mavo-sim's --writable-by-users ----

std::string Quoted(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

TEST_F(SafeRemoval, MavoSimTakesEachPathToMarkAndRefusesNone) {
    std::string shots = drive + "/shots";
    struct Case {
        std::vector<std::string> args;
        int code;              // 64: refused before anything runs
        const char* message;   // the start of standard error, when refused
    };
    const Case cases[] = {
        {{"--writable-by-users", ""}, 64, "mavo-sim: --writable-by-users takes a Windows path (not an empty one)\n"},
        {{"--writable-by-users", " \t"}, 64, "mavo-sim: --writable-by-users takes a Windows path (not a blank one)\n"},
        {{"--writable-by-users"}, 64, "mavo-sim: --writable-by-users needs a value\n"},
        // Repeatable, and any path is taken as it is; the uninstaller runs
        // (silently, with no record to read: the installer's 1603).
        {{"--writable-by-users", "C:\\ProgramData\\MAVO\\install.rec", "--writable-by-users", "C:\\ProgramData\\MAVO",
          "--uninstall", "--args", "/S"},
         1603, ""},
    };
    for (const Case& c : cases) {
        std::string command = std::string(MAVO_SIM) + " --quiet --shots " + Quoted(shots) + " --drive " +
                              Quoted("C=" + drive) + " --env 'USERPROFILE=C:\\Users\\An'";
        for (const std::string& a : c.args) command += " " + Quoted(a);
        SCOPED_TRACE(command);
        ToolRun run = RunCommand(command + " 2>&1 >/dev/null");
        EXPECT_EQ(run.code, c.code & 0xFF) << run.output;
        if (c.code == 64) {
            EXPECT_EQ(run.output.rfind(c.message, 0), 0u) << run.output;
            EXPECT_NE(run.output.find("--writable-by-users PATH"), std::string::npos) << "no usage: " << run.output;
        } else {
            EXPECT_EQ(run.output.find("usage:"), std::string::npos) << run.output;
        }
    }
}

}  // namespace
