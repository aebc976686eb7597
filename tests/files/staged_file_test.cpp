// Staged outputs: the target changes only at the commit, and the temporary
// goes on a drop, a failed commit and a run-time I/O error.
#include "tests/support/no_temporary.h"
#include "tests/support/sim_world.h"

#include "platform/file_faults.h"
#include "platform/files.h"
#include "platform/staged_file.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;
using ::testing::ExitedWithCode;

// Follows staged outputs from BeginStaged through writes to s.file up to CommitStaged, DropStaged
// or a run-time error, and checks that the target holds its old bytes until a commit succeeds. The
// fixture gives each test a fresh drive folder whose out.txt already has known text.
// RunTimeErrorCleanup is shared state tied to the pending output: it must be null once the output
// is finished or was never begun. NoTemporaryLeft then looks for leftovers on the host.
class StagedFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetWorld();
        root = FreshFolder(std::string("staged-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        StandInSetDriveFolder('C', root.c_str());
        WriteWholeFile(root + "/out.txt", "the earlier file");
    }
    void TearDown() override { StandInSetDriveFolder('C', nullptr); }
    std::string Target() { return ReadWholeFile(root + "/out.txt"); }
    std::string root;
};

TEST_F(StagedFileTest, TargetChangesOnlyWhenTheOutputIsCommitted) {
    StagedFile s;
    ASSERT_TRUE(BeginStaged(s, "C:\\out.txt"));
    // IsTemporaryName takes a bare name, so the folder is cut off first: for C:\~mv00000.tmp that
    // is the three characters C:\.
    EXPECT_TRUE(IsTemporaryName(s.temp.substr(FolderPart(s.temp).size()))) << s.temp;
    EXPECT_EQ(s.file.name, "C:\\out.txt");  // errors name the target
    WriteBlock(s.file, "new", 3);
    EXPECT_EQ(Target(), "the earlier file");
    EXPECT_FALSE(NoTemporaryLeft(root));  // the helper sees the temporary the program made
    ASSERT_TRUE(CommitStaged(s));
    EXPECT_EQ(Target(), "new");
    EXPECT_TRUE(NoTemporaryLeft(root));
    // A hook left behind would have a later run-time error clean up an output that is already
    // finished.
    EXPECT_EQ(RunTimeErrorCleanup, nullptr);
}

TEST_F(StagedFileTest, DropKeepsTheEarlierFileAndRemovesTheTemporary) {
    StagedFile s;
    ASSERT_TRUE(BeginStagedIn(s, "C:\\", "C:\\out.txt"));
    WriteBlock(s.file, "half", 4);
    DropStaged(s);
    EXPECT_EQ(Target(), "the earlier file");
    EXPECT_TRUE(NoTemporaryLeft(root));
    EXPECT_EQ(RunTimeErrorCleanup, nullptr);
    DropStaged(s);  // nothing pending: nothing happens
}

TEST_F(StagedFileTest, CommitThatCannotReplaceRemovesTheTemporaryAndSaysWhy) {
    // A folder with something in it cannot be replaced by a file, yet it does not hinder the
    // temporary, so the failure comes only at the commit.
    fs::create_directories(root + "/busy/inside");
    StagedFile s;
    ASSERT_TRUE(BeginStaged(s, "C:\\busy"));
    WriteBlock(s.file, "x", 1);
    EXPECT_FALSE(CommitStaged(s));
    // The reason is kept in the staged file itself, where the caller finds it after the temporary
    // has been removed.
    EXPECT_NE(s.failCode, 0);
    EXPECT_FALSE(s.failText.empty());
    EXPECT_TRUE(fs::is_directory(root + "/busy/inside"));
    EXPECT_TRUE(NoTemporaryLeft(root));
}

TEST_F(StagedFileTest, FolderThatTakesNoFileBeginsNothing) {
    StagedFile s;
    EXPECT_FALSE(BeginStaged(s, "C:\\nowhere\\out.txt"));
    EXPECT_EQ(RunTimeErrorCleanup, nullptr);
    EXPECT_TRUE(NoTemporaryLeft(root));
}

// A run-time error part way (a full disk at the write, at the close, or
// any strict failure elsewhere) ends the program without the temporary.
TEST_F(StagedFileTest, RunTimeErrorWhilePendingRemovesTheTemporary) {
    struct Case {
        const char* what;
        void (*fail)(StagedFile&);
        int code;
    };
    // Only 2 of the 5 bytes fit. The close belongs to the case because buffered bytes may reach
    // the disk only then. The second case fails on an unrelated file while the output is pending.
    const Case cases[] = {
        {"write", [](StagedFile& s) { FileFaultDiskFullAfter(2); WriteBlock(s.file, "three", 5); CloseStaged(s); }, 101},
        {"other", [](StagedFile&) { FileHandle f; OpenForRead(f, "C:\\missing.txt"); }, 2},
    };
    for (const Case& c : cases) {
        // Code 90 means that nothing was begun and 91 that no error came. _Exit runs no exit
        // handlers, so they cannot hide a missing cleanup.
        EXPECT_EXIT(
            {
                StagedFile s;
                if (!BeginStaged(s, "C:\\out.txt")) std::_Exit(90);
                c.fail(s);
                std::_Exit(91);
            },
            ExitedWithCode(c.code), "Runtime error")
            << c.what;
        EXPECT_EQ(Target(), "the earlier file") << c.what;
        EXPECT_TRUE(NoTemporaryLeft(root)) << c.what;
    }
}

TEST(TemporaryName, IsTheFormTheProgramGivesItsTemporaries) {
    // The number has exactly five digits, so four, six or a letter among them are refused, while
    // the case of the letters does not matter.
    const std::pair<const char*, bool> cases[] = {
        {"~mv00000.tmp", true}, {"~MV12345.TMP", true}, {"~mv99999.Tmp", true},
        {"~mv0000.tmp", false}, {"~mv000000.tmp", false}, {"~mv0000a.tmp", false},
        {"mv00000.tmp", false}, {"~mv00000.tmpx", false}, {"out.txt.mavo-tmp", false}, {"", false},
    };
    for (const auto& [name, is] : cases) EXPECT_EQ(IsTemporaryName(name), is) << name;
}

}  // namespace
