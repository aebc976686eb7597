// Scripts of input for the sim device: what each command delivers to the
// window procedure, and the errors of lines that cannot be read.
#include "support/sim_world.h"

#include "gui/desktop_shell.h"

#include <gtest/gtest.h>

namespace {

class ScriptTest : public ::testing::Test {
protected:
    void SetUp() override { StartEngineForTest(); }
    void TearDown() override { EngineStop(); }
    static void Load(const std::string& text) {
        std::string error;
        ASSERT_TRUE(sim::LoadScript(text, error)) << error;
    }
    static void PumpFor(DWORD ms) {
        DWORD start = sim::Clock();
        while (sim::Clock() - start < ms) PumpMessages();
    }
};

TEST_F(ScriptTest, ClickMovesThePointerAndPressesAndReleases) {
    Load("click 123 456\n");
    sim::Post(WM_TIMER, 1, 0);
    PumpMessages();
    EXPECT_EQ(MouseX, 123);
    EXPECT_EQ(MouseY, 456);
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

TEST_F(ScriptTest, KeysArriveWithCodesAndCharacters) {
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
        EXPECT_FALSE(AnyKeyDown());
    }
}

TEST_F(ScriptTest, TypeAndCharDeliverBytes) {
    Load("type Hi!\n");
    PumpMessages();
    EXPECT_EQ(LastCharCode, static_cast<std::uint32_t>('!'));
    Load("char 0xA6\n");
    PumpMessages();
    EXPECT_EQ(LastCharCode, 0xA6u);
}

TEST_F(ScriptTest, WaitsAreVirtualMillisecondsAfterTheLineBefore) {
    Load("wait 1000\nkey x\nwait 500\nkey y\n");
    PumpFor(900);
    EXPECT_EQ(LastKeyCode, 0);
    PumpFor(200);
    EXPECT_EQ(LastKeyCode, 'X');
    PumpFor(400);
    EXPECT_EQ(LastKeyCode, 'X');
    PumpFor(200);
    EXPECT_EQ(LastKeyCode, 'Y');
    EXPECT_TRUE(sim::ScriptFinished());
}

TEST_F(ScriptTest, ShotsAnswersAndStall) {
    std::vector<std::string> shots;
    sim::SetShotHandler([&](const std::string& name) { shots.push_back(name); });
    bool stalled = false;
    sim::SetStallHandler(5000, [&] { stalled = true; });
    Load("answer no\nshot first\nwait 10\nshot second\n");
    PumpFor(20);
    EXPECT_EQ(shots, (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(MessageBoxA(nullptr, "q", "t", MB_YESNO), IDNO);
    EXPECT_EQ(MessageBoxA(nullptr, "q", "t", MB_YESNO), IDYES);
    EXPECT_FALSE(stalled);
    PumpFor(6000);
    EXPECT_TRUE(stalled);
}

TEST(ScriptErrors, BadLinesAreRefusedWithTheirNumber) {
    sim::Reset();
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"jump 1 2\n", "script line 1: unknown command 'jump'"},
        {"# fine\nclick 10\n", "script line 2: click needs x and y"},
        {"key Nope\n", "script line 1: unknown key 'Nope'"},
        {"wait -5\n", "script line 1: wait needs a number of milliseconds"},
        {"char 300\n", "script line 1: char needs a byte value 0..255"},
        {"answer maybe\n", "script line 1: answer needs ok, yes, no or a number"},
        {"shot\n", "script line 1: shot needs a name"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(sim::LoadScript(c.text, error)) << c.text;
        EXPECT_EQ(error, c.error);
    }
}

}  // namespace
