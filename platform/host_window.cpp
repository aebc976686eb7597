#include "platform/host_window_proc.h"

#include "platform/drawhost.h"
#include "platform/engine.h"
#include "platform/presentation.h"

#include <algorithm>

HWND HostWindow = nullptr;
HDC HostDC = nullptr;
bool WindowAlive = false;
bool AppActive = true;
bool KeyTable[257] = {};
std::uint16_t LastKeyCode = 0;
std::uint32_t LastCharCode = 0;
std::uint16_t MouseX = 0;
std::uint16_t MouseY = 0;
bool LeftButtonDown = false;
bool RightButtonDown = false;
std::uint32_t TickCount = 0;
bool PollsAtWork = false;
std::int32_t DesktopState = 0;

const char* const HostClassName = "ZORP window";

namespace {
HICON ClassIcon = nullptr;
constexpr DWORD HostStyle = WS_POPUP | WS_VISIBLE | WS_SYSMENU;  // 0x90080000
// The kinds of WM_SIZE.
constexpr WPARAM SizeRestored = 0;
constexpr WPARAM SizeMinimized = 1;
constexpr WPARAM SizeMaximized = 2;

// Whether a message has been dispatched since the last input poll began,
// and how many polls in a row have begun with none.
bool Dispatched = false;
int QuietPolls = 0;
// A loop polls at most twice a time round (PollEvent); what came in its
// last pass, even through a present's pump, is acted on before it sleeps.
constexpr int QuietPollsBeforeWait = 2;
// Unasked, a waiting loop still comes round ten times a second, so that
// whatever watches TickCount or the clock without asking sees them move.
constexpr DWORD IdleWakeMs = 10 * TickPeriodMs;

// The time up to which TickCount has counted the timer's periods, once
// it has ticked.
bool TimerStarted = false;
DWORD TimerCountedTo = 0;

// Windows makes a single WM_TIMER for all the periods that passed while
// nobody pumped (and a coarse system clock makes them late); counting
// the periods by the message's time keeps TickCount at one a period.
void CountTimerPeriods() {
    const auto time = static_cast<DWORD>(GetMessageTime());
    DWORD periods = 1;
    if (TimerStarted) {
        const DWORD since = time - TimerCountedTo;
        // A message stamped before the last counted period (a stale time) counts one.
        if (since < 0x80000000u && since >= 2 * TickPeriodMs) periods = since / TickPeriodMs;
        TimerCountedTo += periods * TickPeriodMs;
        if (static_cast<std::int32_t>(time - TimerCountedTo) < 0) TimerCountedTo = time;
    } else {
        TimerStarted = true;
        TimerCountedTo = time;
    }
    TickCount += periods;
}

// The earliest wake asked for since the last wait.
bool WakeTickAsked = false;
std::uint32_t WakeTick = 0;
DWORD WakeMs = INFINITE;

}  // namespace

void StartTickCount() {
    TimerStarted = true;
    TimerCountedTo = GetTickCount();
}

namespace {
// Sleeps until a message of the kinds in mask comes or timeoutMs pass.
void WaitForMessage(DWORD timeoutMs, DWORD mask) { MsgWaitForMultipleObjects(0, nullptr, FALSE, timeoutMs, mask); }
}  // namespace

void InitHostWindowUnit() {
    ClearKeyTable();
    HostWindow = nullptr;
    HostDC = nullptr;
    WindowAlive = false;
    AppActive = true;
    LastKeyCode = 0;
    LastCharCode = 0;
    MouseX = MouseY = 0;
    ClearMouseButtons();
    TickCount = 0;
    PollsAtWork = false;
    Dispatched = false;
    QuietPolls = 0;
    TimerStarted = false;
    TimerCountedTo = 0;
    WakeTickAsked = false;
    WakeTick = 0;
    WakeMs = INFINITE;
}

void RegisterHostClass() {
    HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSA wc{};
    wc.style = CS_BYTEALIGNWINDOW;
    wc.lpfnWndProc = HostWindowProc;
    wc.cbClsExtra = 0;
    wc.cbWndExtra = 0;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    ClassIcon = LoadIconA(instance, "AppIcon");
    if (ClassIcon == nullptr) {
        ErrorNotice("INTERNAL ERROR",
                    "Loading application icon failed !\r\rNOTE : Nevertheless you can continue with "
                    "this application");
    }
    wc.hIcon = ClassIcon;
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    wc.lpszMenuName = nullptr;
    wc.lpszClassName = HostClassName;
    if (RegisterClassA(&wc) == 0)
        FatalError("WINDOWS ERROR", ApiFailureText("Register window class failed !", "RegisterClass"));
}

HWND CreateHostWindow(const char* title) {
    HWND wnd = CreateWindowExA(0, HostClassName, title, HostStyle, 0, 0, CW_USEDEFAULT, CW_USEDEFAULT,
                               nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    if (wnd == nullptr)
        FatalError("WINDOWS ERROR", ApiFailureText("Creating new window failed !", "CreateWindowEx"));
    ShowWindow(wnd, SW_SHOWNORMAL);
    if (UpdateWindow(wnd) == 0)
        FatalError("WINDOWS ERROR", ApiFailureText("Updating window failed !", "UpdateWindow"));
    HostDC = GetDC(wnd);
    if (HostDC == nullptr)
        FatalError("WINDOWS ERROR",
                   ApiFailureText("Retrieve display device context failed !", "GetDC"));
    DrawIcon(HostDC, 0, 0, ClassIcon);
    return wnd;
}

void WaitForCreate() {
    for (int pass = 0; pass < 255 && !WindowAlive; ++pass) PumpMessages();
    if (!WindowAlive)
        FatalError("WINDOWS ERROR",
                   "Creating new window failed !\rThe \"WM_Create\" message was not received after "
                   "creating a new window !");
    DelayMs(500);
}

LRESULT CALLBACK HostWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    KeyTable[KeyEventFlag] = false;
    switch (message) {
    case WM_CREATE:
        WindowAlive = true;
        TickCount = 0;
        return 0;
    case WM_DESTROY:
        if (DesktopState == DesktopClosing) {
            WindowAlive = false;
            if (ReleaseDC(HostWindow, HostDC) == 0)
                FatalError("WINDOWS ERROR",
                           ApiFailureText("Releasing device context failed !", "ReleaseDC"));
            HostDC = nullptr;
            PostQuitMessage(0);
        }
        return 0;
    case WM_ACTIVATE:
        AppActive = HIWORD(wParam) == 0;
        // Default processing would give an activated window the keyboard
        // focus; without it, keys would come as WM_SYSKEYDOWN to a window
        // that has none.
        if (LOWORD(wParam) != WA_INACTIVE && HIWORD(wParam) == 0) SetFocus(window);
        return 0;
    case WM_SIZE:
        // Windows may activate a minimised window before it restores it,
        // and may minimise it without a deactivation; the size change
        // tells what the window has become.
        if (wParam == SizeMinimized) AppActive = false;
        if (wParam == SizeRestored || wParam == SizeMaximized) AppActive = true;
        return DefWindowProcA(window, message, wParam, lParam);
    case WM_CLOSE:
        // No page can go on without its window, and none offers a way to
        // react to a close request, so the request is ignored.
        return 0;
    case WM_KEYDOWN:
        if (wParam <= 255) KeyTable[wParam] = true;
        KeyTable[KeyEventFlag] = true;
        LastKeyCode = static_cast<std::uint16_t>(wParam & 0xFFFF);
        return 0;
    case WM_KEYUP:
        if (wParam <= 255) KeyTable[wParam] = false;
        return 0;
    case WM_CHAR:
        LastCharCode = static_cast<std::uint32_t>(wParam);
        return 0;
    case WM_SYSKEYDOWN:
        KeyTable[KeyEventFlag] = true;
        return DefWindowProcA(window, message, wParam, lParam);
    case WM_TIMER:
        CountTimerPeriods();
        return 0;
    case WM_PAINT: {
        // The system erases what it takes back with the class brush (black);
        // the frame goes back at once.
        LRESULT r = DefWindowProcA(window, message, wParam, lParam);
        DrawHostExposed();
        return r;
    }
    case WM_MOUSEMOVE:
        FramePointFromWindow(lParam, MouseX, MouseY);
        if (wParam == MK_LBUTTON) LeftButtonDown = true;
        if (wParam == MK_RBUTTON) RightButtonDown = true;
        return 0;
    case WM_LBUTTONDOWN:
        LeftButtonDown = true;
        return 0;
    case WM_LBUTTONUP:
        LeftButtonDown = false;
        return 0;
    case WM_RBUTTONDOWN:
        RightButtonDown = true;
        return 0;
    case WM_RBUTTONUP:
        RightButtonDown = false;
        return 0;
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

bool PumpMessages() {
    MSG msg;
    bool any = false;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) break;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
        any = true;
    }
    if (any) Dispatched = true;
    return any;
}

void WaitWhileInactive() {
    if (AppActive) return;
    // Nothing is drawn or counted on the taskbar: only input wakes the
    // wait; the ticks missed meanwhile are counted by the first WM_TIMER
    // after it.
    while (!AppActive && WindowAlive)
        if (!PumpMessages()) WaitForMessage(INFINITE, QS_ALLINPUT & ~QS_TIMER);
    ClearKeyTable();
    ClearMouseButtons();
}

void WakeAtTick(std::uint32_t tick) {
    if (!WakeTickAsked || static_cast<std::int32_t>(tick - WakeTick) < 0) WakeTick = tick;
    WakeTickAsked = true;
}

void WakeWithinMs(std::uint32_t ms) {
    if (ms < WakeMs) WakeMs = ms;
}

void PumpForInput() {
    QuietPolls = Dispatched ? 0 : QuietPolls + 1;
    Dispatched = false;
    if (!PumpMessages() && QuietPolls >= QuietPollsBeforeWait && !PollsAtWork && WindowAlive && AppActive) {
        // The timer wakes nobody until the period in which the tick asked
        // for falls: then its own message ends the wait on the tick.
        DWORD timeout = std::min<DWORD>(WakeMs, IdleWakeMs);
        DWORD mask = QS_ALLINPUT & ~QS_TIMER;
        if (WakeTickAsked) {
            const auto ticksLeft = static_cast<std::int32_t>(WakeTick - TickCount);
            // The period asked for begins ticksLeft periods after the time
            // TickCount has counted to: one wake at that moment, whose
            // pump finds the timer's message. Once that moment has passed
            // without it, the timer's own message ends the wait.
            const auto untilDue = static_cast<std::int32_t>(
                TimerCountedTo + static_cast<DWORD>(ticksLeft) * TickPeriodMs - GetTickCount());
            if (ticksLeft <= 0) {
                timeout = 0;
            } else if (TimerStarted && untilDue > 0) {
                timeout = std::min<DWORD>(timeout, static_cast<DWORD>(untilDue));
            } else if (ticksLeft == 1 || TimerStarted) {
                mask = QS_ALLINPUT;
                timeout = std::min<DWORD>(timeout, 2 * TickPeriodMs);
            } else {
                timeout = std::min<DWORD>(timeout, static_cast<DWORD>(ticksLeft - 1) * TickPeriodMs);
            }
        }
        // A tick asked for stays asked until it comes: the loop may pump
        // again before whoever asked looks at the ticks.
        if (static_cast<std::int32_t>(WakeTick - TickCount) <= 0) WakeTickAsked = false;
        WakeMs = INFINITE;
        if (timeout != 0) WaitForMessage(timeout, mask);
        PumpMessages();
    }
    WaitWhileInactive();
}

void PumpAndWait() {
    PumpMessages();
    WaitWhileInactive();
}

bool AnyKeyDown() {
    if (KeyTable[KeyEventFlag]) return true;
    for (int i = 0; i < 256; ++i)
        if (KeyTable[i]) return true;
    return false;
}

void ClearKeyTable() {
    for (bool& k : KeyTable) k = false;
}

void ClearMouseButtons() {
    LeftButtonDown = false;
    RightButtonDown = false;
}

void ShowHostWindow(bool restore) {
    WINDOWPLACEMENT wp{};
    wp.length = 44;
    wp.flags = 0;
    wp.showCmd = restore ? SW_RESTORE : SW_MINIMIZE;
    wp.ptMinPosition = {0, 0};
    wp.ptMaxPosition = {0, 0};
    wp.rcNormalPosition = HostWindowNormalRect();
    SetWindowPlacement(HostWindow, &wp);
    AppActive = restore;
}

void CloseHostWindow() {
    if (!WindowAlive) return;
    DestroyWindow(HostWindow);
    PumpMessages();
}

void ResetHostWindow() {
    InitHostWindowUnit();
    ClassIcon = nullptr;
    DesktopState = 0;
}
