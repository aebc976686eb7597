// The window procedure's input state, the pump, minimise and restore,
// close requests, and the display set-up and presentation.
#include "tests/support/sim_world.h"

#include "gui/desktop_shell.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Drives the engine's window procedure, message pump and display code on the sim device and checks
// the globals they leave behind, such as KeyTable, LastKeyCode, AppActive and TickCount, along
// with sim's log and clock. Posted input and scripts take effect only once a pump or PresentFrame
// runs, so a test posts first, pumps, and then looks. WindowTest has the engine started and the
// display taken before each test; DisplayModeTest only resets the world, so that modes can be
// chosen before the display is taken.
class WindowTest : public ::testing::Test {
protected:
    void SetUp() override { StartEngineForTest(); }
    void TearDown() override {
        // WM_DESTROY is ignored until the state is 10, so it is set before the engine is stopped.
        DesktopState = 10;
        // A test that has released the display itself leaves DisplayTaken false, and the stop is
        // skipped.
        if (DisplayTaken) EngineStop();
    }
};

bool KeyTableClear() {
    for (bool k : KeyTable)
        if (k) return false;
    return true;
}

TEST_F(WindowTest, CharacterKeyPressedAndReleasedInOnePump) {
    sim::KeyPress(0x41, 0x61);
    PumpMessages();
    // The last codes outlive the release: the table is clear again after this one pump, but the
    // key can still be read from them.
    EXPECT_EQ(LastKeyCode, 0x41);
    EXPECT_EQ(LastCharCode, 0x61u);
    EXPECT_FALSE(KeyTable[KeyEventFlag]);
    EXPECT_FALSE(KeyTable[0x41]);
    EXPECT_FALSE(AnyKeyDown());
}

TEST_F(WindowTest, HeldCharacterKeyStaysInTheTableWithoutTheEventFlag) {
    sim::KeyDown(0x41, 0x61);
    PumpMessages();
    EXPECT_TRUE(KeyTable[0x41]);
    EXPECT_FALSE(KeyTable[KeyEventFlag]);  // the WM_CHAR came last
    EXPECT_TRUE(AnyKeyDown());
    sim::KeyUp(0x41);
    PumpMessages();
    EXPECT_FALSE(AnyKeyDown());
}

TEST_F(WindowTest, KeyWithoutCharacterLeavesTheFlagUntilTheNextMessage) {
    sim::KeyDown(VK_LEFT);
    PumpMessages();
    EXPECT_TRUE(KeyTable[KeyEventFlag]);
    EXPECT_TRUE(KeyTable[VK_LEFT]);
    EXPECT_EQ(LastKeyCode, VK_LEFT);
    // The timer message has nothing to do with keys, yet handling it drops the flag; the held
    // key's own entry stays until its key-up.
    sim::Post(WM_TIMER, 1, 0);
    PumpMessages();
    EXPECT_FALSE(KeyTable[KeyEventFlag]);
    EXPECT_TRUE(KeyTable[VK_LEFT]);
    sim::KeyUp(VK_LEFT);
    PumpMessages();
    EXPECT_FALSE(KeyTable[VK_LEFT]);
}

TEST_F(WindowTest, SystemKeySetsOnlyTheFlagAndCodesAbove255AreNotStored) {
    sim::Post(WM_SYSKEYDOWN, 0x12, 0);
    PumpMessages();
    EXPECT_TRUE(KeyTable[KeyEventFlag]);
    EXPECT_FALSE(KeyTable[0x12]);
    EXPECT_EQ(LastKeyCode, 0);
    sim::Post(WM_KEYDOWN, 0x1FF, 0);
    PumpMessages();
    // The code is kept whole here, but the table gets nothing: cut to its low byte it would have
    // marked entry 0xFF, which the loop would find.
    EXPECT_EQ(LastKeyCode, 0x1FF);
    for (int i = 0; i < 256; ++i) EXPECT_FALSE(KeyTable[i]) << i;
}

TEST_F(WindowTest, MouseMovesAndButtons) {
    struct Case {
        WPARAM flags;
        bool left;
        bool right;
    };
    // Only a move with exactly one button held re-asserts it.
    for (Case c : {Case{0, false, false}, Case{MK_LBUTTON, true, false}, Case{MK_RBUTTON, false, true},
                   Case{MK_LBUTTON | MK_SHIFT, false, false}, Case{MK_LBUTTON | MK_RBUTTON, false, false}}) {
        SCOPED_TRACE(c.flags);
        ClearMouseButtons();
        sim::Post(WM_MOUSEMOVE, c.flags, MAKELPARAM(321, 456));
        PumpMessages();
        EXPECT_EQ(MouseX, 321);
        EXPECT_EQ(MouseY, 456);
        // The flags count as a whole: MK_LBUTTON with MK_SHIFT is 1 + 4 = 5, not 1, so that move
        // leaves the button as it was cleared.
        EXPECT_EQ(LeftButtonDown, c.left);
        EXPECT_EQ(RightButtonDown, c.right);
    }
    sim::MouseDown(10, 20);
    PumpMessages();
    EXPECT_TRUE(LeftButtonDown);
    EXPECT_EQ(MouseX, 10);
    sim::MouseUp(10, 20);
    sim::RightClick(30, 40);
    PumpMessages();
    EXPECT_FALSE(LeftButtonDown);
    EXPECT_FALSE(RightButtonDown);
    EXPECT_EQ(MouseY, 40);
}

TEST_F(WindowTest, ActivationWithoutMinimiseKeepsTheWindowActive) {
    // The low word tells activation, the high word minimised. Losing activation alone leaves
    // AppActive true; it takes a nonzero high word to clear it.
    sim::Post(WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0), 0);
    PumpMessages();
    EXPECT_TRUE(AppActive);
    sim::Post(WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 1), 0);
    PumpMessages();
    EXPECT_FALSE(AppActive);
    sim::Post(WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 0), 0);
    PumpMessages();
    EXPECT_TRUE(AppActive);
}

TEST_F(WindowTest, PumpWaitsWhileMinimisedAndForgetsKeysAndButtons) {
    std::string error;
    ASSERT_TRUE(sim::LoadScript("minimise\nkeydown a\ndown 5 5\nwait 300\nrestore\n", error)) << error;
    DWORD before = sim::Clock();
    // Returns only after the script's restore. The script never releases the key or the button, so
    // the pump itself must have cleared them.
    PumpAndWait();
    EXPECT_TRUE(AppActive);
    EXPECT_GE(sim::Clock() - before, 300u);
    EXPECT_TRUE(KeyTableClear());
    EXPECT_FALSE(LeftButtonDown);
    EXPECT_FALSE(RightButtonDown);
}

TEST_F(WindowTest, PumpStopsAtQuitWithoutDispatchingIt) {
    PumpMessages();  // empty queue: returns at once
    // The first pump takes the quit off the queue and returns; were it left there, the second pump
    // would stop at it too and never reach the key.
    sim::Post(WM_QUIT, 0, 0);
    sim::KeyDown(0x42);
    PumpMessages();
    EXPECT_NE(LastKeyCode, 0x42);  // the key waits behind the quit
    PumpMessages();
    EXPECT_EQ(LastKeyCode, 0x42);
}

TEST_F(WindowTest, TimerTicksEveryTenMilliseconds) {
    DWORD start = sim::Clock();
    std::uint32_t ticks = TickCount;
    while (sim::Clock() - start < 1000) PumpMessages();
    EXPECT_NEAR(static_cast<double>(TickCount - ticks), 100.0, 2.0);
}

// A page that waits sleeps through ticks it has not asked for, and is not
// woken by the timer while minimised; TickCount still counts every 10 ms
// period, from the time of the tick message that stands for them.
TEST_F(WindowTest, WaitingLosesNoTicks) {
    struct Case {
        const char* name;
        const char* script;
        bool askEachTick;  // the loop asks to be woken at the next tick, as a blinking caret does
        bool delay;        // a fixed delay that pumps nothing
    };
    const Case cases[] = {
        {"woken at each tick", nullptr, true, false},
        {"asleep until the end", "wait 1000\nmove 5 5\n", false, false},
        {"minimised", "minimise\nwait 1000\nrestore\n", false, false},
        {"a delay without a pump", nullptr, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartEngineForTest();
        std::string error;
        if (c.script != nullptr) {
            ASSERT_TRUE(sim::LoadScript(c.script, error)) << error;
        }
        // Handles what the start-up left in the queue, so that the clock and TickCount are read
        // from the same point.
        PumpMessages();
        const DWORD start = sim::Clock();
        const std::uint32_t ticks = TickCount;
        if (c.delay) DelayMs(1000);
        // After DelayMs the 1000 ms are already gone, so the loop is skipped and the pump below
        // has to account for all the ticks.
        while (sim::Clock() - start < 1000) {
            if (c.askEachTick) WakeAtTick(TickCount + 1);
            PumpForInput();
        }
        PumpMessages();
        // Uses the time that really passed, since a wait can end past 1000 ms: 1020 ms would call
        // for 102 ticks.
        const double periods = (sim::Clock() - start) / 10.0;
        EXPECT_NEAR(static_cast<double>(TickCount - ticks), periods, 1.5);
        DesktopState = 10;
        EngineStop();
    }
}

TEST_F(WindowTest, CloseRequestsDoNotDestroyTheWindowWhileAPageRuns) {
    sim::CloseRequest();
    sim::Post(WM_SYSKEYDOWN, VK_F4, 0x20000001);  // Alt+F4 becomes a close request
    PumpMessages();
    PumpMessages();
    EXPECT_TRUE(sim::WindowExists());
    EXPECT_TRUE(WindowAlive);
    EXPECT_FALSE(sim::LogHas("DestroyWindow"));
}

TEST_F(WindowTest, DestroyChangesNothingUntilTheShellCloses) {
    HostWindowProc(HostWindow, WM_DESTROY, 0, 0);
    EXPECT_TRUE(WindowAlive);
    EXPECT_NE(HostDC, nullptr);
    EXPECT_FALSE(sim::LogHas("PostQuitMessage"));
    DesktopState = 10;
    HostWindowProc(HostWindow, WM_DESTROY, 0, 0);
    EXPECT_FALSE(WindowAlive);
    EXPECT_EQ(HostDC, nullptr);
    EXPECT_TRUE(sim::LogHas("ReleaseDC"));
    EXPECT_TRUE(sim::LogHas("PostQuitMessage 0"));
}

TEST_F(WindowTest, PresentFrameSendsTheWholeFrame) {
    int before = sim::PresentCount();
    SurfacePutPixel(WorkSurface, 0, 0, 0x1234);
    SurfacePutPixel(WorkSurface, 799, 599, 0xBEEF);
    PresentFrame();
    EXPECT_EQ(sim::PresentCount(), before + 1);
    EXPECT_EQ(sim::LastFrame()[0], 0x1234);
    // Pixel (799, 599) is at 599 * 800 + 799 = 479999, the last of the frame; together with the
    // first one it shows that neither end is cut off.
    EXPECT_EQ(sim::LastFrame()[600 * 800 - 1], 0xBEEF);
}

TEST_F(WindowTest, PresentWhileMinimisedCopiesThenWaitsForTheRestore) {
    std::string error;
    ASSERT_TRUE(sim::LoadScript("minimise\nwait 500\nrestore\n", error)) << error;
    SurfacePutPixel(WorkSurface, 5, 5, 0x00FF);
    DWORD before = sim::Clock();
    PresentFrame();
    EXPECT_EQ(sim::LastFrame()[5 * 800 + 5], 0x00FF);
    EXPECT_GE(sim::Clock() - before, 500u);
    EXPECT_TRUE(AppActive);
}

TEST_F(WindowTest, TakingTakenAndReleasingReleasedDisplayChangeNothing) {
    sim::ClearLog();
    // SetUp has taken the display, so this call must return before it does anything that would be
    // logged.
    TakeDisplay(800, 600);
    EXPECT_TRUE(sim::Log().empty());
    ReleaseDisplay();
    EXPECT_FALSE(DisplayTaken);
    sim::ClearLog();
    ReleaseDisplay();
    EXPECT_TRUE(sim::Log().empty());
}

class DisplayModeTest : public ::testing::Test {
protected:
    void SetUp() override { ResetWorld(); }
};

TEST_F(DisplayModeTest, ModeSearchTakesTheFirstExactMatchOrLeavesTheModeAlone) {
    struct Case {
        std::vector<sim::DisplayMode> modes;
        const char* change;  // expected log entry, or nullptr for none
    };
    // Only 800 x 600 at 16 bits counts. Of several refresh rates the first in the list wins, so 75
    // is taken before 60 in the third case and 60 before 85 in the fourth.
    const Case cases[] = {
        {{{640, 480, 16, 60}, {800, 600, 32, 60}, {1024, 768, 16, 60}}, nullptr},
        {{}, nullptr},
        {{{800, 600, 16, 75}, {800, 600, 16, 60}}, "ChangeDisplaySettingsA 800x600x16@75 flags=0"},
        {{{800, 600, 32, 85}, {800, 600, 16, 60}, {800, 600, 16, 85}}, "ChangeDisplaySettingsA 800x600x16@60 flags=0"},
    };
    for (const Case& c : cases) {
        ResetWorld();
        sim::SetDisplayModes(c.modes);
        TakeDisplay(800, 600);
        ReleaseDisplay();
        if (c.change == nullptr) {
            EXPECT_FALSE(ModeChanged);
            EXPECT_EQ(sim::LogFind("ChangeDisplaySettingsA"), -1) << SimDump();
        } else {
            EXPECT_TRUE(ModeChanged);
            int on = sim::LogFind(c.change);
            EXPECT_GE(on, 0) << SimDump();
            // LogFind gives an entry's place in the log, so the null call, which puts the
            // desktop's own mode back, must come after the change.
            EXPECT_GT(sim::LogFind("ChangeDisplaySettingsA null flags=0"), on);
        }
        EXPECT_EQ(DisplayMaxX, 799);
        EXPECT_EQ(DisplayMaxY, 599);
    }
}

}  // namespace
