// The Windows rules both devices share, seen from a window procedure of the
// test's own: Alt+F4 through default processing, and PeekMessageA that
// leaves a message in the queue when asked to.
#include "platform/standin/sim_device.h"
#include "platform/standin/window_rules.h"

#include <gtest/gtest.h>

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
