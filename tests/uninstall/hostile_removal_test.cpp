// A removal that reads its paths from a record must never reach outside
// the product: links below the destination (or the destination itself)
// are not followed, a record naming the drive or a user's folder removes
// nothing, a removal that fails half way can be run again, another
// publisher's record of the same key is not ours, and a large record
// goes at the disk's pace.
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
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

class HostileRemoval : public ::testing::Test {
protected:
    void SetUp() override {
        drive = fs::temp_directory_path() / ("mavo-hostile-" + std::to_string(::getpid()) + "-" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(drive);
        fs::create_directories(own());
        Reset();
    }
    void TearDown() override {
        ClearFileFaults();
        StandInSetDriveFolder('C', nullptr);
        fs::remove_all(drive);
    }
    void Reset() {
        sim::Reset();
        StandInResetShellFolders();
        ResetForRun();
        StandInSetDriveFolder('C', drive.string().c_str());
        sim::SetEnvironment("USERPROFILE", "C:\\Users\\An");
    }
    fs::path own() const { return drive / "Users" / "An" / "AppData" / "Local" / "MAVO"; }
    RecordedFile Put(const std::string& rel, const std::string& bytes) {
        fs::create_directories((drive / rel).parent_path());
        media::Write(drive / rel, bytes);
        RecordedFile f;
        f.path = "C:\\" + rel;
        for (char& c : f.path) c = c == '/' ? '\\' : c;
        EXPECT_TRUE(MeasureFile(f.path, f.size, f.crc));
        return f;
    }
    // A record of these folders and files, with an entry, and the
    // uninstaller beside it.
    void Keep(InstallRecord r) {
        r.product = "MAVO";
        r.entry = UninstallKey();
        ASSERT_TRUE(RegistrySetString(r.entry, "DisplayName", "MAVO"));
        fs::create_directories(own());
        media::Write(own() / "install.rec", FormatInstallRecord(r));
        media::Write(own() / "Uninstall.exe", "program");
    }
    fs::path drive;
};

// The other folders are copies of the product's, byte for byte: what the
// uninstaller would remove if it followed the link.
TEST_F(HostileRemoval, LinksBelowOrInPlaceOfTheDestinationAreNotFollowed) {
    struct Case {
        const char* what;
        const char* link;    // below C:, made a link to the copy
        const char* copy;    // the copy elsewhere
    } cases[] = {
        {"a subfolder", "mavo/lessons", "backup/lessons"},
        {"the destination", "mavo", "backup"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Reset();
        InstallRecord r;
        r.folders = {"C:\\mavo"};
        r.files = {Put("mavo/main.exe", "main"), Put("mavo/lessons/one.dat", "one")};
        Keep(r);
        // The copy elsewhere, and the link in place of the folder.
        fs::create_directories(drive / c.copy);
        fs::copy(drive / c.link, drive / c.copy, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        fs::remove_all(drive / c.link);
        fs::create_directory_symlink(drive / c.copy, drive / c.link);
        const std::vector<std::string> copy = media::DriveFiles(drive / c.copy);

        EXPECT_EQ(RunUninstall("/S /LOG=C:\\u.log"), UninstallDone) << media::Read(drive / "u.log");
        fs::remove(drive / "u.log");
        EXPECT_EQ(media::DriveFiles(drive / c.copy), copy) << "nothing of the copy is touched";
        EXPECT_TRUE(fs::is_symlink(drive / c.link)) << "the link is the user's";
        fs::remove(drive / c.link);
        fs::remove_all(drive / "backup");
        fs::remove_all(drive / "mavo");
    }
}

// Two links pointing at each other, and one at its own folder: the count
// of what stays ends at once.
TEST_F(HostileRemoval, ALoopOfLinksEndsAtOnce) {
    InstallRecord r;
    r.folders = {"C:\\mavo"};
    r.files = {Put("mavo/main.exe", "main")};
    Keep(r);
    fs::create_directory_symlink(drive / "mavo" / "b", drive / "mavo" / "a");
    fs::create_directory_symlink(drive / "mavo" / "a", drive / "mavo" / "b");
    fs::create_directory_symlink(drive / "mavo", drive / "mavo" / "up");
    EXPECT_EQ(RunUninstall("/S"), UninstallDone);
    EXPECT_FALSE(fs::exists(drive / "mavo" / "main.exe"));
    EXPECT_TRUE(fs::is_symlink(drive / "mavo" / "up"));
}

// A record is a file a user may have written: one that names the drive or
// a folder of the system's or the user's removes nothing.
TEST_F(HostileRemoval, ARecordNamingAProtectedFolderRemovesNothing) {
    const char* const folders[] = {"C:", "C:\\Windows", "C:\\Users\\An", "C:\\Users\\An\\Documents",
                                   "C:\\Users\\An\\Desktop", "C:\\Users\\An\\AppData\\Local", "C:\\Program Files",
                                   "C:\\ProgramData", "C:\\Users"};
    for (const char* folder : folders) {
        SCOPED_TRACE(folder);
        Reset();
        InstallRecord r;
        r.folders = {folder};
        std::string rel = std::string(folder).size() > 3 ? std::string(folder).substr(3) + "/" : "";
        for (char& c : rel) c = c == '\\' ? '/' : c;
        r.files = {Put(rel + "important.doc", "the user's")};
        Keep(r);
        EXPECT_EQ(RunUninstall("/S"), UninstallIncomplete);
        EXPECT_TRUE(fs::exists(drive / (rel + "important.doc")));
        EXPECT_TRUE(fs::exists(own() / "install.rec"));
        EXPECT_TRUE(RegistryKeyExists(UninstallKey()));
        InstallRecord read;
        std::string why;
        EXPECT_FALSE(ReadInstallRecordFile("C:\\Users\\An\\AppData\\Local\\MAVO\\install.rec", read, why));
        EXPECT_NE(why.find("damaged: it names "), std::string::npos) << why;
        fs::remove(drive / (rel + "important.doc"));
    }
}

// Whatever step fails, the record and the entry both stay, and the next
// run finishes the job.
TEST_F(HostileRemoval, ARemovalThatFailsHalfWayCanBeRunAgain) {
    InstallRecord r;
    r.folders = {"C:\\mavo"};
    r.files = {Put("mavo/main.exe", "main")};
    Keep(r);
    FileFaultReadOnlyFolder("C:\\Users\\An\\AppData\\Local\\MAVO");
    EXPECT_EQ(RunUninstall("/S"), UninstallIncomplete);
    EXPECT_FALSE(fs::exists(drive / "mavo" / "main.exe"));
    EXPECT_TRUE(fs::exists(own() / "install.rec"));
    EXPECT_TRUE(RegistryKeyExists(UninstallKey())) << "the entry stays while the record does";
    ClearFileFaults();
    EXPECT_EQ(RunUninstall("/S"), UninstallDone);
    EXPECT_FALSE(fs::exists(own()));
    EXPECT_FALSE(RegistryKeyExists(UninstallKey()));
}

// One key, one product: the record of another publisher's product of that
// key is not this uninstaller's.
TEST_F(HostileRemoval, AnotherPublishersRecordOfTheKeyIsNotOurs) {
    InstallRecord r;
    r.publisher = "Another publisher";
    r.folders = {"C:\\mavo"};
    r.files = {Put("mavo/main.exe", "theirs")};
    Keep(r);
    EXPECT_EQ(RunUninstall("/S"), UninstallIncomplete);
    EXPECT_TRUE(fs::exists(drive / "mavo" / "main.exe"));
    InstallRecord read;
    std::string why;
    EXPECT_FALSE(ReadInstallRecordFile("C:\\Users\\An\\AppData\\Local\\MAVO\\install.rec", read, why));
    EXPECT_EQ(why, "the record of another product (Another publisher's MAVO)");
}

// Ten thousand recorded files in fifty folders all go, folders and all.
TEST_F(HostileRemoval, ALargeRecordIsRemovedWhole) {
    InstallRecord r;
    r.folders = {"C:\\mavo"};
    for (int i = 0; i < 10000; ++i) {
        RecordedFile f;
        f.path = "C:\\mavo\\d" + std::to_string(i % 50) + "\\f" + std::to_string(i) + ".dat";
        fs::create_directories(drive / "mavo" / ("d" + std::to_string(i % 50)));
        media::Write(drive / "mavo" / ("d" + std::to_string(i % 50)) / ("f" + std::to_string(i) + ".dat"), "x");
        f.size = 1;
        f.crc = 0x8CDC1683u;  // CRC-32 of "x"
        r.files.push_back(f);
    }
    Keep(r);
    EXPECT_EQ(RunUninstall("/S"), UninstallDone);
    EXPECT_FALSE(fs::exists(drive / "mavo"));
}

}  // namespace
