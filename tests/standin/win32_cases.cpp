// One table of Win32-level cases, run against whichever device the program
// is linked with (win32_cases_sim, win32_cases_sdl): each line is a case
// and what it gave. devices_alike.sh runs both and compares their lines;
// each program also checks them against the answers Windows gives.
//   win32_cases [window|boxes]   (default: window)
#include "tests/standin/win32_cases.h"

#include "platform/standin/win32_standin.h"

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// Comes back as the low word of WM_TIMER's wParam, hence the 7 in the timer case's answer.
constexpr UINT_PTR CaseTimer = 7;

// Set by the "window" case and used by the cases after it until "destroy", so the table's order
// matters and a case can't be moved or run alone.
HWND Window = nullptr;
// The messages the window procedure has been sent or dispatched, as text.
std::vector<std::string> Seen;

// An empty name keeps a message out of Seen. Devices may therefore differ in messages not listed
// here without their lines differing.
std::string Name(UINT message) {
    switch (message) {
    case WM_CREATE: return "WM_CREATE";
    case WM_DESTROY: return "WM_DESTROY";
    case WM_SIZE: return "WM_SIZE";
    case WM_ACTIVATE: return "WM_ACTIVATE";
    case WM_TIMER: return "WM_TIMER";
    case WM_CLOSE: return "WM_CLOSE";
    default: return "";
    }
}

// Logs first, then handles. The two numbers are the halves of wParam: for WM_ACTIVATE the low word
// is the activation state and the high word tells whether the window is minimised.
LRESULT CALLBACK Proc(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam) {
    const std::string name = Name(message);
    if (!name.empty())
        Seen.push_back(name + " " + std::to_string(LOWORD(wParam)) + " " + std::to_string(HIWORD(wParam)));
    // The default handling of WM_CLOSE destroys the window; returning 0 keeps it alive for the
    // "destroy" case.
    if (message == WM_CLOSE) return 0;
    return DefWindowProcA(wnd, message, wParam, lParam);
}

// Callers take Seen.size() before they act and pass it here, so the answer holds just what that
// action caused, in order of arrival.
std::string SeenSince(std::size_t from) {
    std::string out;
    for (std::size_t i = from; i < Seen.size(); ++i) out += (out.empty() ? "" : ", ") + Seen[i];
    return out.empty() ? "none" : out;
}

// Dispatches what is queued, for up to ms of the window's clock, with the
// messages it hands out.
std::string PumpFor(DWORD ms) {
    std::string out;
    const DWORD start = GetTickCount();
    MSG msg;
    // The queue is emptied at least once, even for ms of 0. The unsigned subtraction in the
    // condition stays right when the tick count wraps round.
    do {
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            DispatchMessageA(&msg);
            if (msg.message == WM_QUIT) return "WM_QUIT " + std::to_string(msg.wParam);
        }
        // Sleeps until input arrives or 5 ms pass, so the loop doesn't spin while the queue is
        // empty.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    } while (GetTickCount() - start < ms);
    return out;
}

struct Case {
    const char* name;
    std::function<std::string()> run;
    const char* windows;  // what Windows gives
};

std::string Number(long v) { return std::to_string(v); }

std::vector<Case> WindowCases() {
    return {
        {"class without a procedure", [] {
             // Windows refuses a class without a procedure and registers nothing, so the next case
             // can still take the name "cases".
             WNDCLASSA wc{};
             wc.lpszClassName = "cases";
             return Number(RegisterClassA(&wc));
         }, "0"},
        {"class", [] {
             WNDCLASSA wc{};
             wc.lpfnWndProc = Proc;
             wc.hInstance = GetModuleHandleA(nullptr);
             wc.lpszClassName = "cases";
             // The atom's value may vary from run to run; only success is compared.
             return Number(RegisterClassA(&wc) != 0);
         }, "1"},
        {"window of another class", [] {
             return Number(CreateWindowExA(0, "other", "cases", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr,
                                           nullptr, GetModuleHandleA(nullptr), nullptr) != nullptr);
         }, "0"},
        {"window", [] {
             // Marked before the call because WM_CREATE is sent inside CreateWindowExA, before it
             // returns.
             const std::size_t from = Seen.size();
             Window = CreateWindowExA(0, "cases", "cases", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr,
                                      GetModuleHandleA(nullptr), nullptr);
             return Number(Window != nullptr) + "; " + SeenSince(from);
         }, "1; WM_CREATE 0 0"},
        {"show, was visible", [] { return Number(ShowWindow(Window, SW_SHOWNORMAL)); }, "1"},
        {"update", [] { return Number(UpdateWindow(Window)); }, "1"},
        {"device context", [] {
             HDC dc = GetDC(Window);
             return Number(dc != nullptr) + " " + Number(ReleaseDC(Window, dc));
         }, "1 1"},
        {"pointer count", [] {
             // ShowCursor returns the new display count. From 0, two hides and three shows give
             // -1, -2, -1, 0, 1; the extra hide afterwards puts the count back to 0.
             std::string out;
             for (BOOL show : {FALSE, FALSE, TRUE, TRUE, TRUE}) out += Number(ShowCursor(show)) + " ";
             ShowCursor(FALSE);
             return out;
         }, "-1 -2 -1 0 1 "},
        {"settle", [] {
             // Drains what creating and showing the window left queued, so it can't turn up in the
             // logs of later cases.
             PumpFor(200);
             return std::string("done");
         }, "done"},
        {"timer", [] {
             const std::size_t from = Seen.size();
             const UINT_PTR id = SetTimer(Window, CaseTimer, 20, nullptr);
             // The first tick comes after its period, not before.
             const DWORD start = GetTickCount();
             MSG msg{};
             bool ticked = false;
             // Gives up after two seconds, so a device whose timer never fires yields a wrong line
             // and not a hang.
             while (!ticked && GetTickCount() - start < 2000) {
                 if (MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT) == WAIT_TIMEOUT) continue;
                 while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
                     DispatchMessageA(&msg);
                     if (msg.message == WM_TIMER) ticked = true;
                 }
             }
             // The limit is 15 ms for a 20 ms timer because GetTickCount moves in coarse steps and
             // can make the wait look shorter than it was.
             const DWORD waited = GetTickCount() - start;
             std::string seen;
             // Keeps the last WM_TIMER entry and passes over other messages, so a second tick
             // doesn't change the answer.
             for (std::size_t i = from; i < Seen.size(); ++i)
                 if (Seen[i].rfind("WM_TIMER", 0) == 0) seen = Seen[i];
             return Number(static_cast<long>(id)) + "; " + seen + "; after its period " + Number(waited >= 15);
         }, "7; WM_TIMER 7 0; after its period 1"},
        {"timer killed", [] {
             // Stored first because the operands of + may be evaluated in either order, and the
             // two kills must happen in turn: the second finds no timer and gives 0.
             const BOOL first = KillTimer(Window, CaseTimer);
             return Number(first) + " " + Number(KillTimer(Window, CaseTimer));
         }, "1 0"},
        {"minimise", [] {
             WINDOWPLACEMENT wp{};
             // SetWindowPlacement needs the structure's size filled in beforehand.
             wp.length = sizeof wp;
             wp.showCmd = SW_MINIMIZE;
             const std::size_t from = Seen.size();
             SetWindowPlacement(Window, &wp);
             return SeenSince(from);
         }, "WM_ACTIVATE 0 1, WM_SIZE 1 0"},
        {"minimise a minimised window", [] {
             // Relies on the case before having left the window minimised; asking again must send
             // nothing.
             const std::size_t from = Seen.size();
             ShowWindow(Window, SW_MINIMIZE);
             return SeenSince(from);
         }, "none"},
        {"restore", [] {
             // The reverse of minimising, in order too: the size message (0, restored) comes
             // before the activation. It leaves the window normal for the system menu case.
             WINDOWPLACEMENT wp{};
             wp.length = sizeof wp;
             wp.showCmd = SW_RESTORE;
             const std::size_t from = Seen.size();
             SetWindowPlacement(Window, &wp);
             return SeenSince(from);
         }, "WM_SIZE 0 0, WM_ACTIVATE 1 0"},
        {"minimise by the system menu", [] {
             const std::size_t from = Seen.size();
             DefWindowProcA(Window, WM_SYSCOMMAND, SC_MINIMIZE, 0);
             std::string down = SeenSince(from);
             // A second mark, so the messages of restoring are listed apart from those of
             // minimising.
             const std::size_t back = Seen.size();
             DefWindowProcA(Window, WM_SYSCOMMAND, SC_RESTORE, 0);
             return down + "; " + SeenSince(back);
         }, "WM_ACTIVATE 0 1, WM_SIZE 1 0; WM_SIZE 0 0, WM_ACTIVATE 1 0"},
        {"environment, names in any case", [] {
             // The next case reads this variable as well. On success the call returns the length
             // without the closing zero: 10 for C:\WINDOWS.
             SetCaseEnvironment("windir", "C:\\WINDOWS");
             char buffer[64] = {};
             std::string out;
             for (const char* name : {"windir", "WINDIR", "wIndir"}) {
                 const DWORD n = GetEnvironmentVariableA(name, buffer, sizeof buffer);
                 out += Number(static_cast<long>(n)) + " " + buffer + "; ";
             }
             return out;
         }, "10 C:\\WINDOWS; 10 C:\\WINDOWS; 10 C:\\WINDOWS; "},
        {"environment, buffer too small and missing", [] {
             // With too little room the call returns the size needed, closing zero included: 10 +
             // 1 = 11. A missing variable gives 0.
             char small[4] = {};
             const DWORD tooSmall = GetEnvironmentVariableA("WinDir", small, sizeof small);
             const DWORD missing = GetEnvironmentVariableA("MAVO_NOT_SET_ANYWHERE", small, sizeof small);
             return Number(static_cast<long>(tooSmall)) + " " + Number(static_cast<long>(missing));
         }, "11 0"},
        {"close asked", [] {
             const std::size_t from = Seen.size();
             // Alt+F4 as the keyboard would send it: bit 29 of lParam says Alt is down, the low 1
             // is the repeat count. Pumping afterwards picks up a close that was queued and not
             // sent directly.
             DefWindowProcA(Window, WM_SYSKEYDOWN, VK_F4, static_cast<LPARAM>(0x20000001));
             PumpFor(50);
             return SeenSince(from);
         }, "WM_CLOSE 0 0"},
        {"destroy", [] {
             const std::size_t from = Seen.size();
             // Two statements, so the order is fixed: the second call gets a handle that is no
             // longer a window and fails, as GetDC does after it.
             const BOOL first = DestroyWindow(Window);
             const BOOL second = DestroyWindow(Window);
             return Number(first) + " " + Number(second) + "; " + SeenSince(from) + "; " +
                    Number(GetDC(Window) != nullptr);
         }, "1 0; WM_DESTROY 0 0; 0"},
        {"quit", [] {
             // The exit code travels in WM_QUIT's wParam. PumpFor returns as soon as it takes that
             // message, well before its 500 ms are up.
             PostQuitMessage(3);
             return PumpFor(500);
         }, "WM_QUIT 3"},
    };
}

// Kept apart from the window cases because MessageBoxA doesn't return until the box is answered.
// The answers are those of the first button: 1 is IDOK, 6 is IDYES.
std::vector<Case> BoxCases() {
    return {
        {"box, OK", [] { return Number(MessageBoxA(nullptr, "text", "cases", MB_OK)); }, "1"},
        {"box, Yes and No", [] { return Number(MessageBoxA(nullptr, "text", "cases", MB_YESNO)); }, "6"},
        {"box, OK with an icon in front", [] {
             return Number(MessageBoxA(nullptr, "text", "cases",
                                       MB_OK | MB_ICONINFORMATION | MB_SETFOREGROUND | MB_TOPMOST));
         }, "1"},
    };
}

}  // namespace

int main(int argc, char** argv) {
    const bool boxes = argc > 1 && std::strcmp(argv[1], "boxes") == 0;
    // Must come before the first case: on the sim device it resets the state the cases start from.
    StartCaseDevice();
    int wrong = 0;
    for (const Case& c : boxes ? BoxCases() : WindowCases()) {
        const std::string got = c.run();
        // Every result goes to stdout, right or wrong, while complaints go to stderr, so the lines
        // of two devices can be compared directly. A wrong answer doesn't stop the run; it only
        // makes the exit code 1.
        std::printf("%s: %s\n", c.name, got.c_str());
        if (got != c.windows) {
            std::fprintf(stderr, "win32_cases: %s: %s, where Windows gives %s\n", c.name, got.c_str(), c.windows);
            ++wrong;
        }
    }
    std::fflush(stdout);
    return wrong == 0 ? 0 : 1;
}
