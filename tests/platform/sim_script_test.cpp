// Scripts of input for the sim device: what each command delivers to the
// window procedure and when, the awaits on pages and boxes, the events a
// runner sees, and the errors of lines that cannot be read.
#include "tests/support/sim_world.h"

#include "gui/desktop_shell.h"
#include "installer/setup_driver.h"
#include "platform/standin/sim_observer.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <cstdlib>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MAVO_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define MAVO_ASAN 1
#endif
#ifdef MAVO_ASAN
// The sanitizer's own count of bytes held (its allocator keeps no mallinfo).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

std::size_t HeapInUse() {
#ifdef MAVO_ASAN
    return __sanitizer_get_current_allocated_bytes();
#else
    return mallinfo2().uordblks;
#endif
}

class ScriptTest : public ::testing::Test {
protected:
    void SetUp() override {
        StartEngineForTest();
        WatchRunOnSim();
    }
    void TearDown() override {
        Observer = RunObserver{};
        EngineStop();
    }
    static void Load(const std::string& text) {
        std::string error;
        ASSERT_TRUE(sim::LoadScript(text, error)) << error;
    }
    static void PumpFor(DWORD ms) {
        DWORD start = sim::Clock();
        while (sim::Clock() - start < ms) PumpMessages();
    }
    // What a reader that polls the keys as the installer does gets within
    // ms: every key seen held after a pump, taken as ReadKey takes it.
    static std::string ReadKeysFor(DWORD ms) {
        std::string got;
        DWORD start = sim::Clock();
        while (sim::Clock() - start < ms) {
            PumpMessages();
            if (AnyKeyDown() && LastCharCode != 0) {
                got += static_cast<char>(LastCharCode);
                LastCharCode = 0;
                ClearKeyTable();
            }
        }
        return got;
    }
};

TEST_F(ScriptTest, ClickHoldsTheButtonForAMomentAtItsPlace) {
    Load("click 123 456\n");
    PumpMessages();
    EXPECT_EQ(MouseX, 123);
    EXPECT_EQ(MouseY, 456);
    EXPECT_TRUE(LeftButtonDown);  // a poll after the pump sees the button held
    PumpFor(sim::HoldMs + 2);
    EXPECT_FALSE(LeftButtonDown);
    Load("down 10 20\n");
    PumpMessages();
    EXPECT_TRUE(LeftButtonDown);
    Load("move 30 40\n");  // a move with the button held re-asserts it
    ClearMouseButtons();
    PumpMessages();
    EXPECT_TRUE(LeftButtonDown);
    EXPECT_EQ(MouseX, 30);
    Load("up 30 40\n");
    PumpMessages();
    EXPECT_FALSE(LeftButtonDown);
}

TEST_F(ScriptTest, KeysArriveWithCodesAndCharactersAndAreHeldForAMoment) {
    struct Case {
        const char* line;
        WORD vk;
        std::uint32_t ch;  // 0: no character
    };
    const Case cases[] = {
        {"key a", 0x41, 'a'},        {"key A", 0x41, 'A'},       {"key Enter", VK_RETURN, 13},
        {"key esc", VK_ESCAPE, 27},  {"key Tab", VK_TAB, 9},     {"key Left", VK_LEFT, 0},
        {"key F4", VK_F4, 0},        {"key 7", '7', '7'},        {"key 0x2E", VK_DELETE, 0},
        {"key .", 0xBE, '.'},        {"key :", 0xBA, ':'},       {"key Back", VK_BACK, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        LastKeyCode = 0;
        LastCharCode = 0;
        Load(std::string(c.line) + "\n");
        PumpMessages();
        EXPECT_EQ(LastKeyCode, c.vk);
        EXPECT_EQ(LastCharCode, c.ch);
        EXPECT_TRUE(AnyKeyDown());
        PumpFor(sim::HoldMs + 2);
        EXPECT_FALSE(AnyKeyDown());
        EXPECT_TRUE(sim::ScriptFinished());
    }
}

TEST_F(ScriptTest, TypedCharactersReachAPollingReaderOneByOne) {
    // Bytes no key of the layout types come as Windows delivers injected
    // characters: a key down of VK_PACKET with the character.
    Load("type Hi! a:b\xA7\nchar 0xA6\nkey Enter\n");
    EXPECT_EQ(ReadKeysFor(3000), "Hi! a:b\xA7\xA6\r");
    EXPECT_TRUE(sim::ScriptFinished());
}

TEST_F(ScriptTest, WaitsCountFromTheEndOfTheLineBefore) {
    Load("wait 1000\nkey x\nwait 500\nkey y\n");
    PumpFor(900);
    EXPECT_EQ(LastKeyCode, 0);
    PumpFor(200);
    EXPECT_EQ(LastKeyCode, 'X');
    PumpFor(400);  // at 1500: y is due 500 ms after x was released, at 1550
    EXPECT_EQ(LastKeyCode, 'X');
    PumpFor(200);
    EXPECT_EQ(LastKeyCode, 'Y');
    PumpFor(sim::HoldMs);
    EXPECT_TRUE(sim::ScriptFinished());
}

TEST_F(ScriptTest, ALineWaitsUntilTheOneBeforeHasBeenPumped) {
    Load("keydown a\nkeyup a\n");
    PumpMessages();  // the key down, alone: the program sees it held
    EXPECT_TRUE(KeyTable['A']);
    PumpMessages();
    EXPECT_FALSE(KeyTable['A']);
}

TEST_F(ScriptTest, ShotsAnswersAndStall) {
    std::vector<std::string> shots;
    sim::SetShotHandler([&](const std::string& name) { shots.push_back(name); });
    bool stalled = false;
    sim::SetStallHandler(5000, [&] { stalled = true; });
    Load("answer no\nanswer no\nanswer no\nshot first\nwait 10\nshot second\n");
    PumpFor(20);
    EXPECT_EQ(shots, (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(MessageBoxA(nullptr, "q", "t", MB_YESNO), IDNO);
    EXPECT_EQ(MessageBoxA(nullptr, "q", "t", MB_OK), IDOK);  // a box with OK alone answers OK
    EXPECT_EQ(MessageBoxA(nullptr, "q", "t", MB_YESNO), IDNO);
    EXPECT_EQ(MessageBoxA(nullptr, "q", "t", MB_YESNO), IDYES);
    EXPECT_FALSE(stalled);
    PumpFor(6000);
    EXPECT_TRUE(stalled);
}

TEST_F(ScriptTest, AStalledRunEndsWith125ByDefault) {
    sim::SetStallHandler(1000, nullptr);
    Load("key a\n");
    EXPECT_EXIT(PumpFor(3000), ::testing::ExitedWithCode(125), "still waits for input");
}

TEST_F(ScriptTest, ARunPastItsTimeLimitIsStoppedOnce) {
    int stops = 0;
    sim::SetTimeLimit(sim::Clock() + 1000, [&] { ++stops; });  // the clock counts from the reset
    Load("");
    PumpFor(900);
    EXPECT_EQ(stops, 0);
    PumpFor(300);
    for (int i = 0; i < 10; ++i) GetTickCount();
    EXPECT_EQ(stops, 1);
}

// ---- awaits, on small stand-ins for the pages and the installer's box ----

// A page that has started and waits for one key, as the pages' loops do.
std::string PageTakesAKey(const char* name) {
    NotePageStarted(name);
    DWORD start = sim::Clock();
    while (sim::Clock() - start < 5000) {
        PumpMessages();
        if (AnyKeyDown() && LastCharCode != 0) {
            std::string key(1, static_cast<char>(LastCharCode));
            LastCharCode = 0;
            ClearKeyTable();
            return key;
        }
    }
    return "";
}

// The installer's own box: shown, answered by the first key it reads.
std::string BoxTakesAKey(const std::string& title) {
    NoteBoxShown(title, "text");
    std::string key;
    DWORD start = sim::Clock();
    while (key.empty() && sim::Clock() - start < 5000) {
        PumpMessages();
        if (AnyKeyDown() && LastCharCode != 0) {
            key = std::string(1, static_cast<char>(LastCharCode));
            LastCharCode = 0;
            ClearKeyTable();
        }
    }
    NoteBoxAnswered(title, "text", key == "\r" ? 2 : 8);
    return key;
}

TEST_F(ScriptTest, AwaitPageHoldsTheNextLineUntilThePageWaitsForInput) {
    Load("await page WelcomePage\nkey x\n");
    PumpFor(3000);  // long before the page: nothing comes
    EXPECT_EQ(LastKeyCode, 0);
    NotePageStarted("WelcomePage");
    PumpMessages();  // the first pump after the start finds the queue empty ...
    EXPECT_EQ(LastKeyCode, 0);
    PumpMessages();  // ... and then the key comes
    EXPECT_EQ(LastKeyCode, 'X');
}

TEST_F(ScriptTest, EachAwaitIsMetByAnEventOfItsOwn) {
    // Three boxes of one title in a row: each gets the key written after
    // its own await, none the key of the box before.
    Load("await page UserDetailsPage\nkey a\nawait box file not found\nkey Enter\n"
         "await box file not found\nkey n\nawait box file not found\nkey Enter\n");
    EXPECT_EQ(PageTakesAKey("UserDetailsPage"), "a");
    EXPECT_EQ(BoxTakesAKey("file not found"), "\r");
    EXPECT_EQ(BoxTakesAKey("file not found"), "n");
    EXPECT_EQ(BoxTakesAKey("file not found"), "\r");
}

TEST_F(ScriptTest, AwaitBoxWantsExactlyTheTitleAndAnOpenBox) {
    std::vector<std::pair<std::string, bool>> reports;
    sim::SetAwaitHandler([&](const std::string& what, bool ok) { reports.push_back({what, ok}); });
    // The rest of the line is the title, its leading space included.
    Load("await box  Create a shortcut\nkey y\n");
    EXPECT_EQ(BoxTakesAKey("Create a shortcut"), "");  // not this one
    EXPECT_EQ(BoxTakesAKey(" Create a shortcut"), "y");
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].first, "script line 1: await box  Create a shortcut");
    EXPECT_TRUE(reports[0].second);
}

TEST_F(ScriptTest, AwaitSlideIsMetByItsPictureWhileNoLaterOneHasCome) {
    std::vector<std::pair<std::string, bool>> reports;
    sim::SetAwaitHandler([&](const std::string& what, bool ok) { reports.push_back({what, ok}); });
    Load("await slide 2\nkey x\nawait slide 3\nkey y\n");
    NoteSlideShown(1, "mavo.gif");
    PumpFor(3000);  // another picture: nothing comes
    EXPECT_EQ(LastKeyCode, 0);
    NoteSlideShown(2, "slide2.gif");
    PumpMessages();  // the first pump after it finds the queue empty ...
    EXPECT_EQ(LastKeyCode, 0);
    PumpMessages();  // ... and then the key comes
    EXPECT_EQ(LastKeyCode, 'X');
    // Picture 3 passed over by picture 4 before the installer waited: it
    // no longer holds, and the await fails.
    NoteSlideShown(3, "slide3.gif");
    NoteSlideShown(4, "slide4.gif");
    PumpFor(100 + sim::AwaitLimitMs);
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0], std::make_pair(std::string("script line 1: await slide 2"), true));
    EXPECT_EQ(reports[1], std::make_pair(std::string("script line 3: await slide 3"), false));
    EXPECT_NE(LastKeyCode, 'Y');
}

TEST_F(ScriptTest, AnAwaitNotTrueWithin60sFails) {
    std::vector<std::pair<std::string, bool>> reports;
    sim::SetAwaitHandler([&](const std::string& what, bool ok) { reports.push_back({what, ok}); });
    Load("wait 100\nawait page LicencePage\nkey x\n");
    NotePageStarted("LicencePage");
    NotePageStarted("UserDetailsPage");  // the licence page is over: it no longer counts
    PumpFor(100 + sim::AwaitLimitMs);
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(sim::NextAwait(), "script line 2: await page LicencePage");
    PumpFor(10);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].first, "script line 2: await page LicencePage");
    EXPECT_FALSE(reports[0].second);
    EXPECT_EQ(LastKeyCode, 0);
}

TEST_F(ScriptTest, AFailedAwaitEndsWith125ByDefault) {
    Load("await box Setup error\n");
    EXPECT_EXIT(PumpFor(sim::AwaitLimitMs + 100), ::testing::ExitedWithCode(125),
                "script line 1: await box Setup error: not true within 60 s");
}

TEST_F(ScriptTest, EventsComeInOrderWithTheirAnswers) {
    std::vector<std::string> events;
    sim::SetEventHandler([&](const sim::RunEvent& e) {
        events.push_back(std::to_string(e.kind) + " " + e.name + "|" + e.text + "|" + std::to_string(e.answer));
    });
    Load("answer no\n");
    NotePageStarted("WelcomePage");
    MessageBoxA(nullptr, "Sure?", "Ask", MB_YESNO);
    NoteBoxShown("in", "file not found ");
    NoteBoxAnswered("in", "file not found ", 1);
    MessageBoxA(nullptr, "Done", "Setup", MB_OK);
    EXPECT_EQ(events, (std::vector<std::string>{"0 WelcomePage||0", "1 Ask|Sure?|7", "2 in|file not found |0",
                                                "3 in|file not found |1", "1 Setup|Done|1"}));
}

// ---- what the device gives besides input ----

TEST(SimEnvironment, OnlyWhatTheRunnerSetWithNamesInAnyCase) {
    sim::Reset();
    ::setenv("WINDIR", "/host/windows", 1);  // the host's own stays out
    sim::SetEnvironment("UserProfile", "C:\\Users\\an");
    char buf[64];
    EXPECT_EQ(GetEnvironmentVariableA("USERPROFILE", buf, sizeof buf), 11u);
    EXPECT_STREQ(buf, "C:\\Users\\an");
    EXPECT_EQ(GetEnvironmentVariableA("userprofile", buf, sizeof buf), 11u);
    EXPECT_EQ(GetEnvironmentVariableA("USERPROFILE", buf, 11), 12u);  // too small: the size it needs
    EXPECT_EQ(GetEnvironmentVariableA("WINDIR", buf, sizeof buf), 0u);
    sim::SetEnvironment("USERPROFILE", "D:\\x");  // the last one set wins, whatever its case
    EXPECT_EQ(GetEnvironmentVariableA("UserProfile", buf, sizeof buf), 4u);
    EXPECT_STREQ(buf, "D:\\x");
    ::unsetenv("WINDIR");
}

TEST(ScriptMemory, ALongTypeLineCostsAFewBytesAByte) {
    StartEngineForTest();
    const std::size_t n = 4u << 20;
    std::string text = "type " + std::string(n, 'a') + "\n";
    std::size_t before = HeapInUse();
    std::string error;
    ASSERT_TRUE(sim::LoadScript(text, error)) << error;
    for (int i = 0; i < 20; ++i) PumpMessages();  // typing has begun
    std::size_t after = HeapInUse();
    EXPECT_LT(after - std::min(after, before), 3 * n);
    EXPECT_FALSE(sim::ScriptFinished());
    EngineStop();
}

TEST(ScriptErrors, BadLinesAreRefusedWithTheirNumber) {
    sim::Reset();
    sim::SetPageNames(SetupPageNames());
    struct Case {
        std::string text;
        const char* error;
    };
    const Case cases[] = {
        {"jump 1 2\n", "script line 1: unknown command 'jump'"},
        {"# fine\nclick 10\n", "script line 2: click needs x and y"},
        {"click 10 20 30\n", "script line 1: click needs x and y ('30' is too much)"},
        {"move 1 70000\n", "script line 1: move needs x and y"},
        {"key Nope\n", "script line 1: unknown key 'Nope'"},
        {"key a b\n", "script line 1: key takes one key name ('b' is too much)"},
        {"wait -5\n", "script line 1: wait needs a number of milliseconds (0 to 600000)"},
        {"wait 10abc\n", "script line 1: wait needs a number of milliseconds (0 to 600000)"},
        {"wait 99999999999\n", "script line 1: wait needs a number of milliseconds (0 to 600000)"},
        {"char 300\n", "script line 1: char needs a byte value 0..255"},
        {"char 0x4z\n", "script line 1: char needs a byte value 0..255"},
        {"answer maybe\n", "script line 1: answer needs ok, yes, no or a number"},
        {"shot\n", "script line 1: shot needs a name"},
        // A screenshot lands in the folder of shots and nowhere else.
        {"shot ../../escape\n", "script line 1: shot takes a plain name, without a folder, a drive or '..' (not "
                                "'../../escape')"},
        {"shot ..\n", "script line 1: shot takes a plain name, without a folder, a drive or '..' (not '..')"},
        {"shot .\n", "script line 1: shot takes a plain name, without a folder, a drive or '..' (not '.')"},
        {"shot a/b\n", "script line 1: shot takes a plain name, without a folder, a drive or '..' (not 'a/b')"},
        {"shot /tmp/x\n", "script line 1: shot takes a plain name, without a folder, a drive or '..' (not '/tmp/x')"},
        {"shot a\\b\n", "script line 1: shot takes a plain name, without a folder, a drive or '..' (not 'a\\\\b')"},
        {"shot C:x\n", "script line 1: shot takes a plain name, without a folder, a drive or '..' (not 'C:x')"},
        {std::string("shot a\x01\n"),
         "script line 1: shot takes a plain name, without a folder, a drive or '..' (not 'a\\x01')"},
        {"await\n", "script line 1: await needs 'page NAME' or 'box TITLE'"},
        {"await window x\n", "script line 1: await needs 'page NAME' or 'box TITLE'"},
        {"await page\n", "script line 1: await page needs a page name"},
        {"await page Welcome\n",
         "script line 1: await page: no page named 'Welcome' (the pages: GraphicsCheckPage, WelcomePage, "
         "LicencePage, UserDetailsPage, CopyFilesPage)"},
        {"await page WelcomePage now\n", "script line 1: await page takes one page name ('now' is too much)"},
        {"await box\n", "script line 1: await box needs the box's title"},
        {"await slide\n", "script line 1: await slide needs the picture's number, 1 to 255"},
        {"await slide 0\n", "script line 1: await slide needs the picture's number, 1 to 255"},
        {"await slide 256\n", "script line 1: await slide needs the picture's number, 1 to 255"},
        {"await slide two\n", "script line 1: await slide needs the picture's number, 1 to 255"},
        {"await slide 2 3\n", "script line 1: await slide takes one number ('3' is too much)"},
        {"close now\n", "script line 1: close takes nothing more ('now' is too much)"},
        // Bytes a terminal would take as control codes come back escaped.
        {std::string("# ok\n\x1B[2J\x01\xFF\n"), "script line 2: unknown command '\\x1B[2J\\x01\\xFF'"},
        {std::string("key \x7F\x80\n"), "script line 1: unknown key '\\x7F\\x80'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string error;
        EXPECT_FALSE(sim::LoadScript(c.text, error));
        EXPECT_EQ(error, c.error);
    }
}

TEST(ScriptErrors, AnAwaitedPageIsOneTheProgramNamed) {
    struct Case {
        std::vector<std::string> pages;
        const char* script;
        const char* error;  // "" for a script that loads
    };
    const Case cases[] = {
        {{"First", "Second"}, "await page Second\n", ""},
        {{"First", "Second"}, "await page WelcomePage\n",
         "script line 1: await page: no page named 'WelcomePage' (the pages: First, Second)"},
        {{}, "await page First\n", "script line 1: await page: no page named 'First' (the pages: )"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        sim::Reset();
        sim::SetPageNames(c.pages);
        sim::Reset();  // the names outlast a reset
        std::string error;
        EXPECT_EQ(sim::LoadScript(c.script, error), *c.error == 0);
        EXPECT_EQ(error, c.error);
    }
    sim::SetPageNames(SetupPageNames());
}

TEST(ScriptErrors, ARefusedScriptLeavesNoAnswersBehind) {
    sim::Reset();
    std::string error;
    EXPECT_FALSE(sim::LoadScript("answer no\nbogus\n", error));
    EXPECT_EQ(MessageBoxA(nullptr, "q", "t", MB_YESNO), IDYES);
}

}  // namespace
