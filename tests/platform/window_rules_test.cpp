// The Windows rules both devices share, seen from a window procedure of the
// test's own: Alt+F4 through default processing, and PeekMessageA that
// leaves a message in the queue when asked to.
#include "platform/standin/sim_device.h"
#include "platform/standin/window_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Seen {
    UINT message;
    WPARAM wParam;
    bool operator==(const Seen&) const = default;
};

std::vector<Seen> Messages;
bool HandleClose = false;  // the procedure answers WM_CLOSE itself, as the installer's does

LRESULT CALLBACK RecordingProc(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam) {
    Messages.push_back({message, wParam});
    if (message == WM_CLOSE && HandleClose) return 0;
    return DefWindowProcA(wnd, message, wParam, lParam);
}

HWND OpenWindow() {
    sim::Reset();
    Messages.clear();
    WNDCLASSA wc{};
    wc.lpfnWndProc = RecordingProc;
    wc.lpszClassName = "rules test";
    EXPECT_NE(RegisterClassA(&wc), 0);
    HWND wnd = CreateWindowExA(0, "rules test", "", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    EXPECT_NE(wnd, nullptr);
    Messages.clear();
    return wnd;
}

void Pump() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) return;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

constexpr LPARAM AltDown = 0x20000001;

TEST(WindowRules, AltF4IsASystemCommandThatClosesThroughDefaultProcessing) {
    struct Case {
        const char* what;
        WPARAM key;
        LPARAM lParam;
        bool handleClose;
        std::vector<Seen> messages;
        bool windowLeft;
    };
    const Case cases[] = {
        {"Alt+F4, left to default processing", VK_F4, AltDown, false,
         {{WM_SYSKEYDOWN, VK_F4}, {WM_SYSCOMMAND, SC_CLOSE}, {WM_CLOSE, 0}, {WM_DESTROY, 0}}, false},
        {"Alt+F4 to a window that keeps itself open", VK_F4, AltDown, true,
         {{WM_SYSKEYDOWN, VK_F4}, {WM_SYSCOMMAND, SC_CLOSE}, {WM_CLOSE, 0}}, true},
        {"F10 alone: no command", 0x79, 1, false, {{WM_SYSKEYDOWN, 0x79}}, true},
        {"F4 without Alt: no command", VK_F4, 1, false, {{WM_SYSKEYDOWN, VK_F4}}, true},
        {"Alt+F5: no command", 0x74, AltDown, false, {{WM_SYSKEYDOWN, 0x74}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OpenWindow();
        HandleClose = c.handleClose;
        sim::Post(WM_SYSKEYDOWN, c.key, c.lParam);
        Pump();
        EXPECT_EQ(Messages, c.messages);
        EXPECT_EQ(standin::WindowExists(), c.windowLeft);
    }
    HandleClose = false;
}

TEST(WindowRules, PeekWithoutRemoveLeavesTheMessageInTheQueue) {
    OpenWindow();
    sim::Post(WM_KEYDOWN, 0x41, 1);
    sim::Post(WM_KEYUP, 0x41, 2);
    MSG msg{};
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
        EXPECT_EQ(msg.message, WM_KEYDOWN);
    }
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_KEYDOWN);
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_KEYUP);
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST(WindowRules, PeekWithoutRemoveLeavesATimerDue) {
    HWND wnd = OpenWindow();
    ASSERT_EQ(SetTimer(wnd, 7, 10, nullptr), 7u);
    MSG msg{};
    sim::SetClock(sim::Clock() + 10);
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
        EXPECT_EQ(msg.message, WM_TIMER);
        EXPECT_EQ(msg.wParam, 7u);
    }
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_TIMER);
    // Taken: the next tick is a period away.
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_TRUE(KillTimer(wnd, 7));
    DestroyWindow(wnd);
}

}  // namespace

// The wait for messages ends at the virtual moment a pump spinning on
// PeekMessageA would first find one: a timer's tick, a script's line
// coming due; or at its time-out, with the timer left out of its mask.
TEST(WindowRules, MessageWaitEndsWhereASpinningPumpFindsTheMessage) {
    struct Case {
        const char* name;
        const char* script;  // nullptr: none
        UINT timerMs;        // 0: no timer
        DWORD timeoutMs;
        DWORD mask;
        DWORD wantResult;
        DWORD wantWaited;  // ms of virtual time the wait passes
    };
    const Case cases[] = {
        {"the timer's tick", nullptr, 10, 1000, QS_ALLINPUT, WAIT_OBJECT_0, 10},
        {"a late timer", nullptr, 250, INFINITE, QS_ALLINPUT, WAIT_OBJECT_0, 250},
        {"the time-out before the tick", nullptr, 50, 20, QS_ALLINPUT, WAIT_TIMEOUT, 20},
        {"ticks left out", nullptr, 10, 35, QS_ALLINPUT & ~QS_TIMER, WAIT_TIMEOUT, 35},
        {"a key before the tick", "wait 7\nkeydown a\n", 10, INFINITE, QS_ALLINPUT, WAIT_OBJECT_0, 0},
        {"a key while ticks are left out", "wait 123\nkeydown a\n", 10, INFINITE, QS_ALLINPUT & ~QS_TIMER,
         WAIT_OBJECT_0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The spinning pump first: when does PeekMessageA find something?
        DWORD spinFound = 0;
        for (int run = 0; run < 2; ++run) {
            HWND wnd = OpenWindow();
            std::string error;
            if (c.script != nullptr) {
                ASSERT_TRUE(sim::LoadScript(c.script, error)) << error;
            }
            // A spin that stands for a wait without ticks has no timer.
            if (c.timerMs != 0 && (run == 1 || (c.mask & QS_TIMER) != 0)) SetTimer(wnd, 1, c.timerMs, nullptr);
            MSG msg{};
            const DWORD start = sim::Clock();
            if (run == 0) {
                if (c.wantResult == WAIT_TIMEOUT) continue;
                while (!PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
                }
                spinFound = sim::Clock() - start;
            } else {
                EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));  // the pump found the queue empty
                const DWORD waitStart = sim::Clock();
                EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, c.timeoutMs, c.mask), c.wantResult);
                const DWORD waited = sim::Clock() - waitStart;
                if (c.wantResult == WAIT_TIMEOUT) {
                    EXPECT_EQ(waited, c.timeoutMs);
                } else {
                    // The empty pump before the wait passed one millisecond of it.
                    EXPECT_EQ(waited + 1, spinFound);
                    if (c.script == nullptr) {
                        EXPECT_EQ(waited + 1, c.wantWaited);
                    }
                    EXPECT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
                }
            }
            DestroyWindow(wnd);
        }
    }
}
