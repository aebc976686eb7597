// Packed files: the naming rule, unpacking into folders, the handled
// failures and their boxes, stored names that would write elsewhere,
// cancel, damaged files, and outputs that appear only when complete.
#include "tests/support/random_bytes.h"
#include "tests/support/sim_world.h"

#include "codec/checksum_list.h"
#include "codec/lzh.h"
#include "codec/packed_file.h"
#include "codec/stored_copy.h"
#include "codec/stored_path.h"
#include "platform/files.h"
#include "platform/sha256.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using ::testing::ExitedWithCode;
using Bytes = std::string;

// One call of the box hook, kept so that a test can compare title and text after UnpackFile
// returns.
struct Box {
    std::string title;
    std::string text;
};
// The hooks are plain functions and cannot reach the fixture, so what they record lives in globals
// that SetUp clears.
std::vector<Box> Boxes;
// The hook gets the text before the title, but Box holds the title first, hence the swap in the
// braces. The position is checked here, so a box shown elsewhere fails whichever test caused it.
void RecordBox(std::int16_t x, std::int16_t y, const std::string& text, const std::string& title) {
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 100);
    Boxes.push_back({title, text});
}

// Polls: their number, and the one at which the Cancel button is held.
int Polls = 0;
// 0 means no cancel, because Polls is already 1 when the first comparison is made.
int CancelAtPoll = 0;
// Answers true for a single poll and false again afterwards. A decoder that went on polling after
// the cancel would therefore push Polls past CancelAtPoll, which the cancel test would notice.
bool CountingStop() {
    ++Polls;
    return Polls == CancelAtPoll;
}

std::vector<std::string> Fatals;
// Takes the place of RunTimeIOError, which ends the process. This one returns, so a test can run
// many damaged files in one process and see what UnpackFile does after the failure.
void RecordFatal(int code, const std::string& operation, const std::string& name) {
    Fatals.push_back(std::to_string(code) + " " + operation + " " + name);
}

// Builds the header by hand: a length byte, the name, zeros up to PackedNameField, then the size
// with its low byte first, so 10000 (0x2710) is stored as 10 27 00 00. The size is a separate
// argument so that tests can state one that does not fit the stream. The length byte limits the
// name to 255 bytes.
Bytes Header(const std::string& name, std::int32_t size) {
    Bytes h(PackedHeaderSize, '\0');
    h[0] = static_cast<char>(name.size());
    h.replace(1, name.size(), name);
    for (int i = 0; i < 4; ++i) h[PackedNameField + i] = static_cast<char>(static_cast<std::uint32_t>(size) >> (8 * i));
    return h;
}

// The stream alone, without a header, so that damage tests can join it to a header that names
// another size.
Bytes Stream(const Bytes& data) {
    std::vector<std::uint8_t> stream = LZHPackBuffer(reinterpret_cast<const std::uint8_t*>(data.data()), data.size());
    return Bytes(stream.begin(), stream.end());
}

// A whole packed file: the header gives the true size of the data. The name goes in unchecked,
// which lets the hostile names through.
Bytes Packed(const std::string& name, const Bytes& data) {
    return Header(name, static_cast<std::int32_t>(data.size())) + Stream(data);
}

// Repeatable text that packs well but is not one plain run: the numbers go 0, 919, 838 and so on.
// The last line is cut to make exactly n bytes, and n = 0 gives an empty string.
Bytes Text(std::size_t n) {
    Bytes b;
    for (int i = 0; b.size() < n; ++i) b += "line " + std::to_string(i * 7919 % 1000) + " of the payload\r\n";
    b.resize(n);
    return b;
}

// Maps drive C: to a fresh folder, so C:\media\x and root/media/x are the same file: tests hand
// the first form to the code and look at the disk through the second. The box and stop hooks are
// replaced for every test, while the fatal hook stays real unless a test sets RecordFatal.
class PackedFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetWorld();
        // The folder is named after the running test, so tests do not see each other's files.
        root = FreshFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
        StandInSetDriveFolder('C', root.c_str());
        fs::create_directories(root + "/media");
        fs::create_directories(root + "/mavo");
        Boxes.clear();
        Fatals.clear();
        Polls = 0;
        CancelAtPoll = 0;
        PackedFileBox = RecordBox;
        PackedFileStop = CountingStop;
        PackedFileStopped = false;
    }
    void TearDown() override {
        PackedFileBox = PackedBoxOnStderr;
        PackedFileStop = nullptr;
        // SetUp does not touch this hook, so it must be put back here. Otherwise a test that set
        // RecordFatal would hand it on, and the next test that expects the process to exit would
        // fail.
        PackedFileFatal = RunTimeIOError;
        StandInSetDriveFolder('C', nullptr);
    }
    void WritePacked(const std::string& file, const Bytes& bytes) { WriteWholeFile(root + "/media/" + file, bytes); }
    std::string root;
};

// The last letter of the extension becomes Z, and the sub folder goes between the source's folder
// and its name, with one backslash whether or not it ends in one. Only the last dot counts, so
// a.b.c gives a.b.Z. In "x." the extension is empty and the dot itself is replaced.
TEST(PackedName, ExtensionEndsInZInTheSubFolder) {
    struct Case {
        const char* source;
        const char* sub;
        const char* packed;
    };
    const Case cases[] = {
        {"main.exe", "", "main.exZ"},
        {"main.exe", "pk", "pk\\main.exZ"},
        {"main.exe", "pk\\", "pk\\main.exZ"},
        {"C:\\src\\main.exe", "", "C:\\src\\main.exZ"},
        {"C:\\src\\main.exe", "out", "C:\\src\\out\\main.exZ"},
        {"data/lesson.dat", "", "data/lesson.daZ"},
        {"a.b.c", "", "a.b.Z"},
        {"x.", "", "xZ"},
        {"readme", "", "readme"},  // no extension: PackFile refuses it
    };
    for (const Case& c : cases) EXPECT_EQ(PackedName(c.source, c.sub), c.packed) << c.source;
}

// An empty result means that the name may be used; anything else is the reason against it. The
// second argument asks for valid UTF-8 as well.
TEST(StoredName, OnlyNamesBelowTheFolderThatWindowsKeepsAreSafe) {
    // Several of these are near misses: console.txt merely begins like a device name, COM0 is not
    // refused, and 255 bytes is the most that the length byte can state.
    const std::string good[] = {"main.exe", "a", ".hidden", "...x", "Vi\xA1t Nam.txt", "console.txt", "COM0",
                                "sub\\x", "a\\b\\c\\d.txt", ".git\\config", "docs\\H\xC6\xB0\xE1\xBB\x9Bng d\xE1\xBA\xABn.txt",
                                std::string(255, 'a')};
    for (const std::string& n : good) EXPECT_EQ(StoredNameProblem(n, false), "") << n;
    // The checks hold for each part of a path, so con\x and x\nul fail like CON. Case, an
    // extension or a space before the dot does not hide a device name, and neither does the
    // superscript digit in COM\xC2\xB9. The name with a zero byte is given its length 3, since a
    // plain literal would end at the a.
    const std::string bad[] = {"",        ".",         "..",          "..\\evil.exe", "../evil.exe", "sub/x",
                               "C:x",     "\\x",       "/etc/passwd", "a:stream",     std::string("a\0b", 3),
                               "a\x01z",  "tab\there", "x\x7f",       "CON",          "nul.txt",     "Lpt1",
                               "com9.x",  "con.sole",  "what?",       "a*b",          "a<b",         "a|b",
                               "say\"",   "dot.",      "space ",      std::string(256, 'a'),
                               "sub\\",   "a\\\\b",    "a\\.\\b",      "a\\..\\b",      "con\\x",      "a.\\x",
                               "a \\x",   "x\\nul",    "CON .txt",    "conin$",       "COM\xC2\xB9.txt", "sub\\lpt3.log"};
    for (const std::string& n : bad) EXPECT_NE(StoredNameProblem(n, false), "") << n;
    // On media whose names are UTF-8 they must be UTF-8 too.
    const std::string notUtf8[] = {"Vi\xA1t.txt", "a\xC3", "\xC0\xAF.txt", "\xED\xA0\x80.txt", "\xF4\x90\x80\x80"};
    for (const std::string& n : notUtf8) {
        EXPECT_EQ(StoredNameProblem(n, false), "") << n;
        EXPECT_NE(StoredNameProblem(n, true), "") << n;
    }
    EXPECT_EQ(StoredNameProblem("docs\\b\xC3\xA0i 1.txt", true), "");
}

TEST_F(PackedFileTest, PackFileWritesHeaderAndStreamBesideTheSource) {
    fs::create_directories(root + "/src/pk");
    Bytes data = Text(10000);
    WriteWholeFile(root + "/src/main.exe", data);
    ::testing::internal::CaptureStdout();
    PackFile("C:\\src\\main.exe", "");
    PackFile("C:\\src\\main.exe", "pk");
    std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(out,
              "Compress: C:\\src\\main.exe\nCompress: C:\\src\\main.exZ\n"
              "Compress: C:\\src\\main.exe\nCompress: C:\\src\\pk\\main.exZ\n");
    // The name field holds the source name exactly as passed.
    Bytes expected = Packed("C:\\src\\main.exe", data);
    EXPECT_TRUE(ReadWholeFile(root + "/src/main.exZ") == expected);
    EXPECT_TRUE(ReadWholeFile(root + "/src/pk/main.exZ") == expected);
    EXPECT_FALSE(PackedFileStopped);
    // The full listing also shows that no temporary is left behind. Upper case sorts first, so
    // main.exZ comes before main.exe.
    EXPECT_EQ(Tree(root + "/src"), (std::vector<std::string>{"main.exZ", "main.exe", "pk", "pk/main.exZ"}));
}

TEST_F(PackedFileTest, RoundTripsThroughTheFilesIntoFoldersWithAndWithoutBackslash) {
    // Covers no data, one byte, a long run, sizes one below, at and one above 4096, and finally
    // text followed by random bytes, so that the packer meets a change of data within one file.
    const Bytes inputs[] = {"", "x", Bytes(4095, 'a'), Text(4096), RandomBytes(4097, 1), Text(70000) + RandomBytes(30000, 2)};
    fs::path back = fs::current_path();
    fs::create_directories(root + "/src");
    // PackFile stores the name as it is passed, and UnpackFile refuses a stored name with a drive.
    // The test therefore has to stand in the source folder and pass the bare name.
    fs::current_path(root + "/src");  // packed under their plain names
    int n = 0;
    for (const Bytes& data : inputs) {
        std::string name = "file" + std::to_string(n++) + ".dat";
        WriteWholeFile(root + "/src/" + name, data);
        ::testing::internal::CaptureStdout();
        PackFile(name, "");
        ::testing::internal::GetCapturedStdout();
        std::string packed = "C:\\src\\" + name.substr(0, name.size() - 1) + "Z";
        for (const char* folder : {"C:\\mavo", "C:\\mavo\\"}) {
            // Without this, the pass with the trailing backslash could succeed on the file that
            // the pass before it wrote.
            fs::remove(root + "/mavo/" + name);
            UnpackFile(packed, folder);
            EXPECT_FALSE(PackedFileStopped) << name;
            EXPECT_TRUE(ReadWholeFile(root + "/mavo/" + name) == data) << name << " into " << folder;
        }
    }
    fs::current_path(back);
    EXPECT_TRUE(Boxes.empty());
    EXPECT_EQ(Tree(root + "/mavo").size(), std::size(inputs));  // no temporary files
}

TEST_F(PackedFileTest, EmptyFolderMeansTheCurrentFolder) {
    WritePacked("main.exZ", Packed("main.exe", "hello"));
    // The current folder belongs to the whole process, so it is saved here and put back once the
    // file is unpacked.
    fs::path back = fs::current_path();
    fs::create_directories(root + "/cur");
    fs::current_path(root + "/cur");
    UnpackFile("C:\\media\\main.exZ", "");
    fs::current_path(back);
    EXPECT_EQ(ReadWholeFile(root + "/cur/main.exe"), "hello");
}

TEST_F(PackedFileTest, SizeZeroReadsNoStreamAndCreatesAnEmptyFile) {
    // The same file with any other size would be a read error, as the "header only" damage case
    // shows.
    WritePacked("empty.txZ", Header("empty.txt", 0));  // no stream at all
    UnpackFile("C:\\media\\empty.txZ", "C:\\mavo");
    EXPECT_TRUE(fs::exists(root + "/mavo/empty.txt"));
    EXPECT_EQ(fs::file_size(root + "/mavo/empty.txt"), 0u);
    EXPECT_FALSE(PackedFileStopped);
    EXPECT_TRUE(Boxes.empty());
}

TEST_F(PackedFileTest, MissingPackedFileShowsTheInBoxAndDoesNotCancel) {
    PackedFileStopped = true;  // cleared at the start of every file
    UnpackFile("C:\\media\\nothere.exZ", "C:\\mavo");
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].title, "in");
    // Compared whole: this text ends in a space and names no file, unlike the one in the "out"
    // box.
    EXPECT_EQ(Boxes[0].text, "file not found ");
    EXPECT_FALSE(PackedFileStopped);
    EXPECT_TRUE(Tree(root + "/mavo").empty());
}

TEST_F(PackedFileTest, OutputThatCannotBeCreatedShowsTheOutBoxAndCancels) {
    WritePacked("main.exZ", Packed("main.exe", "data"));
    fs::create_directories(root + "/mavo/main.exe");  // a folder of that name
    struct Case {
        const char* folder;
        const char* text;
    };
    const Case cases[] = {
        {"C:\\nosuch", "file not found: C:\\nosuch\\main.exe"},
        {"C:\\mavo", "file not found: C:\\mavo\\main.exe"},
    };
    for (const Case& c : cases) {
        Boxes.clear();
        UnpackFile("C:\\media\\main.exZ", c.folder);
        ASSERT_EQ(Boxes.size(), 1u) << c.folder;
        EXPECT_EQ(Boxes[0].title, "out");
        EXPECT_EQ(Boxes[0].text, c.text);
        EXPECT_TRUE(PackedFileStopped);
    }
    EXPECT_EQ(PackedFailureReason, std::strerror(EISDIR));
    EXPECT_EQ(Tree(root + "/mavo"), std::vector<std::string>{"main.exe"});
    EXPECT_FALSE(fs::exists(root + "/nosuch"));
}

// A new file takes its free name in one move; only a file already under
// that name goes to the owner's hook, which may keep it.
std::vector<std::string> Asked;
bool KeepAnswer = true;
bool AskReplacing(const std::string& target) {
    Asked.push_back(target);
    return KeepAnswer;
}

TEST_F(PackedFileTest, OnlyAFileAlreadyThereIsTheReplacingHooksToKeep) {
    WritePacked("main.exZ", Packed("main.exe", "new"));
    struct Case {
        const char* earlier;  // nullptr: no file there
        bool answer;
        const char* after;
        bool asked;
    };
    const Case cases[] = {
        {nullptr, false, "new", false},
        {"old", true, "new", true},
        {"old", false, "old", true},
    };
    PackedFileReplacing = AskReplacing;
    for (const Case& c : cases) {
        fs::remove_all(root + "/mavo");
        fs::create_directories(root + "/mavo");
        if (c.earlier != nullptr) WriteWholeFile(root + "/mavo/main.exe", c.earlier);
        Asked.clear();
        Boxes.clear();
        KeepAnswer = c.answer;
        UnpackFile("C:\\media\\main.exZ", "C:\\mavo");
        EXPECT_EQ(ReadWholeFile(root + "/mavo/main.exe"), c.after) << c.after;
        EXPECT_EQ(Asked, c.asked ? std::vector<std::string>{"C:\\mavo\\main.exe"} : std::vector<std::string>{});
        EXPECT_EQ(Boxes.size(), c.answer || c.earlier == nullptr ? 0u : 1u);
        EXPECT_EQ(Tree(root + "/mavo"), std::vector<std::string>{"main.exe"});
    }
    PackedFileReplacing = nullptr;
}

// The size and CRC-32 the record takes are those of the placed file as
// zlib reads it back, packed or stored; a file not placed gives none.
TEST_F(PackedFileTest, TheSizeAndCrcTakenWhileWritingAreThoseOnDisk) {
    const Bytes text = Text(70000), random = RandomBytes(100000, 3);
    Bytes stored = Header("r.bin", static_cast<std::int32_t>(random.size())) + random;
    MarkStoredField(reinterpret_cast<std::uint8_t*>(stored.data()));
    WritePacked("t.txZ", Packed("t.txt", text));
    WritePacked("r.biZ", stored);
    WritePacked("e.txZ", Packed("e.txt", ""));
    for (const char* name : {"t.txt", "r.bin", "e.txt"}) {
        std::string packed = std::string("C:\\media\\") + name;
        packed.back() = 'Z';
        UnpackFile(packed, "C:\\mavo");
        ASSERT_EQ(LastUnpack, UnpackInstalled) << name;
        const Bytes onDisk = ReadWholeFile(root + "/mavo/" + name);
        EXPECT_EQ(PackedPlacedSize, static_cast<std::int64_t>(onDisk.size())) << name;
        EXPECT_EQ(PackedPlacedCrc, crc32(0, reinterpret_cast<const Bytef*>(onDisk.data()), static_cast<uInt>(onDisk.size())))
            << name;
    }
    fs::create_directories(root + "/mavo/x.txt");
    WritePacked("x.txZ", Packed("x.txt", text));
    UnpackFile("C:\\media\\x.txZ", "C:\\mavo");
    EXPECT_NE(LastUnpack, UnpackInstalled);
    Boxes.clear();
}

// Media may be hostile: a stored name that would write outside the folder,
// or under a name Windows would not keep, is a damaged packed file, found
// before anything is made.
TEST_F(PackedFileTest, HostileStoredNamesAreDamagedAndWriteNothing) {
    // With sub present, a name such as sub\..\..\x would lead to a real place outside mavo. It has
    // to be refused for what it says, not because a folder on the way is missing.
    fs::create_directories(root + "/mavo/sub");
    PackedFileFatal = RecordFatal;
    struct Case {
        std::string name;
        const char* folder;
    };
    // The folder is 53 bytes, and with a backslash and the name of 120 + 1 + 125 bytes the path
    // reaches 300. In the last case 7 + 1 + 248 makes 256, one more than 255. The table keeps a
    // pointer into this string, so it must outlive the table unchanged.
    const std::string deep = "C:\\" + std::string(50, 'f');
    const Case cases[] = {
        {"..\\x", "C:\\mavo"},          {"sub\\..\\..\\x", "C:\\mavo"}, {"C:\\x", "C:\\mavo"},
        {"\\x", "C:\\mavo"},            {"con\\x", "C:\\mavo"},        {"a.\\x", "C:\\mavo"},
        {"../x", "C:\\mavo"},            {"sub\\\\x", "C:\\mavo"},      {"sub\\", "C:\\mavo"},
        {"x:y", "C:\\mavo"},             {"a\nb", "C:\\mavo"},         {"", "C:\\mavo"},
        {"CON", "C:\\mavo"},             {"sub\\aux.txt", "C:\\mavo"},  {"new \\x", "C:\\mavo"},
        // 300 bytes with the folder, and a name one byte too long for it
        {std::string(120, 'd') + "\\" + std::string(125, 'n'), deep.c_str()},
        {std::string(248, 'n'), "C:\\mavo"},
    };
    for (const Case& c : cases) {
        Fatals.clear();
        Boxes.clear();
        WritePacked("evil.exZ", Packed(c.name, "payload"));
        UnpackFile("C:\\media\\evil.exZ", c.folder);
        // One failure for each file, naming the packed file and not the stored name. ASSERT stops
        // here because the reason checked next would otherwise belong to another file.
        ASSERT_EQ(Fatals, std::vector<std::string>{"100 read C:\\media\\evil.exZ"}) << c.name;
        EXPECT_NE(PackedFailureReason.find("damaged: the name stored in it"), std::string::npos) << PackedFailureReason;
        EXPECT_TRUE(Boxes.empty()) << c.name;
        EXPECT_TRUE(PackedFileStopped) << c.name;
    }
    // Nothing was written anywhere, not even a folder.
    EXPECT_EQ(Tree(root), (std::vector<std::string>{"mavo", "mavo/sub", "media", "media/evil.exZ"}));
    // Without a hook that returns, the run ends as for any damaged file.
    PackedFileFatal = RunTimeIOError;
    WritePacked("evil.exZ", Packed("..\\x", "payload"));
    EXPECT_EXIT(UnpackFile("C:\\media\\evil.exZ", "C:\\mavo"), ExitedWithCode(100), "Runtime error 100: read");
}

TEST_F(PackedFileTest, NamesBelowFoldersInstallThereMakingTheFolders) {
    // The stored names say docs, so they must find this folder without regard to case. A plain
    // lookup on a case-sensitive disk would make a second folder beside it.
    fs::create_directories(root + "/mavo/Docs");  // there already, in another case
    const std::pair<std::string, std::string> files[] = {
        {"top.txt", "top.txt"},
        {"docs\\guide\\intro.txt", "Docs/guide/intro.txt"},
        {"docs\\guide\\more.txt", "Docs/guide/more.txt"},
        {"a\\b\\c\\d\\e.dat", "a/b/c/d/e.dat"},
    };
    // The packed file has the same name in every round, so the output's place can come just from
    // the stored name. The second file finds docs\guide already made by the first.
    for (const auto& [stored, where] : files) {
        WritePacked("f.daZ", Packed(stored, "contents of " + stored));
        UnpackFile("C:\\media\\f.daZ", "C:\\mavo");
        EXPECT_FALSE(PackedFileStopped) << stored;
        EXPECT_EQ(ReadWholeFile(root + "/mavo/" + where), "contents of " + stored);
    }
    EXPECT_TRUE(Boxes.empty());
    EXPECT_EQ(Tree(root + "/mavo"),
              (std::vector<std::string>{"Docs", "Docs/guide", "Docs/guide/intro.txt", "Docs/guide/more.txt", "a", "a/b",
                                        "a/b/c", "a/b/c/d", "a/b/c/d/e.dat", "top.txt"}));
    // A file where a folder must go: the output cannot be written.
    WriteWholeFile(root + "/mavo/block", "a file");
    WritePacked("f.daZ", Packed("block\\x.txt", "x"));
    UnpackFile("C:\\media\\f.daZ", "C:\\mavo");
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].title, "out");
    EXPECT_EQ(Boxes[0].text, "file not found: C:\\mavo\\block\\x.txt");
    EXPECT_TRUE(PackedFileStopped);
    // The file in the way must survive: it is neither replaced by a folder nor emptied.
    EXPECT_EQ(ReadWholeFile(root + "/mavo/block"), "a file");
}

TEST_F(PackedFileTest, Utf8MediaRefuseNamesThatAreNotUtf8) {
    PackedFileFatal = RecordFatal;
    // TearDown does not reset this flag, so the test clears it itself below. The checks in between
    // are EXPECT, which do not leave the test early.
    FileNamesUtf8 = true;
    WritePacked("v.txZ", Packed("Vi\xA1t.txt", "bytes"));
    UnpackFile("C:\\media\\v.txZ", "C:\\mavo");
    EXPECT_EQ(Fatals, std::vector<std::string>{"100 read C:\\media\\v.txZ"});
    // The c is written as \x63 because a plain c after \xA5 would be read as another hex digit of
    // that escape. Both the folder and the file name hold letters of several bytes.
    WritePacked("v.txZ", Packed("th\xC6\xB0 m\xE1\xBB\xA5\x63\\Vi\xE1\xBB\x87t.txt", "utf-8"));
    UnpackFile("C:\\media\\v.txZ", "C:\\mavo");
    FileNamesUtf8 = false;
    // Still the one failure from the first file, so the valid name was accepted.
    EXPECT_EQ(Fatals.size(), 1u);
    EXPECT_EQ(ReadWholeFile(root + "/mavo/th\xC6\xB0 m\xE1\xBB\xA5\x63/Vi\xE1\xBB\x87t.txt"), "utf-8");
}

TEST_F(PackedFileTest, PollsOncePerRefillAndCancelKeepsTheEarlierCopy) {
    // Random bytes hardly shrink, which keeps the number of refills high enough for a cancel at
    // the third poll to fall well inside the stream.
    Bytes data = RandomBytes(40000, 3);  // about ten refills of packed data
    Bytes packed = Packed("main.exe", data);
    WritePacked("main.exZ", packed);
    // Adding PackedBufferSize - 1 rounds up, so a last buffer that is partly filled counts too:
    // nine full buffers and one byte make ten refills. The header is taken off first because it is
    // not part of the stream.
    std::size_t refills = (packed.size() - PackedHeaderSize + PackedBufferSize - 1) / PackedBufferSize;

    UnpackFile("C:\\media\\main.exZ", "C:\\mavo");
    EXPECT_TRUE(ReadWholeFile(root + "/mavo/main.exe") == data);
    EXPECT_GE(Polls, static_cast<int>(refills));
    EXPECT_LE(Polls, static_cast<int>(refills) + 1);  // one more to find the end

    WriteWholeFile(root + "/mavo/main.exe", "earlier copy");
    Polls = 0;
    // The counter was set back to 0 just above, so this means the third poll of the second run.
    CancelAtPoll = 3;
    UnpackFile("C:\\media\\main.exZ", "C:\\mavo");
    EXPECT_TRUE(PackedFileStopped);
    EXPECT_EQ(Polls, 3);  // decoding stopped at the cancel
    EXPECT_EQ(ReadWholeFile(root + "/mavo/main.exe"), "earlier copy");
    // The partly written temporary is gone as well, not merely kept from replacing the earlier
    // copy.
    EXPECT_EQ(Tree(root + "/mavo"), std::vector<std::string>{"main.exe"});
    EXPECT_TRUE(Boxes.empty());
}

TEST_F(PackedFileTest, CompleteOutputReplacesTheEarlierCopy) {
    WriteWholeFile(root + "/mavo/main.exe", "old");
    WritePacked("main.exZ", Packed("main.exe", "new contents"));
    UnpackFile("C:\\media\\main.exZ", "C:\\mavo");
    EXPECT_EQ(ReadWholeFile(root + "/mavo/main.exe"), "new contents");
    EXPECT_EQ(Tree(root + "/mavo"), std::vector<std::string>{"main.exe"});
}

// The temporary file is always a new one: links and files that look like
// temporaries are never written through, whatever their case.
TEST_F(PackedFileTest, TemporaryIsANewFileAndNeverALinkOrAStrangersFile) {
    WriteWholeFile(root + "/outside.txt", "outside");
    WriteWholeFile(root + "/mavo/H.TXT.MAVO-TMP", "a user's file");
    // The write error test further down sees ~mv00000.tmp in use as a temporary. Here that name is
    // taken by a file that differs in case alone, which Windows would treat as the same file.
    WriteWholeFile(root + "/mavo/~MV00000.TMP", "another user's file");
    fs::create_symlink("../outside.txt", root + "/mavo/h.txt.mavo-tmp");
    fs::create_symlink("../outside.txt", root + "/mavo/~mv00001.tmp");
    // A check that follows links would call this name free, and creating a file through it would
    // make nowhere.txt in the root. The test looks for that file afterwards.
    fs::create_symlink("../nowhere.txt", root + "/mavo/~mv00002.tmp");  // dangling
    fs::create_symlink("../outside.txt", root + "/mavo/link.txt");
    WritePacked("h.txZ", Packed("h.txt", "new h"));
    WritePacked("link.txZ", Packed("link.txt", "new link"));
    // In the first round link.txt is replaced as a link, in the second as the ordinary file that
    // the first round left.
    for (int round = 0; round < 2; ++round) {  // again over the first round's files
        UnpackFile("C:\\media\\h.txZ", "C:\\mavo");
        UnpackFile("C:\\media\\link.txZ", "C:\\mavo");
        EXPECT_FALSE(PackedFileStopped);
    }
    EXPECT_TRUE(Boxes.empty());
    EXPECT_EQ(ReadWholeFile(root + "/outside.txt"), "outside");
    EXPECT_FALSE(fs::exists(root + "/nowhere.txt"));
    EXPECT_EQ(ReadWholeFile(root + "/mavo/H.TXT.MAVO-TMP"), "a user's file");
    EXPECT_EQ(ReadWholeFile(root + "/mavo/~MV00000.TMP"), "another user's file");
    // The links are read, not followed, to show that they are still links to the same targets and
    // were not swapped for files.
    EXPECT_EQ(fs::read_symlink(root + "/mavo/h.txt.mavo-tmp"), "../outside.txt");
    EXPECT_EQ(fs::read_symlink(root + "/mavo/~mv00001.tmp"), "../outside.txt");
    EXPECT_EQ(fs::read_symlink(root + "/mavo/~mv00002.tmp"), "../nowhere.txt");
    // The rename replaces the entry itself: a link there becomes the file.
    for (const char* name : {"h.txt", "link.txt"})
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(root + "/mavo/" + name))) << name;
    EXPECT_EQ(ReadWholeFile(root + "/mavo/h.txt"), "new h");
    EXPECT_EQ(ReadWholeFile(root + "/mavo/link.txt"), "new link");
    EXPECT_EQ(Tree(root + "/mavo"), (std::vector<std::string>{"H.TXT.MAVO-TMP", "h.txt", "h.txt.mavo-tmp", "link.txt",
                                                              "~MV00000.TMP", "~mv00001.tmp", "~mv00002.tmp"}));
}

TEST_F(PackedFileTest, PackFileWritesThroughANewTemporaryToo) {
    fs::create_directories(root + "/src");
    WriteWholeFile(root + "/outside.txt", "outside");
    WriteWholeFile(root + "/src/main.exe", "program");
    // Takes the first name a temporary would use. Writing through it would change outside.txt, and
    // the listing at the end shows the link still in place.
    fs::create_symlink("../outside.txt", root + "/src/~mv00000.tmp");
    fs::create_symlink("../outside.txt", root + "/src/main.exZ.mavo-tmp");
    ::testing::internal::CaptureStdout();
    PackFile("C:\\src\\main.exe", "");
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(ReadWholeFile(root + "/outside.txt"), "outside");
    // The stored name is the full path, because that is what was passed to PackFile.
    EXPECT_TRUE(ReadWholeFile(root + "/src/main.exZ") == Packed("C:\\src\\main.exe", "program"));
    EXPECT_EQ(Tree(root + "/src"),
              (std::vector<std::string>{"main.exZ", "main.exZ.mavo-tmp", "main.exe", "~mv00000.tmp"}));
}

// A name as long as the format holds still fits the file system's limit
// beside its temporary.
TEST_F(PackedFileTest, LongestStoredNameUnpacks) {
    fs::path back = fs::current_path();
    // Unpacking into the current folder leaves the whole 255 bytes to the stored name. With
    // C:\mavo in front, 248 bytes are already too many, as the hostile names show.
    fs::current_path(root + "/mavo");
    // A temporary made by adding an ending such as .mavo-tmp to the name would fit at 246 (246 + 9
    // = 255) but not at 247. Lengths on both sides of that and at the format's limit show that the
    // temporary's name does not grow with the output's.
    for (std::size_t length : {246, 247, 254, 255}) {
        std::string name = std::string(length - 4, 'n') + ".txt";
        WritePacked("long.txZ", Packed(name, "long name " + std::to_string(length)));
        UnpackFile("C:\\media\\long.txZ", "");
        EXPECT_FALSE(PackedFileStopped) << length;
        EXPECT_EQ(ReadWholeFile(root + "/mavo/" + name), "long name " + std::to_string(length));
    }
    fs::current_path(back);
    EXPECT_TRUE(Boxes.empty());
    EXPECT_EQ(Tree(root + "/mavo").size(), 4u);
}

// Damaged packed files are fatal: exit code 100, one line on stderr, and
// nothing under the real name; an earlier copy survives.
class DamagedPackedFileTest : public PackedFileTest {};

TEST_F(DamagedPackedFileTest, StreamThatEndsBeforeItsSizeIsAReadError) {
    Bytes data = Text(30000);
    Bytes packed = Packed("main.exe", data);
    WriteWholeFile(root + "/mavo/keep.txt", "earlier copy");
    struct Case {
        const char* name;
        Bytes bytes;
    };
    // Text's first two lines take 23 and 25 bytes, so a size of 50 stops two letters into the
    // third line, inside text repeated from before. The size of 1 << 30 must end as a read error
    // when the stream runs out. The last case stores the name keep.txt, so a partial result that
    // was moved into place would destroy that file.
    const Case cases[] = {
        {"half the stream", Packed("main.exe", data).substr(0, PackedHeaderSize + (packed.size() - PackedHeaderSize) / 2)},
        {"header only", Header("main.exe", 30000)},
        {"cut by one byte", packed.substr(0, packed.size() - 1)},
        {"cut by two bytes", packed.substr(0, packed.size() - 2)},
        {"cut by four bytes", packed.substr(0, packed.size() - 4)},
        {"size ending inside a match", Header("main.exe", 50) + packed.substr(PackedHeaderSize)},
        {"size beyond the stream", Header("main.exe", 1 << 30) + Stream("short")},
        {"keeps the earlier copy", Header("keep.txt", 30000) + packed.substr(PackedHeaderSize, 100)},
    };
    for (const Case& c : cases) {
        WritePacked("main.exZ", c.bytes);
        // The call runs in a child process, since RunTimeIOError ends it; the parent then looks at
        // the files the child left. The dots in the pattern stand for backslashes, which would
        // need escaping in a regular expression.
        EXPECT_EXIT(UnpackFile("C:\\media\\main.exZ", "C:\\mavo"), ExitedWithCode(100),
                    "Runtime error 100: read 'C:.media.main.exZ'")
            << c.name;
        EXPECT_EQ(Tree(root + "/mavo"), std::vector<std::string>{"keep.txt"}) << c.name;
    }
    EXPECT_EQ(ReadWholeFile(root + "/mavo/keep.txt"), "earlier copy");
}

TEST_F(DamagedPackedFileTest, WriteErrorPartWayLeavesNeitherTheFileNorItsTemporary) {
    // A disk that fills up part way: files may grow to 64 KiB only. A
    // file of a few MB goes through the block worker, whose failed write
    // ends the program the same way.
    for (std::size_t size : {200000u, 3000000u}) {
        Bytes data = Text(size);
        WritePacked("main.exZ", Packed("main.exe", data));
        WriteWholeFile(root + "/mavo/main.exe", "earlier copy");
        EXPECT_EXIT(
            {
                std::signal(SIGXFSZ, SIG_IGN);
                rlimit limit;
                limit.rlim_cur = limit.rlim_max = 65536;
                setrlimit(RLIMIT_FSIZE, &limit);
                UnpackFile("C:\\media\\main.exZ", "C:\\mavo");
                std::exit(99);
            },
            ExitedWithCode(IoWriteError), "Runtime error 101: (write|close) 'C:.mavo.~mv00000.tmp'")
            << size;
        EXPECT_EQ(Tree(root + "/mavo"), std::vector<std::string>{"main.exe"});
        EXPECT_EQ(ReadWholeFile(root + "/mavo/main.exe"), "earlier copy");
    }
}

// The digests are taken as the file is written, on the block worker for
// a file of a few MB: a list that says other bytes still makes it damaged,
// packed or stored, by its CRC-32 or its SHA-256; the right list installs.
TEST_F(DamagedPackedFileTest, DigestsTakenWhileWritingCatchADamagedLargeFile) {
    const Bytes data = Text(1500000) + RandomBytes(1600000, 7);
    Bytes changed = data;
    changed[2900000] ^= 1;
    const Bytes& other = changed;
    Bytes stored = Header("main.exe", static_cast<std::int32_t>(data.size())) + data;
    MarkStoredField(reinterpret_cast<std::uint8_t*>(stored.data()));
    auto crc = [](const Bytes& b) {
        return static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(b.data()), static_cast<uInt>(b.size())));
    };
    for (const Bytes& media : {Packed("main.exe", data), stored}) {
        WritePacked("main.exZ", media);
        for (int version : {1, 2}) {
            for (const Bytes* listed : {&other, &data}) {
                WriteWholeFile(root + "/mavo/main.exe", "earlier copy");
                Boxes.clear();
                UnpackCheck check{true, "main.exe", static_cast<std::int32_t>(data.size()), crc(*listed)};
                check.version = version;
                check.sha256 = Sha256Hex(listed->data(), listed->size());
                NextUnpackCheck = check;
                UnpackFile("C:\\media\\main.exZ", "C:\\mavo");
                const bool right = listed == &data;
                EXPECT_EQ(LastUnpack, right ? UnpackInstalled : UnpackDamaged) << version;
                EXPECT_FALSE(PackedFileStopped);
                EXPECT_EQ(Boxes.size(), right ? 0u : 1u);
                EXPECT_TRUE(ReadWholeFile(root + "/mavo/main.exe") == (right ? data : Bytes("earlier copy")));
                EXPECT_EQ(Tree(root + "/mavo"), std::vector<std::string>{"main.exe"});
            }
        }
    }
    Boxes.clear();
}

TEST_F(DamagedPackedFileTest, NegativeSizeIsAReadErrorAndKeepsTheEarlierCopy) {
    WriteWholeFile(root + "/mavo/main.exe", "earlier copy");
    // A sound stream follows the header, so the size is the one thing wrong. Read as unsigned, -1
    // would be a request for about 4 GiB.
    for (std::int32_t size : {-1, -5, INT32_MIN}) {
        WritePacked("main.exZ", Header("main.exe", size) + Stream("payload"));
        EXPECT_EXIT(UnpackFile("C:\\media\\main.exZ", "C:\\mavo"), ExitedWithCode(100),
                    "Runtime error 100: read 'C:.media.main.exZ'")
            << size;
        EXPECT_EQ(Tree(root + "/mavo"), std::vector<std::string>{"main.exe"}) << size;
    }
    EXPECT_EQ(ReadWholeFile(root + "/mavo/main.exe"), "earlier copy");
}

TEST_F(DamagedPackedFileTest, HeaderShorterThan260BytesIsFatal) {
    // 256 ends where the size field starts, and 259 lacks one byte of it. Length 0 is a file that
    // exists but is empty, so it is a read error and not the "in" box of a missing file.
    for (std::size_t length : {0, 1, 100, 255, 256, 259}) {
        WritePacked("main.exZ", Header("main.exe", 10).substr(0, length));
        EXPECT_EXIT(UnpackFile("C:\\media\\main.exZ", "C:\\mavo"), ExitedWithCode(100), "Runtime error 100: read")
            << length;
        EXPECT_TRUE(Tree(root + "/mavo").empty()) << length;
    }
}

TEST_F(DamagedPackedFileTest, AFatalHookThatReturnsMakesUnpackGiveUp) {
    PackedFileFatal = RecordFatal;
    Bytes packed = Packed("main.exe", Text(30000));
    // The three files fail at different stages: in the stream after decoding has begun, within the
    // size field at byte 258, and on the size itself.
    WritePacked("cut.exZ", packed.substr(0, packed.size() / 2));
    WritePacked("short.exZ", packed.substr(0, 258));
    WritePacked("neg.exZ", Header("main.exe", -1));
    for (const char* name : {"C:\\media\\cut.exZ", "C:\\media\\short.exZ", "C:\\media\\neg.exZ"}) {
        UnpackFile(name, "C:\\mavo");
        EXPECT_TRUE(PackedFileStopped) << name;
    }
    // Exactly one report for each file, so giving up does not lead to a second failure on the way
    // out.
    EXPECT_EQ(Fatals, (std::vector<std::string>{"100 read C:\\media\\cut.exZ", "100 read C:\\media\\short.exZ",
                                                "100 read C:\\media\\neg.exZ"}));
    // The first file fails after part of its output was decoded, so an empty folder shows that the
    // temporary is removed when the hook returns, too.
    EXPECT_TRUE(Tree(root + "/mavo").empty());
}

TEST_F(DamagedPackedFileTest, PackFileRefusesToPackAFileOverItself) {
    WriteWholeFile(root + "/readme", "text");
    WriteWholeFile(root + "/done.exZ", "text");
    // Both names come out of PackedName unchanged: readme has no extension, and done.exZ already
    // ends in Z. The output would be the source itself, so PackFile stops with an access error
    // before it can overwrite it.
    for (const char* name : {"C:\\readme", "C:\\done.exZ"}) {
        ::testing::internal::CaptureStdout();
        EXPECT_EXIT(PackFile(name, ""), ExitedWithCode(IoAccessDenied), "Runtime error 5: create");
        ::testing::internal::GetCapturedStdout();
    }
    EXPECT_EQ(ReadWholeFile(root + "/readme"), "text");
    EXPECT_EQ(ReadWholeFile(root + "/done.exZ"), "text");
}

}  // namespace
