#include "platform/standin/window_rules.h"

#include "platform/frame_size.h"
#include "platform/standin/device.h"
#include "platform/standin/message_queue.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace standin {
namespace {

struct Timer {
    UINT_PTR id;
    UINT period;
    DWORD due;
    TIMERPROC proc;
};

struct Rules {
    WNDPROC proc = nullptr;
    std::string className;
    bool windowExists = false;
    bool visible = false;
    bool minimised = false;
    std::vector<Timer> timers;
    int cursorCount = 0;
    DWORD messageTime = 0;  // of the message PeekMessageA handed out last
};

Rules R;

// Windows' shortest timer period.
constexpr UINT MinTimerMs = 10;
// Bit 29 of a key message's lParam: Alt is held.
constexpr LPARAM AltHeld = static_cast<LPARAM>(1) << 29;
// The kinds of WM_SIZE, and show commands beyond the program's own.
constexpr WPARAM SizeRestored = 0;
constexpr WPARAM SizeMinimized = 1;
constexpr int SwHide = 0;
constexpr int SwShowMinimized = 2;


}  // namespace

std::string Hex(std::uintptr_t v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "0x%lx", static_cast<unsigned long>(v));
    return buf;
}

bool WindowExists() { return R.windowExists; }

LRESULT Send(UINT message, WPARAM wParam, LPARAM lParam) {
    if (R.proc == nullptr || !R.windowExists) return 0;
    return R.proc(TheWindow, message, wParam, lParam);
}

int CursorCount() { return R.cursorCount; }

// Windows deactivates a window as it minimises it, and sizes it back
// before it activates it on a restore.
void WindowMinimised() {
    if (!R.windowExists || R.minimised) return;
    R.minimised = true;
    Send(WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 1), 0);
    Send(WM_SIZE, SizeMinimized, 0);
}

void WindowRestored() {
    if (!R.windowExists || !R.minimised) return;
    R.minimised = false;
    Send(WM_SIZE, SizeRestored, MAKELPARAM(static_cast<WORD>(FrameWidth), static_cast<WORD>(FrameHeight)));
    Send(WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 0), 0);
}

bool WindowIsMinimised() { return R.minimised; }
bool AnyTimer() { return !R.timers.empty(); }

void ResetWindowRules() { R = Rules{}; }

}  // namespace standin

using standin::R;
using standin::TheWindow;

WORD RegisterClassA(const WNDCLASSA* wc) {
    standin::DeviceSetUp();
    if (wc == nullptr || wc->lpfnWndProc == nullptr || wc->lpszClassName == nullptr) return 0;
    standin::DeviceRecord(std::string("RegisterClassA ") + wc->lpszClassName + " style=" + standin::Hex(wc->style) +
                          (wc->hIcon ? " icon" : " noicon"));
    if (standin::DeviceRefuses("RegisterClassA")) return 0;
    R.proc = wc->lpfnWndProc;
    R.className = wc->lpszClassName;
    return 1;
}

HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR title, DWORD style, int x, int y, int width,
                     int height, HWND, HMENU, HINSTANCE, void*) {
    standin::DeviceRecord(std::string("CreateWindowExA ") + (className ? className : "") + " '" +
                          (title ? title : "") + "' style=" + standin::Hex(style) + " ex=" + standin::Hex(exStyle) +
                          " at " + std::to_string(x) + "," + std::to_string(y) + " size " +
                          standin::Hex(static_cast<DWORD>(width)) + "," + standin::Hex(static_cast<DWORD>(height)));
    // One window, of the class registered.
    if (R.proc == nullptr || className == nullptr || R.className != className || R.windowExists) return nullptr;
    if (standin::DeviceRefuses("CreateWindowExA") ||
        !standin::DeviceOpenWindow({exStyle, className, title, style, x, y, width, height}))
        return nullptr;
    const bool sendCreate = !standin::DeviceRefuses("WM_CREATE");
    R.windowExists = true;
    R.visible = (style & WS_VISIBLE) != 0;
    R.minimised = false;
    // A window procedure that answers WM_CREATE with -1 refuses the window.
    if (sendCreate && standin::Send(WM_CREATE, 0, 0) == -1) {
        DestroyWindow(TheWindow);
        return nullptr;
    }
    return TheWindow;
}

BOOL DestroyWindow(HWND wnd) {
    standin::DeviceRecord("DestroyWindow");
    if (wnd != TheWindow || !R.windowExists) return FALSE;
    standin::Send(WM_DESTROY, 0, 0);
    R.windowExists = false;
    R.visible = false;
    R.minimised = false;
    R.timers.clear();
    standin::DeviceCloseWindow();
    // Messages for the window go with it; a quit message stays.
    auto& q = standin::Queue;
    q.erase(std::remove_if(q.begin(), q.end(), [](const standin::Queued& m) { return m.msg.message != WM_QUIT; }),
            q.end());
    return TRUE;
}

BOOL PeekMessageA(MSG* msg, HWND, UINT, UINT, UINT removeMsg) {
    bool remove = (removeMsg & PM_REMOVE) != 0;
    standin::DeviceFetchInput();
    if (standin::TakeQueued(msg, remove)) {
        R.messageTime = msg->time;
        return TRUE;
    }
    // Timer messages come only when nothing else waits, and at most one
    // stands for any number of missed periods.
    DWORD now = standin::DeviceNow();
    for (standin::Timer& t : R.timers) {
        if (static_cast<std::int32_t>(now - t.due) < 0) continue;
        MSG m{};
        m.hwnd = TheWindow;
        m.message = WM_TIMER;
        m.wParam = t.id;
        m.lParam = reinterpret_cast<LPARAM>(t.proc);
        m.time = now;
        if (remove) t.due = now + t.period;
        *msg = m;
        R.messageTime = now;
        standin::TookMadeUp();
        return TRUE;
    }
    standin::DeviceIdle();
    return FALSE;
}

LONG GetMessageTime() { return static_cast<LONG>(R.messageTime); }

// Returns as soon as PeekMessageA would have a message to hand out (a
// queued one, or a timer that is due when wakeMask has QS_TIMER), else
// once timeoutMs have passed. The clock moves only through the device's
// wait, so a sim run passes exactly the virtual time a pump that spun
// would have passed before it found the same message.
DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE*, BOOL, DWORD timeoutMs, DWORD wakeMask) {
    const DWORD start = standin::DeviceNow();
    for (;;) {
        standin::DeviceFetchInput();
        const DWORD now = standin::DeviceNow();
        if (!standin::Queue.empty()) return WAIT_OBJECT_0 + count;
        DWORD left = INFINITE;
        if (timeoutMs != INFINITE) {
            const DWORD waited = now - start;
            if (waited >= timeoutMs) return WAIT_TIMEOUT;
            left = timeoutMs - waited;
        }
        if ((wakeMask & QS_TIMER) != 0) {
            for (const standin::Timer& t : R.timers) {
                const auto until = static_cast<std::int32_t>(t.due - now);
                if (until <= 0) return WAIT_OBJECT_0 + count;
                left = std::min(left, static_cast<DWORD>(until));
            }
        }
        standin::DeviceWait(left);
    }
}

// Returns whether the window was visible before.
BOOL ShowWindow(HWND wnd, int cmd) {
    standin::DeviceRecord("ShowWindow " + std::to_string(cmd));
    if (wnd != TheWindow || !R.windowExists) return FALSE;
    const BOOL wasVisible = R.visible ? TRUE : FALSE;
    using standin::WindowShow;
    if (cmd == standin::SwHide) {
        R.visible = false;
        standin::DeviceShowWindow(WindowShow::Hide);
        return wasVisible;
    }
    R.visible = true;
    if (cmd == SW_MINIMIZE || cmd == standin::SwShowMinimized) {
        standin::DeviceShowWindow(WindowShow::Minimise);
        standin::WindowMinimised();
    } else if (cmd == SW_RESTORE || R.minimised) {
        standin::DeviceShowWindow(WindowShow::Restore);
        standin::WindowRestored();
    } else {
        standin::DeviceShowWindow(WindowShow::Show);
    }
    return wasVisible;
}

// The frame keeps its size: only the show command matters.
BOOL SetWindowPlacement(HWND wnd, const WINDOWPLACEMENT* wp) {
    if (wp == nullptr) return FALSE;
    const char* cmd = wp->showCmd == SW_MINIMIZE ? "SW_MINIMIZE" : wp->showCmd == SW_RESTORE ? "SW_RESTORE" : "?";
    standin::DeviceRecord(std::string("SetWindowPlacement ") + cmd + " length=" + std::to_string(wp->length) +
                          " normal=" + std::to_string(wp->rcNormalPosition.left) + "," +
                          std::to_string(wp->rcNormalPosition.top) + "," +
                          std::to_string(wp->rcNormalPosition.right) + "," +
                          std::to_string(wp->rcNormalPosition.bottom));
    if (wnd != TheWindow || !R.windowExists) return FALSE;
    using standin::WindowShow;
    if (wp->showCmd == SW_MINIMIZE) {
        standin::DeviceShowWindow(WindowShow::Minimise);
        standin::WindowMinimised();
    } else if (wp->showCmd == SW_RESTORE) {
        standin::DeviceShowWindow(WindowShow::Restore);
        standin::WindowRestored();
    }
    return TRUE;
}

LRESULT DispatchMessageA(const MSG* msg) {
    if (msg == nullptr || msg->hwnd != TheWindow) return 0;
    if (msg->message == WM_TIMER && msg->lParam != 0) {
        reinterpret_cast<TIMERPROC>(msg->lParam)(TheWindow, WM_TIMER, msg->wParam, msg->time);
        return 0;
    }
    return standin::Send(msg->message, msg->wParam, msg->lParam);
}

// Alt+F4 is a WM_SYSCOMMAND of SC_CLOSE, which becomes a WM_CLOSE, which
// destroys the window: each step only where the window procedure leaves
// the message to default processing.
LRESULT DefWindowProcA(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CLOSE: DestroyWindow(wnd); return 0;
    case WM_SYSKEYDOWN:
        if (wParam == VK_F4 && (lParam & standin::AltHeld) != 0)
            standin::Enqueue(WM_SYSCOMMAND, SC_CLOSE, 0, standin::DeviceNow());
        return 0;
    case WM_SYSCOMMAND:
        switch (wParam & 0xFFF0) {
        case SC_CLOSE: standin::Send(WM_CLOSE, 0, 0); break;
        case SC_MINIMIZE: ShowWindow(wnd, SW_MINIMIZE); break;
        case SC_RESTORE: ShowWindow(wnd, SW_RESTORE); break;
        default: break;
        }
        return 0;
    default: return 0;
    }
}

void PostQuitMessage(int code) {
    standin::DeviceRecord("PostQuitMessage " + std::to_string(code));
    standin::Enqueue(WM_QUIT, static_cast<WPARAM>(code), 0, standin::DeviceNow());
}

UINT_PTR SetTimer(HWND wnd, UINT_PTR id, UINT ms, TIMERPROC proc) {
    standin::DeviceRecord("SetTimer " + std::to_string(id) + " " + std::to_string(ms) + (proc ? " proc" : ""));
    if (wnd != TheWindow || !R.windowExists) return 0;
    UINT period = std::max(ms, standin::MinTimerMs);
    DWORD due = standin::DeviceNow() + period;
    for (standin::Timer& t : R.timers) {
        if (t.id == id) {
            t = {id, period, due, proc};
            return id;
        }
    }
    R.timers.push_back({id, period, due, proc});
    return id == 0 ? 1 : id;
}

BOOL KillTimer(HWND, UINT_PTR id) {
    standin::DeviceRecord("KillTimer " + std::to_string(id));
    auto it = std::find_if(R.timers.begin(), R.timers.end(), [&](const standin::Timer& t) { return t.id == id; });
    if (it == R.timers.end()) return FALSE;
    R.timers.erase(it);
    // A tick already queued goes too.
    auto& q = standin::Queue;
    q.erase(std::remove_if(q.begin(), q.end(),
                           [&](const standin::Queued& m) { return m.msg.message == WM_TIMER && m.msg.wParam == id; }),
            q.end());
    return TRUE;
}

// The pointer shows while the count is 0 or more.
int ShowCursor(BOOL show) {
    R.cursorCount += show ? 1 : -1;
    standin::DeviceRecord(std::string("ShowCursor ") + (show ? "TRUE" : "FALSE") + " -> " +
                          std::to_string(R.cursorCount));
    standin::DeviceCursorCount(R.cursorCount);
    return R.cursorCount;
}
