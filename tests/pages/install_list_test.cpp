// The install list: entries as written, its end, and the first pass that
// counts the records.
#include "tests/support/install_media.h"
#include "tests/support/sim_world.h"

#include "installer/install_list.h"
#include "platform/run_observer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// One "title|text" string for each box, in the order shown. SetUp empties it, so a test sees just
// its own boxes.
std::vector<std::string> BoxesShown;

class InstallListTest : public ::testing::Test {
protected:
    void SetUp() override {
        StartEngineForTest();
        dir = FreshFolder(std::string("list-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        old = fs::current_path();
        fs::current_path(dir);
        media::WriteInstallerFiles(dir);
        BoxesShown.clear();
        // A box here is answered by the simulated keyboard: the hook notes the box, then loads a
        // script that presses and releases Enter. It has to be set before a test opens a missing
        // file, since those paths show a box.
        Observer.boxShown = [](const std::string& title, const std::string& text) {
            BoxesShown.push_back(title + "|" + text);
            std::string error;
            ASSERT_TRUE(sim::LoadScript("wait 20\nkeydown Enter\nwait 40\nkeyup Enter\n", error));
        };
    }
    // Resetting the observer drops the hook, so boxes in later tests are neither recorded nor
    // answered by it.
    void TearDown() override {
        Observer = RunObserver{};
        StopGraphics();
        fs::current_path(old);
    }
    // Reads setup.inf from the current folder, which SetUp made the test's own, and returns the
    // entries before the end.
    std::vector<std::string> Entries() {
        InstallList list;
        OpenInstallList(list);
        std::vector<std::string> out;
        std::string e;
        while (NextListEntry(list, e)) out.push_back(e);
        EXPECT_FALSE(NextListEntry(list, e));  // and stays ended
        CloseInstallList(list);
        return out;
    }
    std::string dir;
    fs::path old;
};

TEST_F(InstallListTest, EntriesAreTakenAsWrittenUpToTheExactEndLine) {
    struct Case {
        const char* file;
        std::vector<std::string> entries;
    };
    // The first two lines are dropped whatever they hold. After them the end line must match byte
    // for byte: "[END]" and "[end] " with a trailing space are entries, and so is an empty line.
    // Spaces around a name stay.
    const Case cases[] = {
        {"h1\r\nh2\r\na.exZ\r\nb.daZ\r\n[end]\r\nc.exZ\r\n", {"a.exZ", "b.daZ"}},
        {"h1\nh2\n[end]\n", {}},
        {"h1\r\nh2\r\n a.exZ  \r\n[END]\r\n[end] \r\n\r\n[end]\r\n", {" a.exZ  ", "[END]", "[end] ", ""}},
        {"h1\r\nh2\r\na.exZ\r\nb.exZ", {"a.exZ", "b.exZ"}},  // no [end]: the end of the file ends it
        {"h1\r\nh2\r\n", {}},
        {"only one header", {}},
        {"", {}},
    };
    for (const Case& c : cases) {
        WriteWholeFile("setup.inf", c.file);
        EXPECT_EQ(Entries(), c.entries) << c.file;
    }
}

TEST_F(InstallListTest, LongLineIsCutAt255Bytes) {
    // The 45 bytes past the cut are dropped, not handed out as a second entry.
    WriteWholeFile("setup.inf", "h1\r\nh2\r\n" + std::string(300, 'a') + "\r\n[end]\r\n");
    std::vector<std::string> e = Entries();
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0], std::string(255, 'a'));
}

TEST_F(InstallListTest, RecordsAreWholeBlocksOf128Bytes) {
    // Division rounds down: 127 bytes give 0 records, and 100000 / 128 = 781.25 gives 781.
    const std::pair<std::size_t, std::int32_t> sizes[] = {{0, 0}, {127, 0}, {128, 1}, {255, 1}, {256, 2}, {100000, 781}};
    for (const auto& [size, records] : sizes) {
        WriteWholeFile("f.bin", std::string(size, 'x'));
        EXPECT_EQ(FileSizeInRecords("f.bin"), records) << size;
    }
    EXPECT_TRUE(BoxesShown.empty());
}

TEST_F(InstallListTest, MissingFileShowsItsNameAndCountsNothing) {
    EXPECT_EQ(FileSizeInRecords("gone.exZ"), 0);
    ASSERT_EQ(BoxesShown.size(), 1u);
    EXPECT_EQ(BoxesShown[0], "file not found|gone.exZ");
}

TEST_F(InstallListTest, TotalSumsTheEntriesAndAMissingOneShowsItsBox) {
    WriteWholeFile("a.exZ", std::string(1280, 'a'));
    WriteWholeFile("b.exZ", std::string(300, 'b'));
    WriteWholeFile("c.exZ", std::string(100, 'c'));
    WriteWholeFile("setup.inf", media::InstallList({"a.exZ", "missing.exZ", "b.exZ", "c.exZ"}));
    // Each file is rounded down before the sum: 1280 bytes give 10, the missing file 0, 300 bytes
    // 2 and 100 bytes 0. Summing the bytes first would give 1680 / 128 = 13.
    EXPECT_EQ(CountListTotal(), 12);
    ASSERT_EQ(BoxesShown.size(), 1u);
    EXPECT_EQ(BoxesShown[0], "file not found|missing.exZ");

    WriteWholeFile("setup.inf", media::InstallList({}));
    EXPECT_EQ(CountListTotal(), 0);
    // A name listed twice counts twice, 10 + 10.
    WriteWholeFile("setup.inf", media::InstallList({"a.exZ", "a.exZ"}, false));
    EXPECT_EQ(CountListTotal(), 20);
}

TEST_F(InstallListTest, MissingListEndsTheProgramWithARunTimeError) {
    // Unlike a missing entry, a missing list ends the process, so the call runs in a death test.
    EXPECT_EXIT(CountListTotal(), ::testing::ExitedWithCode(2), "Runtime error 2: open 'setup.inf'");
}

}  // namespace
