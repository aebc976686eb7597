// The stand-in's side of deployment: the machine's registry hive and who
// may write it, the renames recorded for the next start, the machine's
// shell folders, the run's account and its answer to elevation, named
// locks between processes, files held open by another program, and
// opening a log for appending.
#include "platform/file_faults.h"
#include "platform/files.h"
#include "platform/named_lock.h"
#include "platform/process_rights.h"
#include "platform/registry.h"
#include "platform/shell_folders.h"
#include "platform/standin/held_files.h"
#include "platform/standin/rights_standin.h"
#include "platform/standin/shell_standin.h"
#include "platform/standin/win32_standin.h"
#include "tests/support/sim_world.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

const char* const InUseText = "The process cannot access the file because it is being used by another process.";
const char* const Key = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\MAVO";

class Deployment : public ::testing::Test {
protected:
    std::string drive;

    void SetUp() override { Fresh("c"); }
    void TearDown() override { ResetWorld(); }

    // A new world on a new, empty drive C:.
    void Fresh(const std::string& part) {
        ResetWorld();
        std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        drive = FreshFolder("deployment-standin/" + test + "/" + part);
        StandInSetDriveFolder('C', drive.c_str());
    }
    std::string Hive(const char* leaf) const { return ReadWholeFile(drive + "/registry/" + leaf); }
    bool HiveExists(const char* leaf) const { return fs::exists(drive + "/registry/" + leaf); }
};

// ---- the registry's hives ----

TEST_F(Deployment, EachHiveHasItsFileAndOnlyAnAdministratorWritesTheMachines) {
    struct Case {
        const char* what;
        StandInAccount account;
        RegistryHive hive;
        bool writes;
    };
    const Case cases[] = {
        {"a user, own hive", StandInUser, RegistryUser, true},
        {"a user, machine", StandInUser, RegistryMachine, false},
        {"an administrator, machine", StandInAdministrator, RegistryMachine, true},
        {"LocalSystem, machine", StandInLocalSystem, RegistryMachine, true},
        {"an administrator, own hive", StandInAdministrator, RegistryUser, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fresh(c.what);
        StandInSetAccount(c.account);
        UseRegistryHive(c.hive);
        EXPECT_EQ(CurrentRegistryHive(), c.hive);
        EXPECT_EQ(RegistrySetString(Key, "DisplayName", "MAVO"), c.writes);
        EXPECT_EQ(RegistrySetNumber(Key, "NoModify", 1), c.writes);
        const char* file = c.hive == RegistryMachine ? "HKLM.reg" : "HKCU.reg";
        const char* other = c.hive == RegistryMachine ? "HKCU.reg" : "HKLM.reg";
        EXPECT_EQ(HiveExists(file), c.writes);
        EXPECT_FALSE(HiveExists(other));
        if (c.writes) {
            EXPECT_EQ(Hive(file), "MAVO registry 1\n[" + std::string(Key) +
                                      "]\n\"DisplayName\"=\"MAVO\"\n\"NoModify\"=dword:00000001\n");
        }
        std::string s;
        EXPECT_EQ(RegistryGetString(Key, "DisplayName", s), c.writes);
        // Back to the user's hive, which has nothing of the machine's.
        ResetRegistry();
        EXPECT_EQ(CurrentRegistryHive(), RegistryUser);
        EXPECT_EQ(RegistryKeyExists(Key), c.writes && c.hive == RegistryUser);
    }
}

TEST_F(Deployment, AUserReadsTheMachinesHiveButNeitherChangesNorDeletesIt) {
    StandInSetAccount(StandInAdministrator);
    UseRegistryHive(RegistryMachine);
    ASSERT_TRUE(RegistrySetString(Key, "DisplayName", "MAVO"));
    const std::string before = Hive("HKLM.reg");

    StandInSetAccount(StandInUser);
    std::string s;
    EXPECT_TRUE(RegistryGetString(Key, "DisplayName", s));
    EXPECT_EQ(s, "MAVO");
    EXPECT_FALSE(RegistrySetString(Key, "DisplayName", "other"));
    EXPECT_FALSE(RegistryDeleteKey(Key));
    // A key that is not there is gone, for anyone.
    EXPECT_TRUE(RegistryDeleteKey("Software\\Nothing"));
    EXPECT_EQ(Hive("HKLM.reg"), before);

    StandInSetAccount(StandInAdministrator);
    EXPECT_TRUE(RegistryDeleteKey(Key));
    EXPECT_FALSE(RegistryKeyExists(Key));
}

TEST_F(Deployment, RenamesAtRestartGoToTheMachinesHiveAsOneListOfStrings) {
    const std::string session = "System\\CurrentControlSet\\Control\\Session Manager";
    EXPECT_FALSE(ReplaceFileAtRestart("C:\\mavo\\~mv00001.tmp", "C:\\mavo\\mavo.exe"));
    EXPECT_FALSE(HiveExists("HKLM.reg"));

    StandInSetAccount(StandInAdministrator);
    // From the user's hive too: the list is the machine's.
    EXPECT_TRUE(ReplaceFileAtRestart("C:\\mavo\\~mv00001.tmp", "C:/mavo/mavo.exe"));
    EXPECT_TRUE(ReplaceFileAtRestart("C:\\mavo\\old.dll", ""));
    EXPECT_FALSE(HiveExists("HKCU.reg"));
    EXPECT_EQ(CurrentRegistryHive(), RegistryUser);

    const char entries[] = "\\??\\C:\\mavo\\~mv00001.tmp\0!\\??\\C:\\mavo\\mavo.exe\0\\??\\C:\\mavo\\old.dll\0";
    const std::string want(entries, sizeof entries);  // the last entry, empty, ends with the literal's own 0
    UseRegistryHive(RegistryMachine);
    std::string list;
    ASSERT_TRUE(RegistryGetString(session, "PendingFileRenameOperations", list));
    EXPECT_EQ(list, want);
    EXPECT_EQ(Hive("HKLM.reg"), "MAVO registry 1\n[" + session +
                                    "]\n\"PendingFileRenameOperations\"=\"\\\\??\\\\C:\\\\mavo\\\\~mv00001.tmp\\x00"
                                    "!\\\\??\\\\C:\\\\mavo\\\\mavo.exe\\x00\\\\??\\\\C:\\\\mavo\\\\old.dll\\x00\\x00\"\n");

    // Names that are no full path of a local file, or that would break the list.
    const std::pair<std::string, std::string> bad[] = {
        {"mavo.exe", "C:\\mavo\\mavo.exe"}, {"C:\\mavo\\a.tmp", "mavo.exe"},  {"", "C:\\mavo\\mavo.exe"},
        {"C:mavo.exe", "C:\\mavo.exe"},     {"\\\\server\\share\\a", "C:\\a"}, {"C:\\a\nb", "C:\\b"},
        {"C:\\a", std::string("C:\\b\0c", 6)},
    };
    for (const auto& [from, to] : bad) {
        SCOPED_TRACE(from + " -> " + to);
        EXPECT_FALSE(ReplaceFileAtRestart(from, to));
    }
    ASSERT_TRUE(RegistryGetString(session, "PendingFileRenameOperations", list));
    EXPECT_EQ(list, want);
}

// ---- the shell's folders ----

TEST_F(Deployment, TheMachinesShellFoldersStandWhereWindowsHasThemAndTakeTheirNames) {
    struct Case {
        const char* name;
        ShellFolder folder;
        const char* withoutProfile;
        const char* withProfile;  // USERPROFILE=C:\Users\An
    };
    const Case cases[] = {
        {"desktop", ShellDesktop, "", "C:\\Users\\An\\Desktop"},
        {"programs", ShellPrograms, "", "C:\\Users\\An\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs"},
        {"localappdata", ShellLocalAppData, "", "C:\\Users\\An\\AppData\\Local"},
        {"common-desktop", ShellCommonDesktop, "C:\\Users\\Public\\Desktop", "C:\\Users\\Public\\Desktop"},
        {"common-programs", ShellCommonPrograms, "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs",
         "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs"},
        {"common-appdata", ShellCommonAppData, "C:\\ProgramData", "C:\\ProgramData"},
        {"programfiles-x86", ShellProgramFilesX86, "C:\\Program Files (x86)", "C:\\Program Files (x86)"},
        // The folders a destination may never be.
        {"windows", ShellWindows, "C:\\Windows", "C:\\Windows"},
        {"programfiles", ShellProgramFiles, "C:\\Program Files", "C:\\Program Files"},
        {"profile", ShellProfile, "", "C:\\Users\\An"},
        {"documents", ShellDocuments, "", "C:\\Users\\An\\Documents"},
        {"appdata", ShellRoamingAppData, "", "C:\\Users\\An\\AppData\\Roaming"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh(c.name);
        ShellFolder which = ShellDesktop;
        ASSERT_TRUE(StandInShellFolderByName(c.name, which));
        EXPECT_EQ(which, c.folder);
        EXPECT_EQ(ShellFolderPath(which), c.withoutProfile);
        sim::SetEnvironment("USERPROFILE", "C:\\Users\\An\\");
        EXPECT_EQ(ShellFolderPath(which), c.withProfile);
        StandInSetShellFolder(which, "D:\\Elsewhere\\");
        EXPECT_EQ(ShellFolderPath(which), "D:\\Elsewhere");
        StandInSetShellFolder(which, "");
        EXPECT_EQ(ShellFolderPath(which), "");
        StandInSetShellFolder(which, nullptr);
        EXPECT_EQ(ShellFolderPath(which), c.withProfile);
        // Each folder is set alone.
        StandInSetShellFolder(which, "D:\\Only");
        for (const Case& o : cases) {
            if (o.folder == c.folder) continue;
            EXPECT_EQ(ShellFolderPath(o.folder), o.withProfile) << o.name;
        }
    }
    for (const char* name : {"Desktop", "common_desktop", "commondesktop", "programfiles-x64", "program-files", "roamingappdata",
                             "Windows", "userprofile", ""}) {
        ShellFolder which = ShellDesktop;
        EXPECT_FALSE(StandInShellFolderByName(name, which)) << name;
    }
}

// ---- the account and elevation ----

TEST_F(Deployment, TheAccountSaysWhatRightsTheRunHas) {
    EXPECT_FALSE(RunsAsAdministrator());
    EXPECT_FALSE(RunsAsLocalSystem());
    struct Case {
        StandInAccount account;
        bool administrator;
        bool system;
    };
    for (Case c : {Case{StandInAdministrator, true, false}, Case{StandInLocalSystem, true, true},
                   Case{StandInUser, false, false}}) {
        StandInSetAccount(c.account);
        EXPECT_EQ(RunsAsAdministrator(), c.administrator) << c.account;
        EXPECT_EQ(RunsAsLocalSystem(), c.system) << c.account;
    }
    StandInSetAccount(StandInLocalSystem);
    sim::Reset();
    EXPECT_FALSE(RunsAsAdministrator());
}

TEST_F(Deployment, ElevationStartsNothingAndAnswersWhatTheRunnerSet) {
    struct Case {
        const char* what;
        bool set;
        ElevationResult result;
        int code;
        int exitCodeAfter;  // the caller's variable starts at -7
    };
    const Case cases[] = {
        {"by default", false, ElevationDeclined, 0, -7},
        {"failed", true, ElevationFailed, 5, -7},
        {"ran, 0", true, ElevationRan, 0, 0},
        {"ran, 3010", true, ElevationRan, 3010, 3010},
        {"declined", true, ElevationDeclined, 0, -7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fresh(c.what);
        if (c.set) StandInSetElevation(c.result, c.code);
        std::vector<std::pair<std::string, ElevationResult>> seen;
        StandInSetElevationObserver([&](const std::string& a, ElevationResult r) { seen.push_back({a, r}); });
        int exitCode = -7;
        EXPECT_EQ(RunElevatedAndWait("/S /ALLUSERS", exitCode), c.result);
        EXPECT_EQ(exitCode, c.exitCodeAfter);
        exitCode = -7;
        EXPECT_EQ(RunElevatedAndWait("", exitCode), c.result);
        EXPECT_EQ(StandInElevationRequests(), (std::vector<std::string>{"/S /ALLUSERS", ""}));
        ASSERT_EQ(seen.size(), 2u);
        EXPECT_EQ(seen[0].first, "/S /ALLUSERS");
        EXPECT_EQ(seen[0].second, c.result);
        // Nothing ran: no process, no file.
        EXPECT_TRUE(Tree(drive).empty());
    }
}

// ---- named locks ----

// Another process: it tries to take the lock, writes '1' (taken) or '0' to
// its pipe and lives until told to end (its other pipe closed).
struct OtherProcess {
    pid_t pid = -1;
    int answer = -1;
    int hold = -1;

    bool Start(const std::string& name, bool machine) {
        int toParent[2], toChild[2];
        if (pipe(toParent) != 0 || pipe(toChild) != 0) return false;
        std::fflush(nullptr);
        pid = fork();
        if (pid == 0) {
            close(toParent[0]);
            close(toChild[1]);
            char took = TakeNamedLock(name, machine) ? '1' : '0';
            if (write(toParent[1], &took, 1) != 1) _exit(2);
            char c;
            while (read(toChild[0], &c, 1) > 0) {}
            _exit(0);
        }
        close(toParent[1]);
        close(toChild[0]);
        answer = toParent[0];
        hold = toChild[1];
        return pid > 0;
    }
    bool Took() {
        char c = 0;
        return read(answer, &c, 1) == 1 && c == '1';
    }
    void End() {
        close(hold);
        int status = 0;
        waitpid(pid, &status, 0);
        close(answer);
    }
};

TEST_F(Deployment, ANamedLockIsOneProcesssAtATimeAndGoesWithItsProcess) {
    for (bool machine : {false, true}) {
        SCOPED_TRACE(machine ? "Global" : "Local");
        OtherProcess other;
        ASSERT_TRUE(other.Start("MAVO.Setup_1", machine));
        ASSERT_TRUE(other.Took());
        EXPECT_FALSE(TakeNamedLock("MAVO.Setup_1", machine));
        // The other namespace's lock of that name is another lock.
        EXPECT_TRUE(TakeNamedLock("MAVO.Setup_1", !machine));
        other.End();
        EXPECT_TRUE(TakeNamedLock("MAVO.Setup_1", machine));
        EXPECT_TRUE(TakeNamedLock("MAVO.Setup_1", machine));
        ResetNamedLocks();
    }
    // The drive holds what the program writes, and no lock.
    EXPECT_FALSE(fs::exists(drive + "/registry/locks"));
}

TEST_F(Deployment, ResettingNamedLocksLetsAnotherProcessTakeThem) {
    ASSERT_TRUE(TakeNamedLock("MAVO", true));
    OtherProcess refused;
    ASSERT_TRUE(refused.Start("MAVO", true));
    EXPECT_FALSE(refused.Took());
    refused.End();

    ResetNamedLocks();
    OtherProcess taker;
    ASSERT_TRUE(taker.Start("MAVO", true));
    EXPECT_TRUE(taker.Took());
    taker.End();
}

TEST_F(Deployment, ANamedLockOfABadNameIsRefused) {
    for (const std::string& name : {std::string(), std::string("a b"), std::string("Global\\MAVO"),
                                    std::string("a/b"), std::string("..\\x"), std::string("Vi\xE1\xBB\x87t"),
                                    std::string("a\nb"), std::string(201, 'x')}) {
        EXPECT_FALSE(TakeNamedLock(name, false)) << name;
    }
    EXPECT_FALSE(fs::exists(drive + "/registry/locks") && !fs::is_empty(drive + "/registry/locks"));
    EXPECT_TRUE(TakeNamedLock(std::string(200, 'x'), false));
}

// A device without a drive C: is a machine of its own: the run gets its lock.
TEST_F(Deployment, WithoutADriveANamedLockIsTheProcesssOwn) {
    StandInSetDriveFolder('C', nullptr);
    EXPECT_TRUE(TakeNamedLock("MAVO.Setup", false));
    EXPECT_TRUE(TakeNamedLock("MAVO.Setup", false));
    EXPECT_FALSE(TakeNamedLock("a b", false));
    ResetNamedLocks();
    EXPECT_TRUE(TakeNamedLock("MAVO.Setup", true));
}

// ---- files held by another program ----

class HeldFiles : public Deployment {
protected:
    void SetUp() override {
        Deployment::SetUp();
        fs::create_directories(drive + "/mavo");
        WriteWholeFile(drive + "/mavo/data.txt", "data");
        WriteWholeFile(drive + "/mavo/new.tmp", "new");
    }
};

struct FileOperation {
    const char* what;
    bool (*run)();
};

const FileOperation Operations[] = {
    {"open for reading", [] {
         FileHandle f;
         bool ok = TryOpenForRead(f, "C:\\mavo\\data.txt");
         DiscardFile(f);
         return ok;
     }},
    {"open for appending", [] {
         FileHandle f;
         bool ok = TryOpenForAppend(f, "C:\\mavo\\data.txt");
         DiscardFile(f);
         return ok;
     }},
    {"replace onto it", [] { return TryReplaceFile("C:\\mavo\\new.tmp", "C:\\mavo\\data.txt"); }},
    {"replace it onto another", [] { return TryReplaceFile("C:\\mavo\\data.txt", "C:\\mavo\\moved.txt"); }},
    {"remove", [] { return TryRemoveFile("C:\\mavo\\data.txt"); }},
};

TEST_F(HeldFiles, AHeldFileRefusesEveryOperationAsInUseUntilReleased) {
    // However the held path and the program's name differ, as Windows names.
    const std::pair<const char*, const char*> names[] = {
        {"C:\\mavo\\data.txt", "C:\\mavo\\data.txt"},
        {"c:/MAVO/Data.TXT", "C:\\mavo\\DATA.txt"},
        {"C:\\mavo\\sub\\..\\data.txt", "c:\\MAVO\\SUB\\..\\DATA.TXT"},
    };
    for (const FileOperation& op : Operations) {
        for (auto [held, released] : names) {
            SCOPED_TRACE(std::string(op.what) + ", held as " + held);
            SetUp();
            StandInHoldFile(held);
            EXPECT_FALSE(op.run());
            EXPECT_EQ(FileErrorCode(), IoFileInUse);
            EXPECT_EQ(FileErrorText(), InUseText);
            EXPECT_EQ(ReadWholeFile(drive + "/mavo/data.txt"), "data");
            EXPECT_EQ(ReadWholeFile(drive + "/mavo/new.tmp"), "new");
            StandInReleaseFile(released);
            EXPECT_TRUE(StandInHeldFiles().empty());
            EXPECT_TRUE(op.run());
        }
    }
}

TEST_F(HeldFiles, OnlyTheHeldFileIsInUseAndANewRunHoldsNothing) {
    StandInHoldFile("C:\\mavo\\new.tmp");
    StandInHoldFile("C:\\MAVO\\NEW.TMP");
    EXPECT_EQ(StandInHeldFiles().size(), 1u);
    FileHandle f;
    EXPECT_TRUE(TryOpenForRead(f, "C:\\mavo\\data.txt"));
    DiscardFile(f);
    // A temporary's name another program holds is taken, as a file that is there.
    std::string temp;
    StandInHoldFile("C:\\mavo\\~mv00000.tmp");
    ASSERT_TRUE(TryCreateTemporary(f, "C:\\mavo\\", temp));
    EXPECT_EQ(temp, "C:\\mavo\\~mv00001.tmp");
    DiscardFile(f);

    ResetFiles();
    EXPECT_TRUE(StandInHeldFiles().empty());
    EXPECT_TRUE(TryRemoveFile("C:\\mavo\\new.tmp"));
}

TEST_F(HeldFiles, AStrictOpenOfAHeldFileIsARunTimeErrorOfItsOwnNumber) {
    StandInHoldFile("C:\\mavo\\data.txt");
    FileHandle f;
    EXPECT_EXIT(OpenForRead(f, "C:\\mavo\\data.txt"), ::testing::ExitedWithCode(IoFileInUse),
                "Runtime error 32: open 'C:\\\\mavo\\\\data.txt': file in use");
}

// ---- appending ----

TEST_F(Deployment, AnAppendedLogReachesTheDiskAtEachWriteAndKeepsWhatWasThere) {
    const std::string log = drive + "/setup.log";
    FileHandle a;
    ASSERT_TRUE(TryOpenForAppend(a, "C:\\setup.log"));
    WriteTextLine(a, "one");
    // On the disk before the file is closed.
    EXPECT_EQ(ReadWholeFile(log), "one\r\n");

    // A second writer in between (an elevated run of the same program):
    // each write goes to the end as it is then.
    FileHandle b;
    ASSERT_TRUE(TryOpenForAppend(b, "c:/SETUP.LOG"));
    WriteTextLine(b, "two");
    WriteTextLine(a, "three");
    EXPECT_EQ(ReadWholeFile(log), "one\r\ntwo\r\nthree\r\n");
    CloseFile(b);
    CloseFile(a);

    FileHandle again;
    ASSERT_TRUE(TryOpenForAppend(again, "C:\\setup.log"));
    WriteBlock(again, "four", 4);
    EXPECT_EQ(ReadWholeFile(log), "one\r\ntwo\r\nthree\r\nfour");
    CloseFile(again);
}

TEST_F(Deployment, AppendingRefusesWhatIsNoFileAtOnce) {
    fs::create_directories(drive + "/folder");
    fs::create_directories(drive + "/locked");
    ASSERT_EQ(mkfifo((drive + "/pipe.log").c_str(), 0666), 0);
    FileFaultReadOnlyFolder("C:\\locked");
    const std::pair<const char*, int> cases[] = {
        {"C:\\pipe.log", IoAccessDenied},          // a FIFO: never waited on
        {"C:\\folder", IoAccessDenied},            // a folder
        {"C:\\locked\\setup.log", IoAccessDenied},  // a folder that takes no file
        {"C:\\missing\\setup.log", IoFileNotFound},
    };
    for (auto [name, code] : cases) {
        FileHandle f;
        EXPECT_FALSE(TryOpenForAppend(f, name)) << name;
        EXPECT_EQ(f.fp, nullptr) << name;
        EXPECT_EQ(FileErrorCode(), code) << name;
    }
    EXPECT_FALSE(fs::exists(drive + "/locked/setup.log"));
}

}  // namespace
