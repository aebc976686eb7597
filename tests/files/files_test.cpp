// The files module: Windows names mapped to host folders, strict failures
// as run-time I/O errors, handled ones as results, text lines.
#include "tests/support/sim_world.h"

#include "platform/files.h"
#include "tests/files/create_for_write.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

namespace {

namespace fs = std::filesystem;
using ::testing::ExitedWithCode;

// Drives the files module by Windows names and checks it through host paths, and the other way
// round. The fixture maps drive C to a fresh folder and unmaps it afterwards. Handled calls return
// false and leave the reason in FileErrorCode and FileErrorText; strict calls end the program with
// that code, so they are run in child processes. The drive mapping and OpenReadOnly are shared by
// the whole process, so a test that changes one has to put it back or do so in a child.
class FilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetWorld();
        root = FreshFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
        StandInSetDriveFolder('C', root.c_str());
    }
    void TearDown() override { StandInSetDriveFolder('C', nullptr); }
    std::string root;
};

TEST_F(FilesTest, WindowsNamesMapToTheDriveFolder) {
    fs::create_directories(root + "/mavo/Data");
    // The mixed case on the host lets the cases below tell an exact match from one that ignores
    // case.
    WriteWholeFile(root + "/mavo/Data/Setup.INF", "x");
    struct Case {
        const char* name;
        std::string host;
    };
    // In the last case the first ".." cancels mavo and the next two find nothing left to cancel,
    // so etc/passwd is looked for below the drive folder. Slashes and backslashes part names
    // alike.
    const Case cases[] = {
        {"C:\\mavo\\Data\\Setup.INF", root + "/mavo/Data/Setup.INF"},
        {"c:\\MAVO\\data\\setup.inf", root + "/mavo/Data/Setup.INF"},  // case-insensitive fallback
        {"\\mavo\\data\\SETUP.inf", root + "/mavo/Data/Setup.INF"},    // rooted: the current drive
        {"C:mavo\\new.txt", root + "/mavo/new.txt"},                   // missing file keeps its name
        {"C:\\MAVO\\Data\\new.txt", root + "/mavo/Data/new.txt"},      // but finds its folder
        // ".." stops at the root of the drive, as on Windows: never outside its folder.
        {"C:\\mavo\\..\\..\\..\\mavo\\Data\\Setup.INF", root + "/mavo/Data/Setup.INF"},
        {"C:\\..\\x.txt", root + "/x.txt"},
        {"\\..\\mavo\\.\\data/../Data\\setup.inf", root + "/mavo/Data/Setup.INF"},
        {"C:mavo/../../../etc/passwd", root + "/etc/passwd"},
    };
    // A name without a file still gets a path, since a file about to be created needs one.
    for (const Case& c : cases) EXPECT_EQ(HostPath(c.name), c.host) << c.name;
    EXPECT_TRUE(FileExists("C:\\MAVO\\DATA\\SETUP.INF"));
    EXPECT_TRUE(FolderExists("c:\\mavo\\data"));
    EXPECT_FALSE(FolderExists("C:\\mavo\\data\\setup.inf"));
    // A drive the device gives no folder for cannot hold files.
    FileHandle f;
    EXPECT_FALSE(TryOpenForRead(f, "Q:\\setup.inf"));
    EXPECT_FALSE(TryCreateForWrite(f, "Q:\\out.txt"));
    EXPECT_FALSE(TryCreateFolder("Q:\\"));
    EXPECT_FALSE(TryCreateFolder("Q:\\mavo"));
    // The code is that of the last failed call, the folder on the unmapped drive.
    EXPECT_EQ(FileErrorCode(), IoPathNotFound);
}

TEST_F(FilesTest, StrictReadAndWriteRoundTrip) {
    FileHandle out;
    CreateForWrite(out, "C:\\data.bin");
    WriteBlock(out, "hello world", 11);
    CloseFile(out);
    FileHandle in;
    // The file was created as data.bin, so this opening also relies on the search that ignores
    // case.
    OpenForRead(in, "C:\\DATA.BIN");
    EXPECT_EQ(FileLength(in), 11);
    char buf[16] = {};
    ReadBlock(in, buf, 5);
    EXPECT_EQ(std::string(buf, 5), "hello");
    // Five of the 11 bytes are gone, so a request for 16 gives the 6 that are left, and the next
    // gives 0. ReadBlock would end the program on such a shortage.
    EXPECT_EQ(ReadUpTo(in, buf, 16), 6u);  // fewer only at the end
    EXPECT_EQ(std::string(buf, 6), " world");
    EXPECT_EQ(ReadUpTo(in, buf, 16), 0u);
    CloseFile(in);
}

TEST_F(FilesTest, TextLinesEndAtCrLfOrLfAndAreCutAt255) {
    std::string longLine(300, 'x');
    // The text mixes both line endings, a line over the limit, an empty line and a last line with
    // no ending.
    WriteWholeFile(root + "/list.txt", "first\r\nsecond\nthird\r\n" + longLine + "\r\n\r\nlast");
    FileHandle f;
    OpenForRead(f, "C:\\list.txt");
    std::vector<std::string> lines;
    std::string line;
    while (ReadTextLine(f, line)) lines.push_back(line);
    CloseFile(f);
    // The 45 characters cut from the long line are dropped and do not come back as a line of their
    // own, which would make seven.
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0], "first");
    EXPECT_EQ(lines[1], "second");
    EXPECT_EQ(lines[2], "third");
    EXPECT_EQ(lines[3], std::string(255, 'x'));
    EXPECT_EQ(lines[4], "");
    EXPECT_EQ(lines[5], "last");

    FileHandle w;
    CreateForWrite(w, "C:\\out.txt");
    WriteTextLine(w, "a");
    WriteTextLine(w, "");
    CloseFile(w);
    // Both lines are ended by CR LF on the host too, and the empty one consists of nothing else.
    EXPECT_EQ(ReadWholeFile(root + "/out.txt"), "a\r\n\r\n");
}

TEST_F(FilesTest, HandledOperationsReportFailure) {
    FileHandle f;
    EXPECT_FALSE(TryOpenForRead(f, "C:\\missing.bin"));
    EXPECT_FALSE(TryCreateForWrite(f, "C:\\no\\such\\folder\\x.bin"));
    EXPECT_TRUE(TryCreateFolder("C:\\mavo"));
    EXPECT_FALSE(TryCreateFolder("C:\\mavo"));  // already there
    EXPECT_FALSE(TryCreateFolder("C:\\a\\b"));   // parent missing
    EXPECT_FALSE(TryOpenForRead(f, "C:\\mavo"));  // a folder is not a file
    WriteWholeFile(root + "/mavo/new.tmp", "new");
    WriteWholeFile(root + "/mavo/old.txt", "old");
    // The target already exists and is overwritten, and the source name is gone afterwards: a
    // move, not a copy.
    EXPECT_TRUE(TryReplaceFile("C:\\mavo\\new.tmp", "C:\\mavo\\old.txt"));
    EXPECT_EQ(ReadWholeFile(root + "/mavo/old.txt"), "new");
    EXPECT_FALSE(fs::exists(root + "/mavo/new.tmp"));
    EXPECT_TRUE(TryRemoveFile("C:\\mavo\\old.txt"));
    // Removing a file that is not there counts as a failure.
    EXPECT_FALSE(TryRemoveFile("C:\\mavo\\old.txt"));
}

TEST_F(FilesTest, TemporaryFilesAreNewUnderANameNoEntryHas) {
    fs::create_directories(root + "/mavo");
    // This name equals the first candidate except for case. On Windows both would be the same
    // file, so the number has to be skipped.
    WriteWholeFile(root + "/mavo/~MV00000.TMP", "a user's file");
    // The link points to a file that does not exist. A test that follows links would take the name
    // for free, and creating it would then make outside.txt.
    fs::create_symlink("../outside.txt", root + "/mavo/~mv00001.tmp");
    FileHandle f;
    std::string name;
    ASSERT_TRUE(TryCreateTemporary(f, "C:\\mavo\\", name));
    EXPECT_EQ(name, "C:\\mavo\\~mv00002.tmp");
    WriteBlock(f, "new", 3);
    CloseFile(f);
    EXPECT_EQ(ReadWholeFile(root + "/mavo/~mv00002.tmp"), "new");
    EXPECT_EQ(ReadWholeFile(root + "/mavo/~MV00000.TMP"), "a user's file");
    EXPECT_FALSE(fs::exists(root + "/outside.txt"));

    EXPECT_FALSE(TryCreateTemporary(f, "C:\\nosuch\\", name));
    EXPECT_EQ(FileErrorText(), "No such file or directory");
    // A missing folder on a mapped drive gives the file code, unlike the unmapped drive, which
    // gives IoPathNotFound.
    EXPECT_EQ(FileErrorCode(), IoFileNotFound);
}

TEST(FileNames, FolderPartAndCase) {
    // The closing separator or colon is kept, so a file name can be appended directly; a bare name
    // gives an empty folder part.
    EXPECT_EQ(FolderPart("C:\\mavo\\main.exe"), "C:\\mavo\\");
    EXPECT_EQ(FolderPart("C:main.exe"), "C:");
    EXPECT_EQ(FolderPart("src/main.exe"), "src/");
    EXPECT_EQ(FolderPart("main.exe"), "");
    EXPECT_TRUE(SameNameIgnoringCase("Main.EXE", "main.exe"));
    EXPECT_FALSE(SameNameIgnoringCase("main.exe", "main.ex"));
    EXPECT_FALSE(SameNameIgnoringCase("\xC0.txt", "\xE0.txt"));  // only ASCII letters fold
}

TEST_F(FilesTest, StrictFailuresEndWithRunTimeErrorAndNoBox) {
    WriteWholeFile(root + "/short.bin", "abc");
    struct Case {
        const char* what;
        std::function<void()> run;
        int code;
        const char* message;
    };
    // The messages are regular expressions inside C++ strings, so four backslashes in the source
    // match one in the output.
    const Case cases[] = {
        {"open missing", [] { FileHandle f; OpenForRead(f, "C:\\vn.bin"); }, IoFileNotFound,
         "Runtime error 2: open 'C:\\\\vn.bin': file not found"},
        {"read past the end", [] { FileHandle f; OpenForRead(f, "C:\\short.bin"); char b[8]; ReadBlock(f, b, 8); },
         IoReadError, "Runtime error 100: read 'C:\\\\short.bin': disk read error"},
        {"create in a missing folder", [] { FileHandle f; CreateForWrite(f, "C:\\none\\x.bin"); }, IoFileNotFound,
         "Runtime error 2: create 'C:\\\\none\\\\x.bin'"},
        {"write to a full disk",
         [] {
             // With C mapped, /dev/full would be looked for below the drive folder. This runs in
             // the child, so the parent's mapping stays.
             StandInSetDriveFolder('C', nullptr);  // a native name this time
             FileHandle f;
             CreateForWrite(f, "/dev/full");
             std::vector<char> big(1 << 16, 'x');
             // Depending on buffering, the device refuses the bytes at the write or only when the
             // file is closed, so the pattern accepts either word.
             WriteBlock(f, big.data(), big.size());
             CloseFile(f);
         },
         IoWriteError, "Runtime error 101: (write|close) '/dev/full': disk write error"},
        {"read a closed file", [] { FileHandle f; f.name = "x"; char b; ReadBlock(f, &b, 1); }, IoFileNotOpen,
         "Runtime error 103: read 'x'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Code 99 means that the call returned although it should have ended the program.
        EXPECT_EXIT(
            {
                DumpSimAtExit();  // must not run: nothing is cleaned up
                c.run();
                std::exit(99);
            },
            ExitedWithCode(c.code), c.message);
    }
    EXPECT_TRUE(sim::Boxes().empty());
}

TEST(FileNames, NativeNamesPassThroughWithoutADriveFolder) {
    // This test has no fixture, so it removes the mapping itself. Without one only the separators
    // change.
    StandInSetDriveFolder('C', nullptr);
    EXPECT_EQ(HostPath("/tmp"), "/tmp");
    EXPECT_EQ(HostPath("relative\\name.txt"), "relative/name.txt");
}

}  // namespace

namespace {

// What is not a regular file never opens for reading, and never waits:
// a FIFO with no writer, a device, a folder, a socket, a link to any of
// them; a link to a file opens as the file.
TEST_F(FilesTest, OnlyRegularFilesOpenForReading) {
    WriteWholeFile(root + "/file.dat", "bytes");
    // A plain blocking open of this entry would wait for a writer, so a mistake here shows as a
    // hang and not as a failed check.
    ASSERT_EQ(::mkfifo((root + "/fifo.dat").c_str(), 0666), 0);
    fs::create_directories(root + "/folder.dat");
    fs::create_symlink("/dev/zero", root + "/device.dat");
    fs::create_symlink("fifo.dat", root + "/fifolink.dat");
    fs::create_symlink("file.dat", root + "/filelink.dat");
    fs::create_symlink("nowhere.dat", root + "/dangling.dat");
    int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    sockaddr_un addr = {};
    addr.sun_family = AF_UNIX;
    std::string sockPath = root + "/socket.dat";
    // The address has a fixed array for the path. The strict comparison leaves room for the
    // closing zero that the copy below includes.
    ASSERT_LT(sockPath.size(), sizeof addr.sun_path);
    std::memcpy(addr.sun_path, sockPath.c_str(), sockPath.size() + 1);
    // Binding is what creates the socket's entry in the folder; nothing has to listen on it.
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    struct Case {
        const char* name;
        bool opens;
    };
    const Case cases[] = {{"file.dat", true},      {"filelink.dat", true},   {"fifo.dat", false},
                          {"fifolink.dat", false}, {"device.dat", false},    {"folder.dat", false},
                          {"socket.dat", false},   {"dangling.dat", false}};
    // The rule must hold under both settings of this process-wide flag, which is set back after
    // the loops.
    for (bool readOnly : {true, false}) {
        OpenReadOnly = readOnly;
        for (const Case& c : cases) {
            FileHandle f;
            EXPECT_EQ(TryOpenForRead(f, std::string("C:\\") + c.name), c.opens) << c.name << " " << readOnly;
            if (c.opens) {
                char buf[8];
                // Eight bytes are asked for and the five of "bytes" come, through the link as well
                // as by the file's own name.
                EXPECT_EQ(ReadUpTo(f, buf, sizeof buf), 5u);
                CloseFile(f);
            } else {
                // A refused entry must leave a reason, even where the host itself could have
                // opened it, as with the device.
                EXPECT_FALSE(FileErrorText().empty()) << c.name;
            }
        }
    }
    OpenReadOnly = true;
    ::close(sock);
}

}  // namespace
