// Whole runs on a file system that fails, and on media that lack a file:
// each ends where its failure says, and no file is left cut short under
// its real name, nor an earlier one destroyed.
#include "tests/whole_run/run_fixture.h"

#include "installer/exit_codes.h"

#include "installer/shortcut.h"
#include "platform/file_faults.h"


using setuprun::Press;
using ::testing::ExitedWithCode;

namespace {

// A run that ends the program: its events and the run-time error on
// standard error, which names the error's number; the program ends with
// the one code of a failure.
#define EXPECT_RUN_ENDS(code, pattern)                                                  \
    EXPECT_EXIT(                                                                        \
        {                                                                               \
            options.echoEvents = true;                                                  \
            setuprun::Result r = Run();                                                 \
            std::fprintf(stderr, "the run went on to its end: %d\n", r.exitCode);       \
            std::exit(100 + r.exitCode);                                                \
        },                                                                              \
        ExitedWithCode(ExitFailed & 0xFF), pattern)

// No temporary file anywhere below the folder.
::testing::AssertionResult NoTemporaryFiles(const fs::path& folder) {
    // Two marks count as temporary: ".mavo-tmp" anywhere in the name, and a leading "~", which
    // rfind limited to position 0 tests as a prefix. The iterator throws on a folder that does not
    // exist; the callers pass the test root, which is there even when a run made no install
    // folder.
    for (const auto& e : fs::recursive_directory_iterator(folder))
        if (e.path().filename().string().find(".mavo-tmp") != std::string::npos ||
            e.path().filename().string().rfind("~", 0) == 0)
            return ::testing::AssertionFailure() << "left behind: " << e.path();
    return ::testing::AssertionSuccess();
}

// EXPECT_RUN_ENDS runs its block in a child process. Faults armed by a page action, and changes to
// options made in the block, are gone when the child ends, while the files it wrote stay on disk
// for the checks that follow.
class FaultRun : public WholeRun {};

TEST_F(FaultRun, DiskFullWhileUnpackingEndsTheRunAndKeepsTheEarlierCopy) {
    for (bool stored : {false, true}) {  // data.dat packed, or stored as it is
        SCOPED_TRACE(stored ? "stored" : "packed");
        StandardPayload();
        if (stored) media::Write(mediaDir / "data.daZ", media::Stored("data.dat", dataDat));
        // Without this the second pass would find the main.exe installed by the first, and the
        // check on it below would say nothing about this pass.
        fs::remove_all(C("mavo"));
        fs::create_directories(C("mavo"));  // an earlier installation
        media::Write(C("mavo/data.dat"), "the earlier data.dat");
        // main.exe (20000 bytes) fits, data.dat does not.
        options.pageActions["CopyFilesPage"] = [] { FileFaultDiskFullAfter(22000); };
        // After the 20000 bytes of main.exe, 2000 of the 22000 are left, so space runs out during
        // data.dat. The exit code is not proof enough: a run that reached its end with exit code 1
        // would leave the macro with 100 + 1 = 101 too, and only the pattern tells the two apart.
        EXPECT_RUN_ENDS(101, "page CopyFilesPage\nRuntime error 101: write '[^']*'");
        EXPECT_EQ(ReadC("mavo/main.exe"), mainExe);
        EXPECT_EQ(ReadC("mavo/data.dat"), "the earlier data.dat");
        EXPECT_TRUE(NoTemporaryFiles(root));
    }
}

TEST_F(FaultRun, DiskFullWhileWritingTheDetailsKeepsTheEarlierFile) {
    StandardPayload();
    fs::create_directories(C("mavo"));
    media::Write(C("mavo/userinfo.inp"), "[User]\r\nearlier\r\nplace\r\n[end]\r\n");
    options.pageActions["UserDetailsPage"] = [] { FileFaultDiskFullAfter(10); };
    // There is no closing quote after the name, so a longer name that begins with userinfo.inp
    // matches as well, and [a-z]+ accepts whichever file operation reports the full disk.
    EXPECT_RUN_ENDS(101, "page UserDetailsPage\nRuntime error 101: [a-z]+ 'C:\\\\mavo\\\\userinfo\\.inp");
    EXPECT_EQ(ReadC("mavo/userinfo.inp"), "[User]\r\nearlier\r\nplace\r\n[end]\r\n");
    EXPECT_TRUE(NoTemporaryFiles(root));
}

TEST_F(FaultRun, DiskFullWhileWritingTheShortcutKeepsTheEarlierOne) {
    StandardPayload();
    media::Write(C(DesktopLink), "an earlier shortcut");
    options.pageActions["UserDetailsPage"] = [] { FileFaultDiskFullAfter(200); };  // the details fit
    // The box must come before the error: the details are written first, then the shortcut
    // question is answered, and only the shortcut itself meets the full disk.
    EXPECT_RUN_ENDS(101, "page UserDetailsPage\nmsgbox \" Create a shortcut\"[^\n]*\n"
                         "Runtime error 101: [a-z]+ 'C:\\\\Users\\\\An\\\\Desktop\\\\MAVO\\.lnk'");
    EXPECT_EQ(ReadC("mavo/userinfo.inp"), UserInfoDefault);
    EXPECT_EQ(ReadC(DesktopLink), "an earlier shortcut");
    EXPECT_TRUE(NoTemporaryFiles(root));
}

// Failing to make the folder does not end the run by itself. Its box is answered, the run goes on,
// and creating userinfo.inp in the absent folder then ends it with 3, the DOS code for a path not
// found.
TEST_F(FaultRun, FolderThatCannotBeMadeShowsItsBoxAndTheDetailsEndTheRun) {
    StandardPayload();
    options.pageActions["UserDetailsPage"] = [] { FileFaultFolderCannotBeCreated("C:\\mavo"); };
    EXPECT_RUN_ENDS(3, "page UserDetailsPage\nmsgbox \"Error\" \"Khong the tao thu muc\" -> Ok\n"
                       "Runtime error 3: create 'C:\\\\mavo\\\\userinfo\\.inp'");
    EXPECT_FALSE(fs::exists(C("mavo")));
}

TEST_F(FaultRun, ReadOnlyDestinationEndsTheRunAtTheDetailsFile) {
    StandardPayload();
    fs::create_directories(C("mavo"));
    media::Write(C("mavo/main.exe"), "the earlier main.exe");
    options.pageActions["UserDetailsPage"] = [] { FileFaultReadOnlyFolder("C:\\mavo\\"); };
    // The folder exists here, so no box precedes the error; 5 is the DOS code for access denied.
    // The run ends before the copy page, which leaves the earlier main.exe untouched.
    EXPECT_RUN_ENDS(5, "page UserDetailsPage\nRuntime error 5: create 'C:\\\\mavo\\\\userinfo\\.inp'");
    EXPECT_EQ(ReadC("mavo/main.exe"), "the earlier main.exe");
    EXPECT_FALSE(fs::exists(C("mavo/userinfo.inp")));
    EXPECT_TRUE(NoTemporaryFiles(root));
}

TEST_F(FaultRun, ReadOnlyDesktopSaysTheShortcutWasNotMadeAndTheRunGoesOn) {
    StandardPayload();
    options.pageActions["UserDetailsPage"] = [] { FileFaultReadOnlyFolder("C:\\Users\\An\\desktop"); };
    // This run is expected to return, so it is called directly and its result can be examined.
    // Comparing the whole list of titles also fixes their order and rules out a further box.
    setuprun::Result r = Run();
    EXPECT_EQ(r.exitCode, 0);
    const std::vector<std::string> titles = {" Create a shortcut", "Error", "Installation successful"};
    EXPECT_EQ(r.titles, titles);
    EXPECT_FALSE(fs::exists(C(DesktopLink)));
    EXPECT_EQ(ReadC("mavo/main.exe"), mainExe);
    EXPECT_TRUE(NoTemporaryFiles(root));
}

TEST_F(FaultRun, PayloadThatStopsReadingEndsTheRunWithTheFilesBeforeIt) {
  for (bool stored : {false, true}) {
    SCOPED_TRACE(stored ? "stored" : "packed");
    StandardPayload();
    if (stored) media::Write(mediaDir / "data.daZ", media::Stored("data.dat", dataDat));
    // The header takes 260 bytes: the name field up to byte 255, the size in 256 to 259. Reading
    // thus stops inside the name field at 100, and 40 bytes into the data at 300.
    for (std::int64_t after : {100, 300}) {  // in the header, in the stream or the stored bytes
        fs::remove_all(C("mavo"));
        options.pageActions["CopyFilesPage"] = [after] { FileFaultReadFailsAfter("data.daZ", after); };
        // A run that reached its end with exit code 0 would leave the macro with 100 as well, so
        // here the pattern alone proves the read error.
        EXPECT_RUN_ENDS(100, "page CopyFilesPage\nRuntime error 100: read 'data\\.daZ'");
        EXPECT_EQ(ReadC("mavo/main.exe"), mainExe) << after;
        EXPECT_FALSE(fs::exists(C("mavo/data.dat"))) << after;
        EXPECT_TRUE(NoTemporaryFiles(root));
    }
  }
}

TEST_F(FaultRun, UnreadableListEndsTheRunAtTheCopyPage) {
    StandardPayload();
    options.pageActions["CopyFilesPage"] = [] { FileFaultReadFailsAfter("setup.inf", 5); };
    EXPECT_RUN_ENDS(100, "page CopyFilesPage\nRuntime error 100: read 'setup\\.inf'");
    fs::remove(mediaDir / "setup.inf");
    // Drops the read fault of the first run, so that the missing list is the only cause left for
    // the second one to fail.
    options.pageActions.clear();
    EXPECT_RUN_ENDS(2, "page CopyFilesPage\nRuntime error 2: open 'setup\\.inf'");
    EXPECT_FALSE(fs::exists(C("mavo/main.exe")));
}

// Each file of the installer's own set missing in turn.
TEST_F(FaultRun, MissingFileOfTheSetEndsTheRunWhereItIsFirstRead) {
    struct Case {
        const char* file;
        const char* where;  // the last page started, or "" for the start-up
    };
    const Case cases[] = {
        {"keytab.inp", ""},         {"butt.img", ""},          {"butt1.img", ""},
        {"butt-def.img", ""},       {"mini.img", ""},          {"exit32.img", ""},
        {"Exit32a.img", ""},        {"win32.img", ""},         {"Win32a.img", ""},
        {"help32.img", ""},         {"help32a.img", ""},       {"vn.bin", ""},
        {"form.img", "GraphicsCheckPage"}, {"close.img", "GraphicsCheckPage"},
        {"HELP16.img", "GraphicsCheckPage"}, {"setup.img", "WelcomePage"},
        {"user3232.img", "LicencePage"},     {"Copy.img", "CopyFilesPage"},
    };
    StandardPayload();
    for (const Case& c : cases) {
        std::string bytes = media::Read(mediaDir / c.file);
        // The bytes are written back at the end of the pass, so an empty read stops the test
        // before anything is removed.
        ASSERT_FALSE(bytes.empty()) << c.file;
        fs::remove(mediaDir / c.file);
        std::string name;
        // The name goes into a regular expression, where a bare dot would match any character:
        // "vn.bin" becomes "vn\.bin".
        for (const char* k = c.file; *k != 0; ++k) name += *k == '.' ? std::string("\\.") : std::string(1, *k);
        // Only message boxes may stand between the page line and the error, so a later page would
        // break the match. For the start-up files "^" demands that the error be the very first
        // output, before any page.
        std::string before = *c.where ? std::string("page ") + c.where + "\n(msgbox[^\n]*\n)*" : std::string("^");
        EXPECT_RUN_ENDS(2, before + "Runtime error 2: open '" + name + "'") << c.file;
        // Each pass must lack just its own file; were this one left out, a later pass could end at
        // it instead.
        media::Write(mediaDir / c.file, bytes);
    }
    EXPECT_FALSE(fs::exists(C("mavo/main.exe")));
}

// The GIF pictures are only decorations: without them the run goes on.
TEST_F(FaultRun, MissingGifPicturesLeaveTheirPlaceEmptyAndTheRunGoesOn) {
    StandardPayload();
    for (const char* file : {"logo.gif", "mavo.gif", "slide2.gif", "slide3.gif", "slide4.gif"}) fs::remove(mediaDir / file);
    setuprun::Result r = Run();
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.events.back(), SuccessEvent);
    EXPECT_EQ(ReadC("mavo/main.exe"), mainExe);
    // The pixel at x 60, y 60 of the 800 wide frame, index 48060. The frame can be read here
    // because Run was called in this process, not in a child.
    EXPECT_EQ(sim::LastFrame()[60 * 800 + 60], ColorWhite);  // the empty slide frame
}

}  // namespace
