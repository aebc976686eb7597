// The uninstaller in the test process, where the file layer can refuse:
// what cannot be removed stays recorded, with the entry and the
// uninstaller, so that removing can be tried again; the exit code says so.
#include "installer/install_log.h"
#include "installer/install_record.h"
#include "installer/product.h"
#include "installer/run_state.h"
#include "installer/uninstall/uninstaller.h"
#include "platform/file_faults.h"
#include "platform/registry.h"
#include "platform/standin/shell_standin.h"
#include "platform/standin/sim_device.h"
#include "tests/support/install_media.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;

// Runs the uninstaller inside the test process on a simulated drive C, so that file faults can be
// switched on and off around it. Put writes a file and returns the record line that matches it,
// and the tests build their records from these lines. One test drives RunUninstall through a
// failed and a repeated removal, one calls RemoveInstalled directly for its counts, and one tries
// product names that must not become a folder.
class Removal : public ::testing::Test {
protected:
    void SetUp() override {
        drive = fs::temp_directory_path() / ("mavo-removal-" + std::to_string(::getpid()));
        fs::remove_all(drive);
        fs::create_directories(drive / "mavo" / "lessons");
        fs::create_directories(drive / "Users" / "An" / "AppData" / "Local" / "MAVO");
        // These resets clear state that lives as long as the process and would otherwise carry
        // over from the test before.
        sim::Reset();
        StandInResetShellFolders();
        ResetForRun();
        StandInSetDriveFolder('C', drive.string().c_str());
        // The uninstall folder is found from this: C:\Users\An gives
        // C:\Users\An\AppData\Local\MAVO.
        sim::SetEnvironment("USERPROFILE", "C:\\Users\\An");
    }
    void TearDown() override {
        // Done here and not only in the test, because a failed ASSERT leaves the test body early
        // and the faults would stay on for the next test.
        ClearFileFaults();
        StandInSetDriveFolder('C', nullptr);
        fs::remove_all(drive);
    }
    // A file below C: and its record line.
    RecordedFile Put(const std::string& rel, const std::string& bytes) {
        fs::create_directories((drive / rel).parent_path());
        media::Write(drive / rel, bytes);
        RecordedFile f;
        std::string windows = "C:\\" + rel;
        // "mavo/main.exe" becomes "C:\mavo\main.exe", the form that the record holds.
        for (char& c : windows) c = c == '/' ? '\\' : c;
        f.path = windows;
        // Size and checksum are taken from the file just written, so the uninstaller will find it
        // unchanged. EXPECT is used because ASSERT cannot stand in a function that returns a
        // value.
        EXPECT_TRUE(MeasureFile(windows, f.size, f.crc));
        return f;
    }
    fs::path drive;
};

TEST_F(Removal, AFileThatCannotBeRemovedStaysRecordedWithTheEntry) {
    InstallRecord r;
    r.product = "MAVO";
    r.folders = {"C:\\mavo"};
    r.files = {Put("mavo/main.exe", "main"), Put("mavo/lessons/one.dat", "one")};
    r.entry = UninstallKey();
    ASSERT_TRUE(RegistrySetString(r.entry, "DisplayName", "MAVO"));
    const fs::path own = drive / "Users" / "An" / "AppData" / "Local" / "MAVO";
    // RunUninstall gets no record from the caller; it reads this file from the uninstall folder.
    media::Write(own / "install.rec", FormatInstallRecord(r));
    media::Write(own / "Uninstall.exe", "program");
    // The file in lessons now refuses to go, while main.exe one level up can still be removed.
    FileFaultReadOnlyFolder("C:\\mavo\\lessons");

    EXPECT_EQ(RunUninstall("/S"), UninstallIncomplete);
    EXPECT_FALSE(fs::exists(drive / "mavo" / "main.exe"));
    EXPECT_TRUE(fs::exists(drive / "mavo" / "lessons" / "one.dat"));
    EXPECT_TRUE(RegistryKeyExists(r.entry));
    EXPECT_TRUE(fs::exists(own / "Uninstall.exe"));
    InstallRecord left;
    std::string why;
    ASSERT_TRUE(ReadInstallRecordFile("C:\\Users\\An\\AppData\\Local\\MAVO\\install.rec", left, why)) << why;
    // The record was written anew with only the file that is left, so a second try does not look
    // for main.exe again.
    ASSERT_EQ(left.files.size(), 1u);
    EXPECT_EQ(left.files[0].path, "C:\\mavo\\lessons\\one.dat");

    // Once the folder takes removals again, the second try ends it all.
    ClearFileFaults();
    // This run works from the shortened record of the first one.
    EXPECT_EQ(RunUninstall("/S"), UninstallDone);
    EXPECT_FALSE(fs::exists(drive / "mavo"));
    EXPECT_FALSE(RegistryKeyExists(r.entry));
    EXPECT_FALSE(fs::exists(own));
}

TEST_F(Removal, OnlyFoldersLeftEmptyGoAndNothingOutsideTheRecordIsTouched) {
    InstallRecord r;
    r.product = "MAVO";
    r.folders = {"C:\\mavo"};
    r.files = {Put("mavo/lessons/one.dat", "one")};
    // The returned line is dropped on purpose: a file on the drive that the record does not name.
    Put("elsewhere.txt", "not ours");
    // The same bytes as recorded, but in a folder of the user's own below ours.
    Put("mavo/mine/one.dat", "one");
    RemovalResult result = RemoveInstalled(r, nullptr);
    // Of the three files, lessons\one.dat is removed and mine\one.dat counts as stayed. The file
    // elsewhere.txt lies outside the recorded folder and is not counted at all.
    EXPECT_EQ(result.removed, 1);
    EXPECT_EQ(result.stayed, 1);
    EXPECT_EQ(result.failed, 0);
    EXPECT_FALSE(fs::exists(drive / "mavo" / "lessons"));
    EXPECT_TRUE(fs::exists(drive / "mavo" / "mine" / "one.dat"));
    EXPECT_TRUE(fs::exists(drive / "elsewhere.txt"));
}

// The key names the folder; a block's key is checked when it is read, and
// one that got past that still names no folder.
TEST_F(Removal, AProductKeyThatIsNoPlainNameGetsNoUninstallFolder) {
    for (const char* name : {"", "..", ".", "a\\b", "a/b", "con", "MAVO.", "x:y"}) {
        Product.id = name;
        EXPECT_EQ(UninstallFolder(), "") << name;
        EXPECT_EQ(RunUninstall("/S"), UninstallIncomplete) << name;
    }
    Product.id = "MAVO";
    EXPECT_EQ(UninstallFolder(), "C:\\Users\\An\\AppData\\Local\\MAVO");
}

}  // namespace
