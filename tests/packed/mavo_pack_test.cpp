// mavo-pack run as a program, on native paths.
#include "tests/support/random_bytes.h"
#include "tests/support/sim_world.h"

#include "codec/lzh.h"
#include "codec/packed_file.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#ifdef MAVO_PACK_EXE

namespace {

namespace fs = std::filesystem;

// Runs the mavo-pack program through the shell, in a folder named after the test, and compares its
// exit code, both output streams and the files it leaves. Tool adds the program's path to a
// command and Shell runs it, catching the streams in two files under root that it reads and then
// deletes. The exit codes expected are 0 for success, 1 when a file or folder fails and 2 for a
// command line that makes no sense. Several inputs are built or changed by hand, on a 260-byte
// header: a length byte, 255 bytes of name and a 4-byte size, low byte first, with the data after
// it.
struct ToolRun {
    int code;
    std::string out;
    std::string err;
};

// Root may write anywhere: tests of folders and files that refuse access
// run the tool as nobody then.
const std::string AsNobody = ::geteuid() == 0 ? "exec setpriv --reuid=65534 --regid=65534 --clear-groups " : "";

class MavoPackTest : public ::testing::Test {
protected:
    void SetUp() override { root = FreshFolder(::testing::UnitTest::GetInstance()->current_test_info()->name()); }
    // Runs the tool in root, or in the folder below it.
    // Runs the tool in root, or in the folder below it, after the shell
    // commands of prefix.
    ToolRun Tool(const std::string& args, const std::string& folder = "", const std::string& prefix = "") {
        // The prefix stands directly before the program, so it may end in an exec that takes the
        // program as its argument, or in a semicolon after shell settings that the program
        // inherits.
        return Shell(prefix + "'" MAVO_PACK_EXE "' " + args, folder);
    }
    // Runs a shell command in root, or in the folder below it.
    ToolRun Shell(const std::string& command, const std::string& folder = "") {
        // The stream files are named from root, so they land there whatever folder the command
        // runs in. The shell opens them before it starts the command, so a tool run as nobody can
        // still write to them.
        std::string cmd = std::string("cd '") + root + "/" + folder + "' && " + command + " > '" + root +
                          "/out.txt' 2> '" + root + "/err.txt'";
        int status = std::system(cmd.c_str());
        // A shell ended by a signal gives -1, a code that no test expects.
        ToolRun r{WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadWholeFile(root + "/out.txt"),
              ReadWholeFile(root + "/err.txt")};
        fs::remove(root + "/out.txt");
        fs::remove(root + "/err.txt");
        return r;
    }
    std::string root;
};

// The seed is fixed, so a second call with the same n gives the same bytes and can serve as the
// expected content. The repeated phrase lets the data shrink, while the random bytes between keep
// it from packing down to almost nothing.
std::string Sample(std::size_t n) {
    std::mt19937 gen(5);
    std::string s;
    while (s.size() < n) s += (gen() % 3 == 0) ? std::string(1, static_cast<char>(gen())) : "lesson text ";
    s.resize(n);
    return s;
}

TEST_F(MavoPackTest, PacksIntoASubFolderAndUnpacksUnderTheStoredName) {
    fs::create_directories(root + "/src/packed");
    fs::create_directories(root + "/install");
    std::string a = Sample(50000), b = Sample(10);
    WriteWholeFile(root + "/src/main.exe", a);
    WriteWholeFile(root + "/src/lesson.dat", b);

    ToolRun pack = Tool("pack --sub packed src/main.exe src/lesson.dat");
    EXPECT_EQ(pack.code, 0) << pack.err;
    // The folder of --sub is taken below each source file's own folder, and these lines show it
    // with a backslash and without src.
    EXPECT_EQ(pack.out,
              "Compress: main.exe\nCompress: packed\\main.exZ\n"
              "Compress: lesson.dat\nCompress: packed\\lesson.daZ\n");
    ASSERT_TRUE(fs::exists(root + "/src/packed/main.exZ"));

    ToolRun info = Tool("info src/packed/main.exZ src/packed/lesson.daZ");
    EXPECT_EQ(info.code, 0) << info.err;
    EXPECT_EQ(info.out,
              "src/packed/main.exZ: main.exe, 50000 bytes\n"
              "src/packed/lesson.daZ: lesson.dat, 10 bytes, stored\n");  // too short to shrink

    // The packed name has lost the last letter of the extension, so main.exe can come back only
    // from the name in the header.
    ToolRun unpack = Tool("unpack --into install src/packed/main.exZ src/packed/lesson.daZ");
    EXPECT_EQ(unpack.code, 0) << unpack.err;
    EXPECT_TRUE(ReadWholeFile(root + "/install/main.exe") == a);
    EXPECT_TRUE(ReadWholeFile(root + "/install/lesson.dat") == b);
}

TEST_F(MavoPackTest, BadFilesGiveAClearErrorAndExitCodeOne) {
    std::string header(260, '\0');
    std::string evil = header;
    // The first byte is the length of the name, here the 8 bytes of "..\x.exe".
    evil[0] = 8;
    evil.replace(1, 8, "..\\x.exe");
    WriteWholeFile(root + "/short.exZ", header.substr(0, 100));
    WriteWholeFile(root + "/evil.exZ", evil);
    WriteWholeFile(root + "/readme", "x");
    std::string negative = header;
    negative[0] = 5;
    negative.replace(1, 5, "a.txt");
    // Bytes 256 to 259 hold the size; four FF bytes are -1 as a signed 32-bit number.
    negative.replace(256, 4, "\xFF\xFF\xFF\xFF");
    WriteWholeFile(root + "/neg.txZ", negative);
    struct Case {
        const char* args;
        const char* message;
    };
    // In the evil.exZ message the backslash of the stored name is shown as \x5C, so the text
    // expected there is an escape and not a path.
    const Case cases[] = {
        {"info missing.exZ", "mavo-pack: missing.exZ: no such file\n"},
        {"unpack missing.exZ", "mavo-pack: missing.exZ: no such file\n"},
        {"pack missing.exe", "mavo-pack: missing.exe: no such file\n"},
        {"info short.exZ", "mavo-pack: short.exZ: not a packed file: shorter than its 260-byte header\n"},
        {"unpack short.exZ", "mavo-pack: short.exZ: not a packed file: shorter than its 260-byte header\n"},
        {"unpack evil.exZ", "mavo-pack: evil.exZ: bad stored name \"..\\x5Cx.exe\": not a plain file name\n"},
        {"info neg.txZ", "mavo-pack: neg.txZ: damaged: a negative size (-1) in its header\n"},
        {"unpack neg.txZ", "mavo-pack: neg.txZ: damaged: a negative size (-1) in its header\n"},
        {"pack readme", "mavo-pack: readme: the packed name is the file itself (no extension, or one ending in Z); "
                        "use --sub DIR\n"},
    };
    for (const Case& c : cases) {
        ToolRun r = Tool(c.args);
        EXPECT_EQ(r.code, 1) << c.args;
        EXPECT_EQ(r.err, c.message) << c.args;
    }
    // If the stored name were followed, x.exe would land in the parent of root; both folders are
    // checked, and a.txt shows that the negative size wrote nothing.
    EXPECT_FALSE(fs::exists(root + "/x.exe"));
    EXPECT_FALSE(fs::exists(root + "/a.txt"));
    EXPECT_FALSE(fs::exists(fs::path(root).parent_path() / "x.exe"));
}

// Files that are not packed, some of whose first bytes read as a header
// with a plain name: info says so, and nothing but printable ASCII and
// line ends reaches the terminal.
TEST_F(MavoPackTest, InfoOnAFileThatIsNotPackedSaysSoInPlainText) {
    // 'H' is 72, so the next 72 bytes read as a printable name, and the four x at 256 as a large
    // positive size. The header alone does not give this file away.
    std::string text = "Hlesson notes for the first week, and more text to fill the header" + std::string(300, 'x');
    // The first byte, 10, is the exact length of the name that follows, whose high bytes must not
    // reach the terminal raw.
    std::string highBytes = "\x0A" + std::string("L\xE1\xBB\x9Bp K45a") + std::string(300, 'x');
    std::string random(5000, '\0');
    std::mt19937 gen(11);
    for (char& c : random) c = static_cast<char>(gen());
    random[0] = 6;
    // Six bytes, to agree with the length set just above.
    random.replace(1, 6, "\xA6\xB5t.t\xD7");
    const std::pair<const char*, std::string> files[] = {
        {"text.txZ", text}, {"vn.txZ", highBytes}, {"random.biZ", random}};
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name);
        WriteWholeFile(root + "/" + name, bytes);
        ToolRun r = Tool(std::string("info ") + name);
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find("not a packed file"), std::string::npos) << r.err;
        // Where char is signed, high bytes are negative and fail the first comparison; where it is
        // unsigned, they fail the second. Carriage returns and escape characters fail too.
        for (char c : r.out + r.err) EXPECT_TRUE((c >= 32 && c < 127) || c == '\n') << static_cast<int>(c);
    }
    // A packed file whose stored name has high bytes: shown escaped.
    WriteWholeFile(root + "/vn.dat", "bai hoc");
    ASSERT_EQ(Tool("pack vn.dat").code, 0);
    std::string packed = ReadWholeFile(root + "/vn.daZ");
    // Two bytes replace the two letters "vn", so the length byte of 6 still fits the name.
    packed.replace(1, 2, "\xA6\xB5");
    WriteWholeFile(root + "/vn.daZ", packed);
    ToolRun r = Tool("info vn.daZ");
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "vn.daZ: \\xA6\\xB5.dat, 7 bytes, stored\n");
}

TEST_F(MavoPackTest, DamagedStreamIsReportedAndTheOtherFilesAreStillDone) {
    WriteWholeFile(root + "/a.txt", Sample(20000));
    WriteWholeFile(root + "/b.txt", Sample(300));
    ASSERT_EQ(Tool("pack a.txt b.txt").code, 0);
    std::string packed = ReadWholeFile(root + "/a.txZ");
    // Half of the file still has the whole header, so the fault shows up in the packed stream and
    // not in the header check.
    WriteWholeFile(root + "/a.txZ", packed.substr(0, packed.size() / 2));
    fs::create_directories(root + "/out");
    ToolRun r = Tool("unpack --into out a.txZ b.txZ");
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "mavo-pack: a.txZ: damaged: the packed data ends before the size in its header\n");
    // The damaged file must leave nothing under its name, while b.txt, which comes after it, is
    // still unpacked.
    EXPECT_FALSE(fs::exists(root + "/out/a.txt"));
    EXPECT_TRUE(ReadWholeFile(root + "/out/b.txt") == Sample(300));
}

// A backslash separates folders for every command, as in the installer.
TEST_F(MavoPackTest, BackslashSeparatesFolders) {
    fs::create_directories(root + "/src");
    WriteWholeFile(root + "/src/b.txt", Sample(400));
    // On Linux a backslash is an ordinary character in a file name, so this file can stand in root
    // beside the folder src. The 400 bytes that info reports further down show that src/b.txt was
    // the one packed.
    WriteWholeFile(root + "/src\\b.txt", "a file of that name, not to be packed");
    // The single quotes keep the shell from taking the backslash as an escape.
    ToolRun pack = Tool("pack 'src\\b.txt'");
    EXPECT_EQ(pack.code, 0) << pack.err;
    EXPECT_TRUE(fs::exists(root + "/src/b.txZ"));
    ToolRun info = Tool("info 'src\\b.txZ'");
    EXPECT_EQ(info.code, 0) << info.err;
    EXPECT_EQ(info.out, "src\\b.txZ: b.txt, 400 bytes\n");
}

TEST_F(MavoPackTest, LongestNamePacksAndUnpacks) {
    std::string name = std::string(251, 'n') + ".txt";  // 255 bytes, the most a name field holds
    // The Z replaces the last letter, so the packed name is 255 bytes long as well.
    std::string packed = name.substr(0, 254) + "Z";
    WriteWholeFile(root + "/" + name, Sample(5000));
    ToolRun pack = Tool("pack " + name);
    ASSERT_EQ(pack.code, 0) << pack.err;
    fs::create_directories(root + "/out");
    // The packed file moves to a folder of its own; unpacked in root, it would meet the original,
    // and the comparison could pass without any unpacking.
    fs::rename(root + "/" + packed, root + "/out/" + packed);
    ToolRun unpack = Tool("unpack " + packed, "out");
    EXPECT_EQ(unpack.code, 0) << unpack.err;
    EXPECT_TRUE(ReadWholeFile(root + "/out/" + name) == Sample(5000));
}

TEST_F(MavoPackTest, AnOutputThatCannotBeWrittenSaysWhy) {
    std::string longName = std::string(250, 'n') + ".txt";  // too long with "o\\": damaged
    WriteWholeFile(root + "/h.txt", "h");
    WriteWholeFile(root + "/" + longName, "long");
    ASSERT_EQ(Tool("pack h.txt " + longName).code, 0);
    fs::create_directories(root + "/ro");
    // A folder stands where the unpacked file h.txt would go.
    fs::create_directories(root + "/o/h.txt");
    // Root writes into read-only folders: the tool then runs as nobody.
    fs::permissions(root, fs::perms::all);
    // Read and execute without write: the folder can be entered, but no file can be made in it.
    fs::permissions(root + "/ro", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                      fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    struct Case {
        std::string args;
        std::string message;
    };
    // The long name is 254 bytes, and "o/" before it makes 256, one over the limit of 255. The
    // unpack messages show the path with a slash, the pack message with a backslash.
    const Case cases[] = {
        {"unpack --into ro h.txZ", "mavo-pack: h.txZ: cannot write ro/h.txt: Permission denied\n"},
        {"unpack --into o h.txZ", "mavo-pack: h.txZ: cannot write o/h.txt: Is a directory\n"},
        {"unpack --into o/ " + longName.substr(0, 253) + "Z",
         "mavo-pack: " + longName.substr(0, 253) +
             "Z: damaged: the name stored in it cannot be installed as named: over 255 bytes with the destination "
             "folder\n"},
        {"unpack --into nowhere h.txZ", "mavo-pack: nowhere: no such folder\n"},
        {"pack --sub ro h.txt", "mavo-pack: ro\\h.txZ: cannot create this packed file: Permission denied\n"},
    };
    for (const Case& c : cases) {
        ToolRun r = Tool(c.args, "", AsNobody);
        EXPECT_EQ(r.code, 1) << c.args;
        EXPECT_EQ(r.err, c.message) << c.args;
    }
    // The failed commands must leave no partial or temporary file behind either.
    EXPECT_TRUE(fs::is_empty(root + "/ro"));
    EXPECT_TRUE(fs::is_empty(root + "/o/h.txt"));
}

// A failure part way ends that file only; the tool goes on and exits 1.
TEST_F(MavoPackTest, WriteAndReadFailuresEndOnlyTheirFile) {
    WriteWholeFile(root + "/big.txt", Sample(400000));
    WriteWholeFile(root + "/small.txt", Sample(300));
    // This stands where the packed big.txt would go, to show whether a failed run touches what was
    // there.
    WriteWholeFile(root + "/big.txZ", "earlier copy");
    // Files may grow to 20 KiB only, as on a disk that fills up.
    ToolRun full = Tool("pack big.txt small.txt", "", "trap '' XFSZ; ulimit -f 40; ");
    // With XFSZ ignored, a write past the limit returns an error instead of ending the process by
    // a signal, so the tool can report it, go on to small.txt and exit with 1.
    EXPECT_EQ(full.code, 1);
    EXPECT_EQ(full.err,
              "Runtime error 101: write '~mv00000.tmp': disk write error\n"
              "mavo-pack: big.txt: stopped by the run-time error 101 above; nothing was written under its name\n");
    EXPECT_EQ(full.out, "Compress: big.txt\nCompress: big.txZ\nCompress: small.txt\nCompress: small.txZ\n");
    // The write that failed was to the temporary file, so the earlier copy is unchanged, and the
    // temporary file must be gone afterwards.
    EXPECT_EQ(ReadWholeFile(root + "/big.txZ"), "earlier copy");
    EXPECT_TRUE(fs::exists(root + "/small.txZ"));
    EXPECT_FALSE(fs::exists(root + "/~mv00000.tmp"));

    fs::permissions(root, fs::perms::all);
    WriteWholeFile(root + "/secret.txt", "secret");
    fs::permissions(root + "/secret.txt", fs::perms::none);
    // The first run left this file; without the removal the last check would pass even if the
    // second run packed nothing.
    fs::remove(root + "/small.txZ");
    ToolRun unreadable = Tool("pack secret.txt small.txt", "", AsNobody);
    EXPECT_EQ(unreadable.code, 1);
    EXPECT_EQ(unreadable.err, "mavo-pack: secret.txt: cannot read: Permission denied\n");
    EXPECT_TRUE(fs::exists(root + "/small.txZ"));
}

TEST_F(MavoPackTest, AFolderOrAnUnreadableFileIsNotAMissingOne) {
    fs::create_directories(root + "/folder.exZ");
    // 300 bytes are more than the header needs, so a short file cannot be the reason for the
    // error.
    WriteWholeFile(root + "/secret.exZ", std::string(300, '\0'));
    fs::permissions(root, fs::perms::all);
    fs::permissions(root + "/secret.exZ", fs::perms::none);
    struct Case {
        const char* args;
        const char* message;
    };
    // A missing parent folder, as in gone/x.exZ, counts as a missing file, while a folder or a
    // refused read gives the system's own reason.
    const Case cases[] = {
        {"info folder.exZ", "mavo-pack: folder.exZ: cannot read: Is a directory\n"},
        {"unpack folder.exZ", "mavo-pack: folder.exZ: cannot read: Is a directory\n"},
        {"info secret.exZ", "mavo-pack: secret.exZ: cannot read: Permission denied\n"},
        {"unpack secret.exZ", "mavo-pack: secret.exZ: cannot read: Permission denied\n"},
        {"info gone/x.exZ", "mavo-pack: gone/x.exZ: no such file\n"},
    };
    for (const Case& c : cases) {
        ToolRun r = Tool(c.args, "", AsNobody);
        EXPECT_EQ(r.code, 1) << c.args;
        EXPECT_EQ(r.err, c.message) << c.args;
    }
}

// On a terminal a progress line stands on standard error; a message after
// it starts a line of its own.
TEST_F(MavoPackTest, MessagesAfterTheProgressLineStartALineOfTheirOwn) {
    // Random bytes do not shrink, so the packed stream stays longer than the 4.5 MiB kept of it
    // below.
    std::string data = RandomBytes(5 << 20, 9);
    std::string packed = std::string(PackedHeaderSize, '\0');
    packed[0] = 5;
    packed.replace(1, 5, "a.bin");
    // The size goes in low byte first: 5242880 is 0x500000, which gives the bytes 00 00 50 00.
    for (int i = 0; i < 4; ++i) packed[256 + i] = static_cast<char>(static_cast<std::uint32_t>(data.size()) >> (8 * i));
    // The codec is called directly because the pack command would store such data as it is, and
    // this test needs a real stream that breaks off.
    std::vector<std::uint8_t> stream = LZHPackBuffer(reinterpret_cast<const std::uint8_t*>(data.data()), data.size());
    packed.append(stream.begin(), stream.end());
    WriteWholeFile(root + "/a.biZ", packed.substr(0, (9 << 20) / 2));  // past 4 MiB, short of its end
    // script gives the tool a pseudo-terminal, without which the progress line would not appear,
    // and -e passes on the tool's exit code. What the tool writes to the terminal comes out of
    // script's own output, so the streams are searched together.
    ToolRun r = Shell("script -qec \"'" MAVO_PACK_EXE "' unpack a.biZ\" /dev/null");
    std::string shown = r.out + r.err;
    EXPECT_NE(shown.find("a.biZ: 100%"), std::string::npos) << shown;
    // The carriage return goes back to the start of the line and ESC [K clears it, so the message
    // replaces the progress text instead of following it.
    EXPECT_NE(shown.find("100%\r\x1b[Kmavo-pack: a.biZ: damaged: the packed data ends before the size in its header"),
              std::string::npos)
        << shown;
}

// A file the codec cannot shrink is stored as it is, unless --no-store;
// info says which, and both unpack to the file, with progress to 100 %.
TEST_F(MavoPackTest, StoresWhatDoesNotShrinkUnlessTold) {
    fs::create_directories(root + "/src/s");
    fs::create_directories(root + "/src/p");
    fs::create_directories(root + "/install");
    std::string clip = RandomBytes(5 << 20, 4), text = Sample(30000);
    WriteWholeFile(root + "/src/clip.avi", clip);
    WriteWholeFile(root + "/src/text.txt", text);
    ASSERT_EQ(Tool("pack --sub s src/clip.avi src/text.txt").code, 0);
    ASSERT_EQ(Tool("pack --no-store --sub p src/clip.avi").code, 0);
    // Stored means the header and then the bytes themselves: 5242880 + 260 = 5243140.
    EXPECT_EQ(fs::file_size(root + "/src/s/clip.avZ"), clip.size() + PackedHeaderSize);
    EXPECT_GT(fs::file_size(root + "/src/p/clip.avZ"), clip.size() + PackedHeaderSize);  // a stream, which grows it
    ToolRun info = Tool("info src/s/clip.avZ src/s/text.txZ src/p/clip.avZ");
    EXPECT_EQ(info.code, 0) << info.err;
    EXPECT_EQ(info.out,
              "src/s/clip.avZ: clip.avi, 5242880 bytes, stored\n"
              "src/s/text.txZ: text.txt, 30000 bytes\n"
              "src/p/clip.avZ: clip.avi, 5242880 bytes\n");
    for (const char* packed : {"src/s/clip.avZ", "src/p/clip.avZ"}) {
        SCOPED_TRACE(packed);
        // Both packed files unpack to the same name, so without this the second round could pass
        // on the file left by the first.
        fs::remove(root + "/install/clip.avi");
        ToolRun r = Shell("script -qec \"'" MAVO_PACK_EXE "' unpack --into install " + std::string(packed) + "\" /dev/null");
        EXPECT_EQ(r.code, 0) << r.out << r.err;
        EXPECT_NE((r.out + r.err).find(std::string(packed) + ": 100%"), std::string::npos) << r.out << r.err;
        EXPECT_TRUE(ReadWholeFile(root + "/install/clip.avi") == clip);
    }
    // A stored file cut or grown is damaged, as info and unpack say.
    std::string stored = ReadWholeFile(root + "/src/s/clip.avZ");
    // One byte too few and one too many: the size in the header must match the stored data
    // exactly.
    WriteWholeFile(root + "/cut.avZ", stored.substr(0, stored.size() - 1));
    WriteWholeFile(root + "/long.avZ", stored + "x");
    ToolRun bad = Tool("info cut.avZ long.avZ");
    EXPECT_EQ(bad.code, 1);
    EXPECT_NE(bad.err.find("cut.avZ: not a packed file, or a damaged one (damaged: the stored data ends before the size in its header)"),
              std::string::npos) << bad.err;
    EXPECT_NE(bad.err.find("long.avZ: not a packed file, or a damaged one (damaged: bytes after the end of its stored data)"),
              std::string::npos) << bad.err;
    bad = Tool("unpack --into install cut.avZ long.avZ");
    EXPECT_EQ(bad.code, 1);
    EXPECT_NE(bad.err.find("mavo-pack: cut.avZ: damaged: the stored data ends before the size in its header"), std::string::npos)
        << bad.err;
    EXPECT_NE(bad.err.find("mavo-pack: long.avZ: damaged: bytes after the end of its stored data"), std::string::npos) << bad.err;
    // Both bad files carry the name clip.avi, so this shows that a failed unpack leaves the good
    // file from before in place.
    EXPECT_TRUE(ReadWholeFile(root + "/install/clip.avi") == clip);
}

TEST_F(MavoPackTest, HelpAndBadArguments) {
    ToolRun help = Tool("--help");
    EXPECT_EQ(help.code, 0);
    EXPECT_NE(help.out.find("usage: mavo-pack pack [--sub DIR] FILE..."), std::string::npos);
    // Code 2 covers no command, an unknown command, no files, and an option without its value.
    EXPECT_EQ(Tool("").code, 2);
    EXPECT_EQ(Tool("squash x").code, 2);
    EXPECT_EQ(Tool("pack").code, 2);
    EXPECT_EQ(Tool("pack --sub").code, 2);
    // This command line is well formed, so the missing folder counts as a failure of the work and
    // gives 1.
    EXPECT_EQ(Tool("unpack --into nowhere x.exZ").code, 1);
}

}  // namespace

#endif
