// Faults the file layer can be told to have: each fails the operations a
// real full disk, refusing folder or failing file would, and nothing else.
#include "tests/support/sim_world.h"

#include "codec/lzh.h"

#include "codec/packed_file.h"
#include "platform/file_faults.h"
#include "platform/files.h"
#include "tests/files/create_for_write.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;
using ::testing::ExitedWithCode;

// Puts drive C on a fresh host folder for each test, tells the file layer to fail in one way, and
// compares both the reported error and the bytes left on the host. The layer is driven by Windows
// names, while results are looked up through host paths below root. The faults are state shared by
// the whole process, so they are cleared before and after each test. Failures that end the program
// run inside EXPECT_EXIT in a child process: its changes to memory are lost, but the files it
// wrote stay for the parent to inspect.
class FileFaultsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetWorld();
        root = FreshFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
        StandInSetDriveFolder('C', root.c_str());
        fs::create_directories(root + "/mavo");
        ClearFileFaults();
    }
    void TearDown() override {
        ClearFileFaults();
        StandInSetDriveFolder('C', nullptr);
    }
    std::string root;
};

void WriteFile(const std::string& name, const std::string& bytes) {
    FileHandle f;
    CreateForWrite(f, name);
    WriteBlock(f, bytes.data(), bytes.size());
    CloseFile(f);
}

TEST_F(FileFaultsTest, FullDiskStoresWhatFitsAcrossFilesThenFails) {
    // One allowance covers all files together: a.txt takes 50 of the 80 bytes and leaves 30 for
    // b.txt.
    FileFaultDiskFullAfter(80);
    WriteFile("C:\\mavo\\a.txt", std::string(50, 'a'));
    // The child starts with the 30 bytes left and stores them before it fails, so b.txt ends up
    // cut off. In the pattern each dot matches a backslash.
    EXPECT_EXIT(WriteFile("C:\\mavo\\b.txt", std::string(50, 'b')), ExitedWithCode(IoWriteError),
                "Runtime error 101: write 'C:.mavo.b.txt': disk write error");
    EXPECT_EQ(ReadWholeFile(root + "/mavo/a.txt"), std::string(50, 'a'));
    EXPECT_EQ(ReadWholeFile(root + "/mavo/b.txt"), std::string(30, 'b'));
    // Folders and empty files still come.
    EXPECT_TRUE(TryCreateFolder("C:\\mavo\\sub"));
    // The child's writes did not lower the parent's own allowance, which still has 30 bytes.
    // Without this call the 5000 bytes below would not fit.
    ClearFileFaults();
    WriteFile("C:\\mavo\\c.txt", std::string(5000, 'c'));
    EXPECT_EQ(fs::file_size(root + "/mavo/c.txt"), 5000u);
}

TEST_F(FileFaultsTest, FolderThatCannotBeCreatedWhateverItsSpelling) {
    FileFaultFolderCannotBeCreated("C:\\mavo\\new");
    // The spellings differ in case, in a closing backslash and in leaving out the drive.
    for (const char* name : {"C:\\mavo\\new", "c:\\MAVO\\NEW\\", "\\mavo\\New"}) {
        EXPECT_FALSE(TryCreateFolder(name)) << name;
        EXPECT_EQ(FileErrorText(), "Permission denied");
    }
    EXPECT_FALSE(FolderExists("C:\\mavo\\new"));
    EXPECT_TRUE(TryCreateFolder("C:\\mavo\\other"));
    fs::create_directories(root + "/media");
    // With the current folder moved inside the drive, "here" means C:\media\here, so the same name
    // below mavo can still be created.
    fs::current_path(root + "/media");
    FileFaultFolderCannotBeCreated("here");  // relative to the current folder
    EXPECT_FALSE(TryCreateFolder("C:\\media\\HERE"));
    EXPECT_TRUE(TryCreateFolder("C:\\mavo\\here"));
    // The current folder belongs to the process; left alone, later tests would start in this one's
    // media folder.
    fs::current_path(MAVO_BINARY_DIR);
}

TEST_F(FileFaultsTest, ReadOnlyFolderRefusesEveryChangeButIsRead) {
    WriteWholeFile(root + "/mavo/old.txt", "old");
    // This file lies outside the read-only folder, so the replace below can be refused only on
    // account of its target.
    WriteWholeFile(root + "/new.txt", "new");
    FileFaultReadOnlyFolder("C:\\MAVO\\");
    FileHandle f;
    std::string temp;
    EXPECT_FALSE(TryCreateForWrite(f, "C:\\mavo\\x.txt"));
    EXPECT_EQ(FileErrorText(), "Permission denied");
    EXPECT_EQ(FileErrorCode(), IoAccessDenied);
    EXPECT_FALSE(TryCreateTemporary(f, "C:\\mavo\\", temp));
    EXPECT_FALSE(TryCreateFolder("C:\\mavo\\sub"));
    EXPECT_FALSE(TryReplaceFile("C:\\new.txt", "C:\\mavo\\old.txt"));
    EXPECT_FALSE(TryRemoveFile("C:\\mavo\\old.txt"));
    EXPECT_EXIT(WriteFile("C:\\mavo\\x.txt", "x"), ExitedWithCode(IoAccessDenied),
                "Runtime error 5: create 'C:.mavo.x.txt': file access denied");
    ASSERT_TRUE(TryOpenForRead(f, "C:\\mavo\\old.txt"));
    char buf[3];
    ReadBlock(f, buf, 3);
    CloseFile(f);
    EXPECT_EQ(std::string(buf, 3), "old");
    // Outside the folder, and in folders below it, all goes on.
    EXPECT_TRUE(TryCreateFolder("C:\\elsewhere"));
    WriteFile("C:\\elsewhere\\y.txt", "y");
    // No refused call left a file behind, neither a temporary nor an empty x.txt.
    EXPECT_EQ(Tree(root + "/mavo"), std::vector<std::string>{"old.txt"});
}

TEST_F(FileFaultsTest, PayloadThatStopsReadingAfterItOpened) {
    WriteWholeFile(root + "/list.txt", "first\r\nsecond\r\nthird\r\n");
    // The first line with its ending takes 7 bytes, so the limit of 10 falls inside "second". The
    // second read must fail there and not return the 3 bytes it could get.
    FileFaultReadFailsAfter("c:\\LIST.TXT", 10);
    FileHandle f;
    ASSERT_TRUE(TryOpenForRead(f, "C:\\list.txt"));
    std::string line;
    ASSERT_TRUE(ReadTextLine(f, line));
    EXPECT_EQ(line, "first");
    EXPECT_EXIT(ReadTextLine(f, line), ExitedWithCode(IoReadError), "Runtime error 100: read 'C:.list.txt'");
    // The failing read ran in the child, so the parent still holds the file open and drops it
    // before the next opening.
    DiscardFile(f);
    ASSERT_TRUE(TryOpenForRead(f, "C:\\list.txt"));  // each opening starts again
    char buf[16];
    EXPECT_EQ(ReadUpTo(f, buf, 4), 4u);
    // Six bytes are left before the limit, yet the request for 16 fails as a whole: a fault is not
    // taken for the end of the file.
    EXPECT_EXIT(ReadUpTo(f, buf, 16), ExitedWithCode(IoReadError), "Runtime error 100: read");
    DiscardFile(f);
    ClearFileFaults();
    ASSERT_TRUE(TryOpenForRead(f, "C:\\list.txt"));
    EXPECT_EQ(ReadUpTo(f, buf, 16), 16u);
    CloseFile(f);
}

// The faults as the installer's copy meets them: no cut-off file under a
// real name, no earlier copy lost.
TEST_F(FileFaultsTest, UnpackingMeetsEachFault) {
    fs::create_directories(root + "/media");
    std::string data;
    // The loop stops at 100002 bytes, well past the 20000 at which the disk fills, so that fault
    // strikes part way through the output.
    for (int i = 0; data.size() < 100000; ++i) data += "line " + std::to_string(i) + "\r\n";
    std::string packed(PackedHeaderSize, '\0');
    packed[0] = 8;
    packed.replace(1, 8, "main.exe");
    // The unpacked size goes in lowest byte first: 100002 is 0x186A2, stored as A2 86 01 00.
    for (int i = 0; i < 4; ++i) packed[256 + i] = static_cast<char>(data.size() >> (8 * i));
    std::vector<std::uint8_t> stream = LZHPackBuffer(reinterpret_cast<const std::uint8_t*>(data.data()), data.size());
    packed.append(stream.begin(), stream.end());
    WriteWholeFile(root + "/media/main.exZ", packed);
    WriteWholeFile(root + "/mavo/main.exe", "earlier copy");

    // Exit code 99 is reached only if UnpackFile returns. The message names the temporary, which
    // shows that the bytes go there and not to main.exe.
    EXPECT_EXIT(
        {
            FileFaultDiskFullAfter(20000);
            UnpackFile("C:\\media\\main.exZ", "C:\\mavo");
            std::exit(99);
        },
        ExitedWithCode(IoWriteError), "Runtime error 101: write 'C:.mavo.~mv00000.tmp'");
    EXPECT_EXIT(
        {
            FileFaultReadFailsAfter("C:\\media\\main.exZ", 5000);
            UnpackFile("C:\\media\\main.exZ", "C:\\mavo");
            std::exit(99);
        },
        ExitedWithCode(IoReadError), "Runtime error 100: read 'C:.media.main.exZ'");
    EXPECT_EQ(Tree(root + "/mavo"), std::vector<std::string>{"main.exe"});
    EXPECT_EQ(ReadWholeFile(root + "/mavo/main.exe"), "earlier copy");

    // A refused folder does not end the program but shows a box, so the box is replaced by one
    // that checks its texts and is put back after the call.
    PackedFileBox = [](std::int16_t, std::int16_t, const std::string& text, const std::string& title) {
        EXPECT_EQ(title, "out");
        EXPECT_EQ(text, "file not found: C:\\mavo\\main.exe");
    };
    FileFaultReadOnlyFolder("C:\\mavo");
    UnpackFile("C:\\media\\main.exZ", "C:\\mavo");
    PackedFileBox = PackedBoxOnStderr;
    EXPECT_TRUE(PackedFileStopped);
    EXPECT_EQ(PackedFailureReason, "Permission denied");
    EXPECT_EQ(ReadWholeFile(root + "/mavo/main.exe"), "earlier copy");

    ClearFileFaults();
    UnpackFile("C:\\media\\main.exZ", "C:\\mavo");
    // The earlier refusal set this flag; a run that succeeds must not leave it standing.
    EXPECT_FALSE(PackedFileStopped);
    EXPECT_TRUE(ReadWholeFile(root + "/mavo/main.exe") == data);
}

}  // namespace
