// Stored files: the marker and the rule that chooses them, the copy into
// a staged output, and every fault a packed file has (a cut, a longer
// file, a damaged checksum, Cancel, a full disk), with the same outcome.
#include "tests/support/random_bytes.h"
#include "tests/support/sim_world.h"

#include "codec/checksum_list.h"
#include "codec/lzh.h"
#include "codec/packed_file.h"
#include "codec/stored_copy.h"
#include "platform/files.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using ::testing::ExitedWithCode;
using Bytes = std::string;

const Bytes Marker("\0MAVOS", 6);

Bytes Field(const std::string& name) {
    Bytes f(PackedNameField, '\0');
    f[0] = static_cast<char>(name.size());
    f.replace(1, name.size(), name);
    return f;
}

Bytes SizeField(std::int64_t size) {
    Bytes s(4, '\0');
    for (int i = 0; i < 4; ++i) s[static_cast<std::size_t>(i)] = static_cast<char>(static_cast<std::uint64_t>(size) >> (8 * i));
    return s;
}

// A stored file as the format has it, written by hand.
Bytes StoredFile(const std::string& name, const Bytes& data, std::int64_t size = -1) {
    Bytes f = Field(name);
    f.replace(1 + name.size(), Marker.size(), Marker);
    return f + SizeField(size < 0 ? static_cast<std::int64_t>(data.size()) : size) + data;
}

Bytes PackedFile(const std::string& name, const Bytes& data) {
    std::vector<std::uint8_t> s = LZHPackBuffer(reinterpret_cast<const std::uint8_t*>(data.data()), data.size());
    return Field(name) + SizeField(static_cast<std::int64_t>(data.size())) + Bytes(s.begin(), s.end());
}

Bytes Text(std::size_t n, unsigned seed = 1) {
    Bytes b;
    for (unsigned i = seed; b.size() < n; ++i) b += "bai hoc " + std::to_string(i * 7919 % 1000) + " cua MAVO\r\n";
    b.resize(n);
    return b;
}

// Random bytes with a text byte in every `every` places: packing gains
// little, but something.
Bytes MostlyRandom(std::size_t n, std::size_t every, unsigned seed) {
    Bytes b = RandomBytes(n, seed);
    for (std::size_t i = 0; i < n; i += every) b[i] = 'a';
    return b;
}

std::uint32_t Crc(const Bytes& b) { return Crc32Update(0, b.data(), b.size()); }

int Polls = 0;
int CancelAtPoll = 0;
std::vector<std::int64_t> ReadAtPoll;
bool CountingStop() {
    ReadAtPoll.push_back(PackedBytesRead());
    return ++Polls == CancelAtPoll;
}

std::vector<std::string> Boxes;
void RecordBox(std::int16_t, std::int16_t, const std::string& text, const std::string& title) {
    Boxes.push_back(title + ": " + text);
}

class StoredFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetWorld();
        root = FreshFolder(std::string("stored-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        StandInSetDriveFolder('C', root.c_str());
        fs::create_directories(root + "/media");
        fs::create_directories(root + "/mavo");
        fs::create_directories(root + "/src");
        Polls = 0;
        CancelAtPoll = 0;
        ReadAtPoll.clear();
        Boxes.clear();
        PackedFileStop = CountingStop;
        PackedFileBox = RecordBox;
        PackedFileMayStore = true;
    }
    void TearDown() override {
        PackedFileStop = nullptr;
        PackedFileBox = PackedBoxOnStderr;
        PackedFileFatal = RunTimeIOError;
        PackedFileMayStore = false;
        NextUnpackCheck = UnpackCheck();
        StandInSetDriveFolder('C', nullptr);
    }
    // PackFile of data under name, from the source's own folder; the
    // packed file's bytes.
    Bytes Pack(const std::string& name, const Bytes& data) {
        WriteWholeFile(root + "/src/" + name, data);
        fs::path back = fs::current_path();
        fs::current_path(root + "/src");
        ::testing::internal::CaptureStdout();
        PackFile(name, "");
        ::testing::internal::GetCapturedStdout();
        fs::current_path(back);
        return ReadWholeFile(root + "/src/" + PackedName(name, ""));
    }
    void WriteMedia(const std::string& file, const Bytes& bytes) { WriteWholeFile(root + "/media/" + file, bytes); }
    std::string root;
};

TEST(StoredMarker, OnlyTheMarkerRightAfterTheNameMarksAStoredFile) {
    struct Case {
        const char* what;
        Bytes field;
        bool stored;
    };
    auto with = [](const std::string& name, std::size_t at, const Bytes& bytes) {
        Bytes f = Field(name);
        f.replace(at, bytes.size(), bytes);
        return f;
    };
    const std::string n249(249, 'v'), n250(250, 'v');
    const Case cases[] = {
        {"the marker after the name", with("clip.avi", 9, Marker), true},
        {"after the longest name that leaves room", with(n249, 250, Marker), true},
        {"after an empty name", with("", 1, Marker), true},
        {"an older packed file: zeros", Field("clip.avi"), false},
        {"one byte late", with("clip.avi", 10, Marker), false},
        {"without its NUL", with("clip.avi", 9, Bytes("\x01MAVOS")), false},
        {"cut short", with("clip.avi", 9, Marker.substr(0, 5)), false},
        {"lower case", with("clip.avi", 9, Bytes("\0mavos", 6)), false},
        {"a name of 250 bytes, and what fits of the marker", with(n250, 251, Bytes("\0MAVO", 5)), false},
    };
    for (const Case& c : cases) {
        Bytes f = c.field;
        f.resize(PackedNameField);
        EXPECT_EQ(IsStoredField(reinterpret_cast<const std::uint8_t*>(f.data())), c.stored) << c.what;
    }
    Bytes f = Field(n249);
    MarkStoredField(reinterpret_cast<std::uint8_t*>(f.data()));
    EXPECT_EQ(f, with(n249, 250, Marker));
}

// What PackFile writes, by the rule: stored files byte for byte as the
// format has them, packed ones as the codec packs them.
TEST_F(StoredFileTest, PackFileStoresWhatTheCodecCannotShrinkAndPacksTheRest) {
    const std::size_t MiB = 1 << 20;
    Bytes jpegLike = Text(30000) + RandomBytes(3 * MiB - 30000, 5);     // a little header, then noise
    Bytes halfText = Text(MiB, 2) + RandomBytes(2 * MiB, 6);             // a third of its samples pack well
    Bytes noisyEnd = RandomBytes(3 * MiB - 30000, 7) + Text(30000, 3);  // only the last sample packs
    struct Case {
        std::string name;
        Bytes data;
        bool stored;
    };
    const Case cases[] = {
        {"empty.dat", "", true},  // a stream of any input has a byte or more
        {"one.dat", "x", true},
        {"text.txt", Text(5000), false},
        {"noise.bin", RandomBytes(70000, 1), true},
        {"noise1.bin", MostlyRandom(200000, 50, 2), true},  // saves about 2 %
        {"noise2.bin", MostlyRandom(200000, 4, 3), false},  // saves well over 5 %
        {"whole.bin", RandomBytes(StoreSampleWhole, 4), true},
        {"wholetx.txt", Text(StoreSampleWhole + 1), false},
        {"video.avi", jpegLike, true},
        {"half.dat", halfText, false},
        {"tail.dat", noisyEnd, true},
        {std::string(245, 'n') + ".bin", RandomBytes(5000, 8), true},
        {std::string(246, 'n') + ".bin", RandomBytes(5000, 8), false},  // 250 bytes: no room for the marker
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes packed = Pack(c.name, c.data);
        EXPECT_FALSE(PackedFileStopped);
        if (c.stored) EXPECT_TRUE(packed == StoredFile(c.name, c.data));
        else EXPECT_TRUE(packed == PackedFile(c.name, c.data));
        fs::remove(root + "/src/" + c.name);
    }
    // Without the rule, every file is packed as before.
    PackedFileMayStore = false;
    EXPECT_TRUE(Pack("noise.bin", RandomBytes(70000, 1)) == PackedFile("noise.bin", RandomBytes(70000, 1)));
}

TEST_F(StoredFileTest, StoredFilesInstallWholeAndReadBack) {
    const Bytes inputs[] = {"", "x", RandomBytes(4096, 1), RandomBytes((1 << 20) + 1, 2), RandomBytes(5 << 20, 3)};
    int n = 0;
    for (const Bytes& data : inputs) {
        std::string name = "clip" + std::to_string(n++) + ".avi";
        SCOPED_TRACE(name);
        WriteMedia("clip.avZ", StoredFile(name, data));
        NextUnpackCheck = {true, name, static_cast<std::int32_t>(data.size()), Crc(data)};
        UnpackFile("C:\\media\\clip.avZ", "C:\\mavo");
        EXPECT_FALSE(PackedFileStopped);
        EXPECT_TRUE(ReadWholeFile(root + "/mavo/" + name) == data);
        PackedCheck check;
        ASSERT_TRUE(CheckPackedFile("C:\\media\\clip.avZ", check)) << check.problem;
        EXPECT_TRUE(check.isStored);
        EXPECT_EQ(check.stored, name);
        EXPECT_EQ(check.size, static_cast<std::int32_t>(data.size()));
        EXPECT_EQ(check.crc, Crc(data));
    }
    EXPECT_TRUE(Boxes.empty());
    EXPECT_EQ(Tree(root + "/mavo").size(), std::size(inputs));  // no temporary left
}

// Earlier packed files never carry the marker, whatever else their name
// field holds: they decode as before.
TEST_F(StoredFileTest, OlderPackedFilesStillDecode) {
    Bytes data = Text(20000) + RandomBytes(3000, 4);
    Bytes packed = PackedFile("main.exe", data);
    for (const Bytes& junk : {Bytes("MAVOS"), Bytes("\x01MAVOS"), Bytes("\0MAVO", 5), Bytes("\0\0MAVOS", 7)}) {
        Bytes file = packed;
        file.replace(9, junk.size(), junk);
        WriteMedia("main.exZ", file);
        UnpackFile("C:\\media\\main.exZ", "C:\\mavo");
        EXPECT_FALSE(PackedFileStopped);
        EXPECT_TRUE(ReadWholeFile(root + "/mavo/main.exe") == data);
        PackedCheck check;
        EXPECT_TRUE(CheckPackedFile("C:\\media\\main.exZ", check)) << check.problem;
        EXPECT_FALSE(check.isStored);
    }
}

// A stored file that is shorter or longer than its size field, or whose
// bytes do not have the checksum of the list, is damaged: nothing under
// its name, an earlier copy stays; without the list run-time error 100,
// with it the box of a damaged file, and the run goes on.
TEST_F(StoredFileTest, ACutLongerOrChangedStoredFileIsAReadError) {
    Bytes data = RandomBytes(300000, 9);
    Bytes good = StoredFile("main.exe", data);
    Bytes flipped = good;
    flipped[PackedHeaderSize + 150000] ^= 0x10;
    struct Case {
        const char* what;
        Bytes file;
        bool listed;  // the checksum list is there
        const char* problem;
    };
    const Case cases[] = {
        {"cut after the header", good.substr(0, PackedHeaderSize), false, "ends before"},
        {"cut by one byte", good.substr(0, good.size() - 1), false, "ends before"},
        {"cut in half", good.substr(0, good.size() / 2), true, "ends before"},
        {"one byte longer", good + "x", false, "bytes after"},
        {"a block longer", good + RandomBytes(1 << 20, 1), true, "bytes after"},
        {"a size one less", StoredFile("main.exe", data, 299999), false, "bytes after"},
        {"a size one more", StoredFile("main.exe", data, 300001), false, "ends before"},
        {"a flipped byte, checked", flipped, true, "checksum"},
    };
    WriteWholeFile(root + "/mavo/main.exe", "earlier copy");
    const UnpackCheck list{true, "main.exe", 300000, Crc(data)};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteMedia("main.exZ", c.file);
        EXPECT_EXIT(
            {
                if (c.listed) NextUnpackCheck = list;
                UnpackFile("C:\\media\\main.exZ", "C:\\mavo");
                std::exit(LastUnpack == UnpackDamaged && !PackedFileStopped ? 0 : 1);
            },
            ExitedWithCode(c.listed ? 0 : 100),
            c.listed ? "" : "Runtime error 100: read 'C:.media.main.exZ'");
        EXPECT_EQ(Tree(root + "/mavo"), std::vector<std::string>{"main.exe"});
        PackedCheck check;
        if (std::string(c.problem) != "checksum") {
            EXPECT_FALSE(CheckPackedFile("C:\\media\\main.exZ", check));
            EXPECT_NE(check.problem.find(c.problem), std::string::npos) << check.problem;
        }
    }
    EXPECT_EQ(ReadWholeFile(root + "/mavo/main.exe"), "earlier copy");
    // Without the list a flipped byte cannot be seen: the file installs as
    // it is, which is why media carry the list.
    WriteMedia("main.exZ", flipped);
    UnpackFile("C:\\media\\main.exZ", "C:\\mavo");
    EXPECT_TRUE(ReadWholeFile(root + "/mavo/main.exe") == flipped.substr(PackedHeaderSize));
}

TEST_F(StoredFileTest, CancelStopsTheCopyAtAPollAndKeepsTheEarlierCopy) {
    Bytes data = RandomBytes(6 << 20, 2);
    WriteMedia("clip.avZ", StoredFile("clip.avi", data));
    UnpackFile("C:\\media\\clip.avZ", "C:\\mavo");
    ASSERT_TRUE(ReadWholeFile(root + "/mavo/clip.avi") == data);
    // Large blocks, one poll each, and every byte counted as it is read.
    EXPECT_GE(Polls, 6);
    EXPECT_LE(Polls, (6 << 20) / (1 << 16));
    EXPECT_EQ(ReadAtPoll.back(), static_cast<std::int64_t>(data.size()));
    for (std::size_t i = 1; i < ReadAtPoll.size(); ++i) EXPECT_LE(ReadAtPoll[i] - ReadAtPoll[i - 1], 1 << 20);

    for (int at : {1, 3}) {
        SCOPED_TRACE(at);
        WriteWholeFile(root + "/mavo/clip.avi", "earlier copy");
        Polls = 0;
        CancelAtPoll = at;
        UnpackFile("C:\\media\\clip.avZ", "C:\\mavo");
        EXPECT_TRUE(PackedFileStopped);
        EXPECT_EQ(Polls, at);
        EXPECT_EQ(ReadWholeFile(root + "/mavo/clip.avi"), "earlier copy");
        EXPECT_EQ(Tree(root + "/mavo"), std::vector<std::string>{"clip.avi"});
    }
    EXPECT_TRUE(Boxes.empty());
}

// A source that takes long to read gets smaller blocks, so the poll after
// each still comes within a few tens of milliseconds.
TEST_F(StoredFileTest, SlowBlocksGetSmallerSoThePollsStayFrequent) {
    Bytes data = RandomBytes(1 << 20, 3);
    WriteMedia("clip.avZ", StoredFile("clip.avi", data));
    PackedFileStop = [] {
        ReadAtPoll.push_back(PackedBytesRead());
        ::usleep(40000);
        return ReadAtPoll.size() == 8;
    };
    UnpackFile("C:\\media\\clip.avZ", "C:\\mavo");
    ASSERT_EQ(ReadAtPoll.size(), 8u);
    std::vector<std::int64_t> blocks;
    for (std::size_t i = 0; i < ReadAtPoll.size(); ++i) blocks.push_back(ReadAtPoll[i] - (i == 0 ? 0 : ReadAtPoll[i - 1]));
    EXPECT_EQ(blocks, (std::vector<std::int64_t>{65536, 32768, 16384, 8192, 4096, 4096, 4096, 4096}));
}

TEST_F(StoredFileTest, AFullDiskPartWayLeavesNeitherTheFileNorItsTemporary) {
    Bytes data = RandomBytes(3 << 20, 4);
    WriteMedia("clip.avZ", StoredFile("clip.avi", data));
    WriteWholeFile(root + "/mavo/clip.avi", "earlier copy");
    EXPECT_EXIT(
        {
            std::signal(SIGXFSZ, SIG_IGN);
            rlimit limit;
            limit.rlim_cur = limit.rlim_max = 1 << 20;
            setrlimit(RLIMIT_FSIZE, &limit);
            UnpackFile("C:\\media\\clip.avZ", "C:\\mavo");
            std::exit(99);
        },
        ExitedWithCode(IoWriteError), "Runtime error 101: (write|close) 'C:.mavo.~mv00000.tmp'");
    EXPECT_EQ(Tree(root + "/mavo"), std::vector<std::string>{"clip.avi"});
    EXPECT_EQ(ReadWholeFile(root + "/mavo/clip.avi"), "earlier copy");
}

TEST_F(StoredFileTest, PackingStopsOrFailsAsPackingDoes) {
    Bytes data = RandomBytes(3 << 20, 5);
    CancelAtPoll = 2;
    Pack("clip.avi", data);
    EXPECT_TRUE(PackedFileStopped);
    EXPECT_EQ(Tree(root + "/src"), std::vector<std::string>{"clip.avi"});
    // A stored copy that would fill the disk.
    EXPECT_EXIT(
        {
            std::signal(SIGXFSZ, SIG_IGN);
            rlimit limit;
            limit.rlim_cur = limit.rlim_max = 1 << 20;
            setrlimit(RLIMIT_FSIZE, &limit);
            CancelAtPoll = 0;
            fs::current_path(root + "/src");
            ::testing::internal::CaptureStdout();
            PackFile("clip.avi", "");
            std::exit(99);
        },
        ExitedWithCode(IoWriteError), "Runtime error 101: (write|close) '~mv00000.tmp'");
    EXPECT_EQ(Tree(root + "/src"), std::vector<std::string>{"clip.avi"});
}

}  // namespace
