// The window probe: the engine's own start-up, window, pump and
// presentation on a real window system (Win32 under Wine, or the SDL
// device), without the installer. It presents a known picture, then writes
// every message it receives, with the input state the window procedure has
// recorded after it, one line each, to the log file named on its command
// line. A few keys start checks of their own:
//   M       minimise through the engine, then restore as the system would,
//           and report whether the restore was seen
//   Q       a Yes/No message box; its answer is logged
//   Escape  stop the engine the normal way and end
// Without input the probe ends by itself after two minutes.
#include "graphics/drawing.h"
#include "gui/desktop_shell.h"
#include "platform/engine.h"
#include "platform/host_window_proc.h"
#include "platform/presentation.h"
#include "platform/surface.h"
#include "platform/win32api.h"
#include "probe_pattern.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::FILE* Log = nullptr;
int Dispatching = 0;  // inside the probe's own DispatchMessageA

void Say(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vfprintf(Log, format, args);
    va_end(args);
    std::fputc('\n', Log);
    std::fflush(Log);
}

const char* MessageName(UINT m) {
    switch (m) {
    case WM_CREATE: return "WM_CREATE";
    case WM_DESTROY: return "WM_DESTROY";
    case WM_SIZE: return "WM_SIZE";
    case WM_ACTIVATE: return "WM_ACTIVATE";
    case WM_SETFOCUS: return "WM_SETFOCUS";
    case 0x0008: return "WM_KILLFOCUS";
    case WM_PAINT: return "WM_PAINT";
    case WM_CLOSE: return "WM_CLOSE";
    case WM_KEYDOWN: return "WM_KEYDOWN";
    case WM_KEYUP: return "WM_KEYUP";
    case WM_CHAR: return "WM_CHAR";
    case WM_SYSKEYDOWN: return "WM_SYSKEYDOWN";
    case WM_SYSKEYUP: return "WM_SYSKEYUP";
    case WM_SYSCOMMAND: return "WM_SYSCOMMAND";
    case WM_TIMER: return "WM_TIMER";
    case WM_MOUSEMOVE: return "WM_MOUSEMOVE";
    case WM_LBUTTONDOWN: return "WM_LBUTTONDOWN";
    case WM_LBUTTONUP: return "WM_LBUTTONUP";
    case WM_RBUTTONDOWN: return "WM_RBUTTONDOWN";
    case WM_RBUTTONUP: return "WM_RBUTTONUP";
    default: return "other";
    }
}

// The recorded input state, as the event polling would read it.
std::string State() {
    std::string keys;
    for (int k = 0; k < 256; ++k) {
        if (!KeyTable[k]) continue;
        char buf[8];
        std::snprintf(buf, sizeof buf, "%s%02X", keys.empty() ? "" : ",", k);
        keys += buf;
    }
    char buf[256];
    std::snprintf(buf, sizeof buf,
                  "MouseX=%u MouseY=%u Left=%d Right=%d LastKeyCode=0x%02X LastCharCode=0x%02X Keys=%s "
                  "KeyFlag=%d AppActive=%d WindowAlive=%d",
                  MouseX, MouseY, LeftButtonDown ? 1 : 0, RightButtonDown ? 1 : 0, LastKeyCode,
                  static_cast<unsigned>(LastCharCode), keys.empty() ? "-" : keys.c_str(),
                  KeyTable[KeyEventFlag] ? 1 : 0, AppActive ? 1 : 0, WindowAlive ? 1 : 0);
    return buf;
}

#ifdef _WIN32
// Messages that Windows sends straight to the window procedure (activation,
// size, close) never pass the queue; a spy in front of the procedure logs
// them, after the procedure has handled them.
WNDPROC EngineProc = nullptr;
int SpyDepth = 0;

LRESULT CALLBACK SpyProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    ++SpyDepth;
    LRESULT result = CallWindowProcA(EngineProc, window, message, wParam, lParam);
    --SpyDepth;
    bool sent = Dispatching == 0 || SpyDepth > 0;
    bool interesting = message == WM_ACTIVATE || message == WM_SIZE || message == WM_CLOSE ||
                       message == WM_SETFOCUS || message == WM_KILLFOCUS || message == WM_SYSCOMMAND ||
                       message == WM_DESTROY;
    if (sent && interesting && Log != nullptr)
        Say("sent %s 0x%04X wParam=0x%lX lParam=0x%08lX | %s", MessageName(message), message,
            static_cast<unsigned long>(wParam), static_cast<unsigned long>(lParam), State().c_str());
    return result;
}

void InstallSpy() {
    EngineProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(HostWindow, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(SpyProc)));
}

// The display modes Windows lists, in short: how many, and the 800 x 600 ones.
void ReportModes() {
    std::string list;
    DWORD n = 0;
    DEVMODEA mode{};
    mode.dmSize = sizeof mode;
    while (n < 65535 && EnumDisplaySettingsA(nullptr, n, &mode)) {
        if (mode.dmPelsWidth == 800 && mode.dmPelsHeight == 600)
            list += " 800x600x" + std::to_string(mode.dmBitsPerPel) + "@" + std::to_string(mode.dmDisplayFrequency);
        ++n;
    }
    Say("modes count=%lu%s", static_cast<unsigned long>(n), list.c_str());
}
#else
void InstallSpy() {}
void ReportModes() {}
#endif

void DrawPattern() {
    FillBoxColor(0, 0, ScreenMaxX(), ScreenMaxY(), probe::Background);
    for (const probe::Box& b : probe::Boxes) FillBoxColor(b.x1, b.y1, b.x2, b.y2, b.color);
    for (std::int16_t x = probe::StripeX1; x <= probe::StripeX2; ++x)
        PutPixel(x, probe::StripeY, (x - probe::StripeX1) % 2 == 0 ? probe::StripeEven : probe::StripeOdd);
    for (const probe::Pixel& p : probe::Corners) PutPixel(p.x, p.y, p.color);
}

void ReportWindow() {
    Say("display ModeChanged=%d DisplayMax=%ld,%ld", ModeChanged ? 1 : 0, static_cast<long>(DisplayMaxX),
        static_cast<long>(DisplayMaxY));
#ifdef _WIN32
    RECT client{};
    GetClientRect(HostWindow, &client);
    POINT origin{0, 0};
    ClientToScreen(HostWindow, &origin);
    Say("window client=%ldx%ld at %ld,%ld screen=%dx%d focus=%d foreground=%d", static_cast<long>(client.right),
        static_cast<long>(client.bottom), static_cast<long>(origin.x), static_cast<long>(origin.y),
        GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), GetFocus() == HostWindow ? 1 : 0,
        GetForegroundWindow() == HostWindow ? 1 : 0);
#endif
}

// Ticks of the 10 ms timer counted while pumping for one second.
void MeasureTimer() {
    std::uint32_t startTicks = TickCount;
    DWORD start = GetTickCount();
    while (static_cast<DWORD>(GetTickCount() - start) < 1000) PumpMessages();
    Say("timer ticks=%u in 1000 ms", static_cast<unsigned>(TickCount - startTicks));
}

void MinimiseAndRestore() {
    ShowHostWindow(false);
    DWORD start = GetTickCount();
    while (static_cast<DWORD>(GetTickCount() - start) < 300) PumpMessages();
    Say("minimised %s", State().c_str());
    // The restore as the system makes it (taskbar, Alt+Tab): only the
    // messages it sends may tell the window procedure.
    WINDOWPLACEMENT wp{};
    wp.length = sizeof wp;
    wp.showCmd = SW_RESTORE;
    wp.rcNormalPosition = {0, 0, DisplayMaxX, DisplayMaxY};
    SetWindowPlacement(HostWindow, &wp);
    start = GetTickCount();
    while (!AppActive && static_cast<DWORD>(GetTickCount() - start) < 5000) PumpMessages();
    if (!AppActive) {
        Say("restore not seen after 5000 ms %s", State().c_str());
        return;
    }
    Say("restore seen after %u ms", static_cast<unsigned>(GetTickCount() - start));
    PumpAndWait();
    PresentFrame();
    ReportWindow();
    Say("restored %s", State().c_str());
}

void AskBox() {
    int answer = MessageBoxA(HostWindow, "Does the probe see this box?", "Probe question",
                             MB_YESNO | MB_SETFOREGROUND | MB_TOPMOST);
    Say("box answer=%d", answer);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: window_probe LOGFILE\n");
        return 2;
    }
    Log = std::fopen(argv[1], "w");
    if (Log == nullptr) {
        std::fprintf(stderr, "window_probe: cannot write %s\n", argv[1]);
        return 2;
    }

    InitRuntime();
    InitEngineCore();
    InitHostWindowUnit();
    ReportModes();
    StartGraphics();
    InstallSpy();
    DrawPattern();
    PresentFrame();
    ReportWindow();
    MeasureTimer();
    PresentFrame();
    Say("ready %s", State().c_str());

    DWORD start = GetTickCount();
    MSG msg;
    for (;;) {
        if (static_cast<DWORD>(GetTickCount() - start) > 120000) {
            Say("timeout: no Escape within two minutes");
            return 3;
        }
        if (!PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            WaitWhileInactive();
            continue;
        }
        if (msg.message == WM_QUIT) {
            Say("WM_QUIT");
            continue;
        }
        TranslateMessage(&msg);
        ++Dispatching;
        DispatchMessageA(&msg);
        --Dispatching;
        if (msg.message == WM_TIMER) continue;
        Say("%s 0x%04X wParam=0x%lX lParam=0x%08lX | %s", MessageName(msg.message), msg.message,
            static_cast<unsigned long>(msg.wParam), static_cast<unsigned long>(msg.lParam), State().c_str());
        if (msg.message != WM_KEYDOWN) continue;
        if (msg.wParam == 'M') MinimiseAndRestore();
        if (msg.wParam == 'Q') AskBox();
        if (msg.wParam == VK_ESCAPE) break;
    }

    DesktopState = 10;
    StopGraphics();
    Say("stopped %s", State().c_str());
    std::fclose(Log);
    return 0;
}
