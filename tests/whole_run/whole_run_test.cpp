// Whole runs of the installer from the start-up notice to its end, on
// small media made here, driven page by page.
#include "tests/whole_run/run_fixture.h"
#include "installer/exit_codes.h"

#include "tests/support/lnk_info.h"
#include "tests/support/no_temporary.h"

#include "installer/installer_state.h"
#include "installer/pages/pages.h"
#include "installer/settings.h"
#include "installer/shortcut.h"
#include "platform/engine.h"

#include <algorithm>

using setuprun::ClickAt;
using setuprun::Press;
using setuprun::Type;

namespace {

TEST_F(WholeRun, DefaultsInstallThePayloadTheDetailsAndTheShortcut) {
    StandardPayload();
    setuprun::Result r = Run();
    EXPECT_EQ(r.exitCode, 0);
    const std::vector<std::string> expected = {
        "page GraphicsCheckPage", "page WelcomePage", "page LicencePage", "page UserDetailsPage",
        ShortcutYesEvent,         "page CopyFilesPage", SuccessEvent};
    EXPECT_EQ(r.events, expected);
    EXPECT_TRUE(fs::is_directory(C("mavo")));
    EXPECT_EQ(ReadC("mavo/userinfo.inp"), UserInfoDefault);
    EXPECT_EQ(ReadC("mavo/main.exe"), mainExe);
    EXPECT_EQ(ReadC("mavo/data.dat"), dataDat);
    for (const std::string& link : {DesktopLink, StartMenuLink})
        EXPECT_EQ(lnk::Check(C(link).string(), "C:\\mavo", "mavo.exe", "mavo.ico", "MAVO"), "") << link;
    EXPECT_EQ(DestDir, "C:\\mavo");
    EXPECT_EQ(TrackedBytes, 0);
    ASSERT_EQ(windowsBoxes.size(), 1u);  // the start-up notice only
    EXPECT_EQ(windowsBoxes[0].caption, "Setup");
    // Nothing else was written: no temporary files anywhere.
    EXPECT_TRUE(NoTemporaryLeft(root));
}

// A present is told the rows written since the one before, and the
// windows show only those: a row that changed without its note would stay
// stale on the screen. The sim device counts such rows over a whole run.
TEST_F(WholeRun, EveryRowThePagesWriteIsNotedForThePresent) {
    StandardPayload();
    options.pageScripts["UserDetailsPage"] = Type("Nam") + Press("Esc");
    setuprun::Result r = Run();
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_GT(sim::PresentCount(), 20);
    EXPECT_EQ(sim::UnnotedRowChanges(), 0);
}

TEST_F(WholeRun, CancelOnTheWelcomePageEndsTheRunWithNothingInstalled) {
    StandardPayload();
    for (const std::string& script : {ClickAt(WelcomeCancelX, WelcomeCancelY), Press("Esc")}) {
        options.pageScripts["WelcomePage"] = script;
        setuprun::Result r = Run();
        EXPECT_EQ(r.exitCode, ExitCancelled);
        EXPECT_EQ(Pages(r), (std::vector<std::string>{"GraphicsCheckPage", "WelcomePage"}));
        EXPECT_FALSE(fs::exists(C("mavo")));
        EXPECT_EQ(TrackedBytes, 0);
        EXPECT_FALSE(sim::WindowExists());
    }
}

TEST_F(WholeRun, CancelOnTheUserDetailsPageEndsTheRunWithNothingInstalled) {
    StandardPayload();
    options.pageScripts["UserDetailsPage"] = ClickAt(DetailsCancelX, DetailsCancelY);
    setuprun::Result r = Run();
    EXPECT_EQ(r.exitCode, ExitCancelled);
    EXPECT_EQ(Pages(r), (std::vector<std::string>{"GraphicsCheckPage", "WelcomePage", "LicencePage", "UserDetailsPage"}));
    EXPECT_TRUE(r.titles.empty());
    EXPECT_FALSE(fs::exists(C("mavo")));
    EXPECT_EQ(TrackedBytes, 0);
}

TEST_F(WholeRun, GraphicsCheckTimesOutWithTheNoticeAndNothingInstalled) {
    StandardPayload();
    options.pageScripts.erase("GraphicsCheckPage");
    setuprun::Result r = Run();
    EXPECT_EQ(r.exitCode, ExitCancelled);
    EXPECT_EQ(Pages(r), (std::vector<std::string>{"GraphicsCheckPage"}));
    ASSERT_EQ(windowsBoxes.size(), 2u);
    EXPECT_EQ(windowsBoxes[1].caption, "Setup");
    EXPECT_EQ(windowsBoxes[1].text,
              std::string("Sorry ! setup can't continous because,Your Vga\rcard doesn't surport MAVO Graphic Mode.\r"
                          "Ban khong the tiep tuc voi MAVO vi card man hinh\rkhong ho tro che do do hoa cua MAVO.\r"
                          "Lien he: ") + ContactEmail);
    EXPECT_EQ(windowsBoxes[1].type, 0x50040u);
    EXPECT_GE(sim::Clock(), 15000u);  // not before its 15 seconds
    EXPECT_FALSE(sim::WindowExists());  // the graphics were stopped before the notice
    EXPECT_FALSE(fs::exists(C("mavo")));
    EXPECT_EQ(TrackedBytes, 0);
}

// Esc answers the graphics check and the licence, moves on like Next on
// the user details page, answers No to the shortcut and Ok to the result.
TEST_F(WholeRun, EscOnEveryPageButTheWelcome) {
    StandardPayload();
    options.pageScripts["GraphicsCheckPage"] = Press("Esc");
    options.pageScripts["LicencePage"] = Press("Esc");
    options.pageScripts["UserDetailsPage"] = Press("Esc");
    options.defaultBoxScript = "wait 30\n" + Press("Esc");
    setuprun::Result r = Run();
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(Pages(r), AllPages);
    ASSERT_EQ(r.events.size(), 7u);
    EXPECT_EQ(r.events[4].substr(r.events[4].size() - 5), "-> No");
    EXPECT_EQ(r.events[6], SuccessEvent);
    EXPECT_EQ(ReadC("mavo/userinfo.inp"), UserInfoDefault);
    EXPECT_FALSE(fs::exists(C(DesktopLink)));
    EXPECT_EQ(ReadC("mavo/main.exe"), mainExe);
}

TEST_F(WholeRun, TabEnterUpAndDownMoveBetweenTheFields) {
    StandardPayload();
    // Field 1 -Tab-> 2 "x", Up -> 1 "y", Down Down -> 3, Down (stays) "z",
    // Tab -> 1 "w", Enter -> 2, Enter -> 3, Up Up (to 1) Up (stays) "v",
    // then Enter Enter Enter: 2, 3, Next.
    options.pageScripts["UserDetailsPage"] = Press("Tab") + Type("x") + Press("Up") + Type("y") + Press("Down") +
                                             Press("Down") + Press("Down") + Type("z") + Press("Tab") + Type("q") +
                                             Press("Enter") + Press("Enter") + Press("Up") + Press("Up") +
                                             Press("Up") + Type("v") + Press("Enter") + Press("Enter") +
                                             Press("Enter");
    setuprun::Result r = Run();
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(ReadC("mavoz/userinfo.inp"), "[User]\r\nNguy\xD4n V\xA0n Anyqv\r\nH\xA7 N\xE9ix\r\n[end]\r\n");
    EXPECT_EQ(ReadC("mavoz/main.exe"), mainExe);
    EXPECT_EQ(DestDir, "C:\\mavoz");
}

TEST_F(WholeRun, VietnameseFieldComposesLettersAndThePlainFieldDoesNot) {
    StandardPayload();
    std::string clear;
    for (int i = 0; i < 20; ++i) clear += Press("Back");
    // Name: "dd" -> đ, "aa" -> â, then "s" on â -> ấ; folder: the same keys stay.
    options.pageScripts["UserDetailsPage"] = clear + Type("ddaas") + Press("Tab") + Press("Tab") + Press("End") +
                                             Type("dd") + Press("Enter");
    setuprun::Result r = Run();
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(ReadC("mavodd/userinfo.inp"), "[User]\r\n\xA6\xBD\r\nH\xA7 N\xE9i\r\n[end]\r\n");
}

// The folder field edited into other destinations.
TEST_F(WholeRun, DestinationFolders) {
    struct Case {
        std::string keys;        // typed into the folder field, after its default
        std::string userInfo;    // where userinfo.inp lands, below the root
        std::string payload;     // where main.exe lands, below the root
        std::string destDir;
    };
    auto back = [](int n) {
        std::string s;
        for (int i = 0; i < n; ++i) s += Press("Back");
        return s;
    };
    const Case cases[] = {
        {back(4) + Type("a/b/c"), "C/a/b/c/userinfo.inp", "C/a/b/c/main.exe", "C:\\a/b/c"},
    };
    StandardPayload();
    for (const Case& c : cases) {
        fs::remove_all(driveC / "a");
        fs::remove(driveC / "userinfo.inp");
        fs::remove(driveC / "main.exe");
        fs::remove(mediaDir / "main.exe");
        options.pageScripts["UserDetailsPage"] = Press("Tab") + Press("Tab") + c.keys + Press("Enter");
        setuprun::Result r = Run();
        EXPECT_EQ(r.exitCode, 0) << c.destDir;
        EXPECT_EQ(media::Read(fs::path(root) / c.userInfo), UserInfoDefault) << c.destDir;
        EXPECT_EQ(media::Read(fs::path(root) / c.payload), mainExe) << c.destDir;
        EXPECT_EQ(DestDir, c.destDir);
    }
}

// A folder that is not a full path gets the folder box and nothing is made
// or written; the page goes on in the folder field, where the user puts it
// right.
// A folder that is no full path, or one no product may take (a drive's
// root, the Windows folder, the user's profile or desktop): the box, and
// the page stays for the user to correct it.
TEST_F(WholeRun, FolderThatIsNotAFullPathOrNotUsableIsRefusedOnThePage) {
    auto back = [](int n) {
        std::string s;
        for (int i = 0; i < n; ++i) s += Press("Back");
        return s;
    };
    const char* const typed[] = {"",   "mavo",       "C:mavo",      "/mavo",     "C:", "7:/mavo",
                                 "C:/", "C:/Windows", "C:/Users/An", "C:/users/an/desktop/"};
    StandardPayload();
    const std::vector<std::string> mediaBefore = Tree(mediaDir.string());
    const std::vector<std::string> driveBefore = Tree(driveC.string());
    for (const char* folder : typed) {
        fs::remove_all(driveC / "fixed");
        fs::remove(C(DesktopLink));
        options.pageScripts["UserDetailsPage"] = Press("Tab") + Press("Tab") + back(7) + Type(folder) + Press("Enter");
        // The box is answered, then the folder field, which has the focus,
        // is corrected.
        options.boxScripts = {Press("Enter") + "wait 100\n" + back(20) + Type("C:/fixed") + Press("Enter")};
        setuprun::Result r = Run();
        EXPECT_EQ(r.exitCode, 0) << folder;
        const std::vector<std::string> titles = {"Error", " Create a shortcut", "Installation successful"};
        EXPECT_EQ(r.titles, titles) << folder;
        EXPECT_NE(std::find(r.events.begin(), r.events.end(), "msgbox \"Error\" \"Khong the tao thu muc\" -> Ok"),
                  r.events.end()) << folder;
        EXPECT_EQ(ReadC("fixed/userinfo.inp"), UserInfoDefault) << folder;
        EXPECT_EQ(ReadC("fixed/main.exe"), mainExe) << folder;
        EXPECT_EQ(DestDir, "C:/fixed") << folder;
        // Nothing landed in the media folder or at the drive's root.
        EXPECT_EQ(Tree(mediaDir.string()), mediaBefore) << folder;
        fs::remove_all(driveC / "fixed");
        fs::remove(C(DesktopLink));
        fs::remove(C(StartMenuLink));
        EXPECT_EQ(Tree(driveC.string()), driveBefore) << folder;
    }
}

TEST(FullFolderPath, NeedsADriveLetterAndARoot) {
    const std::pair<const char*, bool> cases[] = {
        {"C:\\mavo", true}, {"c:/mavo", true}, {"Z:\\", true}, {"D:/a/b", true},
        {"", false}, {"mavo", false}, {"C:mavo", false}, {"\\mavo", false}, {"/mavo", false},
        {"C:", false}, {"1:\\mavo", false}, {"\\\\server\\share", false}, {"CC:\\x", false},
    };
    for (const auto& [path, full] : cases) EXPECT_EQ(IsFullFolderPath(path), full) << path;
}

TEST_F(WholeRun, MissingPayloadFileShowsItsThreeBoxesAndTheOthersAreInstalled) {
    StandardPayload();
    List({"main.exZ", "gone.exZ", "data.daZ"});
    setuprun::Result r = Run();
    EXPECT_EQ(r.exitCode, 0);
    const std::vector<std::string> titles = {" Create a shortcut", "file not found", "in", "file not found",
                                             "Installation successful"};
    EXPECT_EQ(r.titles, titles);
    EXPECT_EQ(ReadC("mavo/main.exe"), mainExe);
    EXPECT_EQ(ReadC("mavo/data.dat"), dataDat);
}

TEST_F(WholeRun, OutputThatCannotBeCreatedCancelsAfterItsEntry) {
    StandardPayload();
    Payload("third.exZ", "third.txt", "third");
    List({"main.exZ", "data.daZ", "third.exZ"});
    fs::create_directories(C("mavo/data.dat"));  // a folder where the output should go
    setuprun::Result r = Run();
    EXPECT_EQ(r.exitCode, ExitFailed);
    const std::vector<std::string> titles = {" Create a shortcut", "out", "Setup error"};
    EXPECT_EQ(r.titles, titles);
    EXPECT_EQ(r.events.back(), CancelledEvent);
    EXPECT_EQ(ReadC("mavo/main.exe"), mainExe);
    EXPECT_FALSE(fs::exists(C("mavo/third.txt")));
}

TEST_F(WholeRun, CancelHeldDuringALargeFileStopsAfterIt) {
    // A packed file, and a stored one, whose copy polls once a large block.
    for (bool stored : {false, true}) {
        SCOPED_TRACE(stored ? "stored" : "packed");
        fs::remove_all(C("mavo"));
        if (stored) media::Write(mediaDir / "big.daZ", media::Stored("big.dat", media::NoisyWords(9, 24 << 20, 2)));
        else Payload("big.daZ", "big.dat", media::SampleText(3 << 20, 9));
        Payload("after.exZ", "after.exe", "after");
        List({"big.daZ", "after.exZ"});
        // The button goes down once the page has started copying; the
        // harness lets it go when the result box opens.
        options.pageScripts["CopyFilesPage"] = "move " + std::to_string(CopyCancelX) + " " + std::to_string(CopyCancelY) +
                                               "\ndown " + std::to_string(CopyCancelX) + " " + std::to_string(CopyCancelY) + "\n";
        setuprun::Result r = Run();
        EXPECT_EQ(r.exitCode, ExitCancelled);
        EXPECT_EQ(r.events.back(), CancelledEvent);
        EXPECT_FALSE(fs::exists(C("mavo/big.dat")));  // cut short: never under its name
        EXPECT_FALSE(fs::exists(C("mavo/after.exe")));
        EXPECT_EQ(TrackedBytes, 0);
    }
}

// Picture n of the slide show shows at (60, 60) in its own colour.
std::vector<std::pair<std::string, std::uint16_t>> Shots;

TEST_F(WholeRun, FourEqualFilesShowEachPictureTenSecondsAfterTheOneBefore) {
    std::vector<std::string> entries;
    for (int i = 1; i <= 4; ++i) {
        std::string name = "f" + std::to_string(i);
        Payload(name + ".daZ", name + ".dat", media::SampleText(12800, i));
        entries.push_back(name + ".daZ");
    }
    List(entries);
    Shots.clear();
    options.onShot = [](const std::string& name) {
        Shots.push_back({name, sim::LastFrame()[60 * FrameWidth + 60]});
    };
    // Seconds after the page started: picture 2 comes between 9 and 10 s
    // (the clock counts whole seconds), 3 and 4 each 10 s after the one before.
    options.pageScripts["CopyFilesPage"] =
        "wait 500\nshot 0.5\nwait 8000\nshot 8.5\nwait 2000\nshot 10.5\nwait 8000\nshot 18.5\nwait 2000\nshot 20.5\n"
        "wait 8000\nshot 28.5\n";
    // The result box follows picture 4 at once.
    options.boxScripts = {"wait 30\n" + Press("Enter"), "wait 300\nshot box\n" + Press("Enter")};
    setuprun::Result r = Run();
    EXPECT_EQ(r.exitCode, 0);
    const std::vector<std::pair<std::string, std::uint16_t>> expected = {
        {"0.5", media::SlideColor16(1)},  {"8.5", media::SlideColor16(1)},  {"10.5", media::SlideColor16(2)},
        {"18.5", media::SlideColor16(2)}, {"20.5", media::SlideColor16(3)}, {"28.5", media::SlideColor16(3)},
        {"box", media::SlideColor16(4)}};
    EXPECT_EQ(Shots, expected);
    EXPECT_GE(sim::Clock(), 29000u);
    for (int i = 1; i <= 4; ++i) EXPECT_TRUE(fs::exists(C("mavo/f" + std::to_string(i) + ".dat")));
    // The bar is full: 380 pixels of blue.
    const std::vector<std::uint16_t>& frame = sim::LastFrame();
    EXPECT_EQ(frame[500 * FrameWidth + 760], ColorBlue);
    EXPECT_EQ(frame[500 * FrameWidth + 380], ColorBlue);
}

TEST_F(WholeRun, EmptyListTouchesNothingAndSucceeds) {
    StandardPayload();
    List({});
    Shots.clear();
    options.onShot = [](const std::string& name) { Shots.push_back({name, sim::LastFrame()[500 * FrameWidth + 381]}); };
    options.boxScripts = {"wait 30\n" + Press("Enter"), "wait 30\nshot box\nwait 30\n" + Press("Enter")};
    setuprun::Result r = Run();
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.events.back(), SuccessEvent);
    EXPECT_FALSE(fs::exists(C("mavo/main.exe")));
    ASSERT_EQ(Shots.size(), 1u);
    EXPECT_EQ(Shots[0].second, ColorFormFace);  // the bar stays empty
    EXPECT_EQ(sim::LastFrame()[60 * FrameWidth + 60], media::SlideColor16(1));
}

// Every entry missing: nothing to count, so the bar and the first picture
// stay, and the copying and the result box go on.
TEST_F(WholeRun, ListOfMissingFilesHasNothingToCountAndStillEnds) {
    List({"gone1.exZ", "gone2.exZ"});
    setuprun::Result r = Run();
    EXPECT_EQ(r.exitCode, 0);
    const std::vector<std::string> titles = {" Create a shortcut", "file not found", "file not found", "in",
                                             "file not found", "in", "file not found", "Installation successful"};
    EXPECT_EQ(r.titles, titles);
    const std::vector<std::uint16_t>& frame = sim::LastFrame();
    EXPECT_EQ(frame[500 * FrameWidth + 381], ColorFormFace);
    EXPECT_EQ(frame[60 * FrameWidth + 60], media::SlideColor16(1));
}

TEST_F(WholeRun, ListWithoutEndStopsAtTheEndOfTheFile) {
    StandardPayload();
    List({"main.exZ", "data.daZ"}, false);
    setuprun::Result r = Run();
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.events.back(), SuccessEvent);
    EXPECT_EQ(ReadC("mavo/data.dat"), dataDat);
}

TEST_F(WholeRun, NoToTheShortcutWritesNone) {
    StandardPayload();
    options.boxScripts = {"wait 30\n" + Press("n")};
    setuprun::Result r = Run();
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_FALSE(fs::exists(C(DesktopLink)));
    // The Start menu has the product whatever the answer.
    EXPECT_EQ(lnk::Info(C(StartMenuLink).string())["Local path"], "C:\\mavo\\mavo.exe");
    EXPECT_EQ(ReadC("mavo/main.exe"), mainExe);
}

TEST_F(WholeRun, NoDesktopFolderSaysSoAndTheRunGoesOn) {
    StandardPayload();
    options.env = {{"USERPROFILE", "C:\\Users\\Nobody"}};
    setuprun::Result r = Run();
    EXPECT_EQ(r.exitCode, 0);
    const std::vector<std::string> titles = {" Create a shortcut", "Error", "Installation successful"};
    EXPECT_EQ(r.titles, titles);
    ASSERT_GE(r.events.size(), 6u);
    EXPECT_EQ(r.events[5], std::string("msgbox \"Error\" \"") + ShortcutNotMadeText + "\" -> Ok");
    EXPECT_EQ(ReadC("mavo/main.exe"), mainExe);
    EXPECT_FALSE(fs::exists(C("Users/Nobody")));
}

TEST_F(WholeRun, FolderThatCannotBeCreatedShowsItsBoxThenTheDetailsFileEndsTheRun) {
    StandardPayload();
    media::Write(C("mavo"), "a file where the folder should be");
    EXPECT_EXIT(
        {
            setuprun::Result r = Run();
            std::exit(100 + r.exitCode);
        },
        ::testing::ExitedWithCode(ExitFailed & 0xFF), "Runtime error 3: create 'C:\\\\mavo\\\\userinfo.inp'");
    EXPECT_EQ(ReadC("mavo"), "a file where the folder should be");
}

}  // namespace

namespace {

// The mouse answers as well as the keys: Ok or the close box on the
// graphics check, Ok on the licence, Next on the welcome page.
TEST_F(WholeRun, ClicksAnswerThePagesWithOneButton) {
    StandardPayload();
    for (const std::string& check : {ClickAt(347, 302), ClickAt(540, 190)}) {
        options.pageScripts["GraphicsCheckPage"] = check;
        options.pageScripts["WelcomePage"] = ClickAt(WelcomeNextX, WelcomeNextY);
        options.pageScripts["LicencePage"] = ClickAt(417, 472);
        setuprun::Result r = Run();
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(Pages(r), AllPages);
        EXPECT_EQ(r.events.back(), SuccessEvent);
    }
}

}  // namespace
