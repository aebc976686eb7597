#include "sim_device.h"

#include "../drawhost.h"

#include <cpuid.h>

#include <cctype>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <set>
#include <sstream>

namespace sim {
namespace {

constexpr int FrameW = 800;
constexpr int FrameH = 600;

HWND const TheWindow = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x1000));
HDC const TheDC = reinterpret_cast<HDC>(static_cast<std::uintptr_t>(0x2000));
HINSTANCE const TheInstance = reinterpret_cast<HINSTANCE>(static_cast<std::uintptr_t>(0x400000));
HICON const TheIcon = reinterpret_cast<HICON>(static_cast<std::uintptr_t>(0x3000));
HCURSOR const TheCursor = reinterpret_cast<HCURSOR>(static_cast<std::uintptr_t>(0x3001));

struct Queued {
    MSG msg;
    int ch;  // the character TranslateMessage makes of a WM_KEYDOWN, or -1
};

// A line of a script: delivered delay ms after the one before it.
struct ScriptItem {
    DWORD delay;
    std::string command;  // "post", "shot"
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    int ch = -1;
    std::string name;
};

std::vector<DisplayMode> DefaultModes() {
    return {{640, 480, 16, 60}, {640, 480, 32, 60}, {800, 600, 16, 60},
            {800, 600, 16, 75}, {800, 600, 32, 60}, {1024, 768, 32, 60}};
}

struct Device {
    DWORD clock = 0;
    std::vector<DisplayMode> modes = DefaultModes();
    bool hasCpuid = true;
    bool hasMmx = true;
    bool cpuOverridden = false;
    bool iconAvailable = true;
    std::set<std::string> failing;
    std::map<std::string, std::string> env;

    WNDPROC proc = nullptr;
    bool classRegistered = false;
    bool windowExists = false;
    std::deque<Queued> queue;
    int lastPeekedChar = -1;
    bool timerRunning = false;
    DWORD nextTick = 0;
    bool timerPending = false;

    std::deque<int> answers;
    std::vector<std::string> log;
    std::vector<BoxRecord> boxes;
    int cursorCount = 0;
    bool helperOpen = false;
    int presents = 0;
    std::vector<std::uint16_t> frame = std::vector<std::uint16_t>(FrameW * FrameH, 0);
    WPARAM buttons = 0;  // MK_ flags held, for the moves of scripts

    std::deque<ScriptItem> script;
    bool scriptLoaded = false;
    bool scriptStarted = false;
    DWORD lastDelivery = 0;
    std::function<void(const std::string&)> shotHandler;
    DWORD stallAfter = 120000;
    std::function<void()> stallHandler;
};

Device D;

std::string Hex(std::uintptr_t v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "0x%lx", static_cast<unsigned long>(v));
    return buf;
}

void Note(const std::string& entry) { D.log.push_back(entry); }

LRESULT Send(UINT message, WPARAM wParam, LPARAM lParam) {
    if (D.proc == nullptr || !D.windowExists) return 0;
    return D.proc(TheWindow, message, wParam, lParam);
}

void Enqueue(UINT message, WPARAM wParam, LPARAM lParam, int ch = -1) {
    MSG m{};
    m.hwnd = message == WM_QUIT ? nullptr : TheWindow;
    m.message = message;
    m.wParam = wParam;
    m.lParam = lParam;
    m.time = D.clock;
    D.queue.push_back({m, ch});
}

void DefaultStall() {
    std::fprintf(stderr, "mavo-sim: the script has ended, but the installer still waits for input\n");
    std::fflush(stderr);
    std::_Exit(4);
}

// Script lines come due one after another, timed from the moment the host
// window exists.
void RunScript() {
    if (!D.scriptLoaded || !D.windowExists) return;
    if (!D.scriptStarted) {
        D.scriptStarted = true;
        D.lastDelivery = D.clock;
    }
    while (!D.script.empty() && static_cast<DWORD>(D.clock - D.lastDelivery) >= D.script.front().delay) {
        ScriptItem item = D.script.front();
        D.script.pop_front();
        D.lastDelivery = D.clock;
        if (item.command == "post") {
            Enqueue(item.message, item.wParam, item.lParam, item.ch);
        } else if (item.command == "shot") {
            if (D.shotHandler) D.shotHandler(item.name);
        } else if (item.command == "answer") {
            D.answers.push_back(static_cast<int>(item.wParam));
        }
    }
    if (D.script.empty() && static_cast<DWORD>(D.clock - D.lastDelivery) > D.stallAfter) {
        D.scriptLoaded = false;
        if (D.stallHandler) D.stallHandler();
        else DefaultStall();
    }
}

LPARAM At(int x, int y) { return MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)); }

constexpr LPARAM KeyUpFlags = static_cast<LPARAM>(0xC0000001u);

// The messages that typing one character sends: Shift around a capital or
// a shifted sign, the key down (TranslateMessage makes the WM_CHAR) and up;
// a byte no key types comes as a WM_CHAR alone.
template <class Send>
void TypeChar(char c, Send send) {
    WORD vk;
    int ch;
    bool shift;
    if (!KeyByName(std::string(1, c), vk, ch, shift)) {
        send(WM_CHAR, static_cast<unsigned char>(c), 1, -1);
        return;
    }
    if (shift) send(WM_KEYDOWN, VK_SHIFT, 1, -1);
    send(WM_KEYDOWN, vk, 1, ch);
    send(WM_KEYUP, vk, KeyUpFlags, -1);
    if (shift) send(WM_KEYUP, VK_SHIFT, KeyUpFlags, -1);
}

}  // namespace

void Reset() {
    D = Device{};
}

DWORD Clock() { return D.clock; }
void SetClock(DWORD ms) { D.clock = ms; }
void SetDisplayModes(const std::vector<DisplayMode>& modes) { D.modes = modes; }
void SetCpu(bool hasCpuid, bool hasMmx) {
    D.cpuOverridden = true;
    D.hasCpuid = hasCpuid;
    D.hasMmx = hasMmx;
}
void SetIconAvailable(bool available) { D.iconAvailable = available; }
void FailFunction(const std::string& name) { D.failing.insert(name); }
void SetEnvironment(const std::string& name, const std::string& value) { D.env[name] = value; }

void Post(UINT message, WPARAM wParam, LPARAM lParam) { Enqueue(message, wParam, lParam); }
void MouseMove(int x, int y) { Enqueue(WM_MOUSEMOVE, D.buttons, At(x, y)); }
void MouseDown(int x, int y) {
    MouseMove(x, y);
    D.buttons |= MK_LBUTTON;
    Enqueue(WM_LBUTTONDOWN, D.buttons, At(x, y));
}
void MouseUp(int x, int y) {
    D.buttons &= ~MK_LBUTTON;
    Enqueue(WM_LBUTTONUP, D.buttons, At(x, y));
}
void Click(int x, int y) {
    MouseDown(x, y);
    MouseUp(x, y);
}
void RightClick(int x, int y) {
    MouseMove(x, y);
    Enqueue(WM_RBUTTONDOWN, D.buttons | MK_RBUTTON, At(x, y));
    Enqueue(WM_RBUTTONUP, D.buttons, At(x, y));
}
void KeyDown(WORD vk, int ch) { Enqueue(WM_KEYDOWN, vk, 1, ch); }
void KeyUp(WORD vk) { Enqueue(WM_KEYUP, vk, KeyUpFlags); }
void KeyPress(WORD vk, int ch) {
    KeyDown(vk, ch);
    KeyUp(vk);
}
void TypeText(const std::string& text) {
    for (char c : text) TypeChar(c, [](UINT m, WPARAM w, LPARAM l, int ch) { Enqueue(m, w, l, ch); });
}
void Minimise() { Enqueue(WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 1), 0); }
void Restore() { Enqueue(WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 0), 0); }
void CloseRequest() { Enqueue(WM_CLOSE, 0, 0); }

void QueueBoxAnswer(int answer) { D.answers.push_back(answer); }

const std::vector<std::string>& Log() { return D.log; }
void ClearLog() { D.log.clear(); }
bool LogHas(const std::string& entry) { return LogFind(entry) >= 0; }
int LogFind(const std::string& prefix, int from) {
    for (std::size_t i = static_cast<std::size_t>(from < 0 ? 0 : from); i < D.log.size(); ++i)
        if (D.log[i].compare(0, prefix.size(), prefix) == 0) return static_cast<int>(i);
    return -1;
}
const std::vector<BoxRecord>& Boxes() { return D.boxes; }
int CursorCount() { return D.cursorCount; }
bool WindowExists() { return D.windowExists; }
bool TimerRunning() { return D.timerRunning; }
bool HelperOpen() { return D.helperOpen; }
int PresentCount() { return D.presents; }
const std::vector<std::uint16_t>& LastFrame() { return D.frame; }

bool KeyByName(const std::string& name, WORD& vk, int& ch, bool& shift) {
    shift = false;
    ch = -1;
    static const std::map<std::string, std::pair<WORD, int>> named = {
        {"enter", {VK_RETURN, 13}}, {"return", {VK_RETURN, 13}}, {"esc", {VK_ESCAPE, 27}},
        {"escape", {VK_ESCAPE, 27}}, {"tab", {VK_TAB, 9}},       {"space", {VK_SPACE, 32}},
        {"back", {VK_BACK, 8}},     {"backspace", {VK_BACK, 8}}, {"left", {VK_LEFT, -1}},
        {"right", {VK_RIGHT, -1}},  {"up", {VK_UP, -1}},         {"down", {VK_DOWN, -1}},
        {"home", {VK_HOME, -1}},    {"end", {VK_END, -1}},       {"delete", {VK_DELETE, -1}},
        {"insert", {VK_INSERT, -1}}, {"shift", {VK_SHIFT, -1}},  {"ctrl", {VK_CONTROL, -1}},
        {"alt", {VK_MENU, -1}},     {"pageup", {VK_PRIOR, -1}},  {"pagedown", {VK_NEXT, -1}},
    };
    if (name.size() == 1) {
        unsigned char c = static_cast<unsigned char>(name[0]);
        if (c >= 'a' && c <= 'z') {
            vk = static_cast<WORD>(c - 'a' + 'A');
            ch = c;
            return true;
        }
        if (c >= 'A' && c <= 'Z') {
            vk = c;
            ch = c;
            shift = true;
            return true;
        }
        if (c >= '0' && c <= '9') {
            vk = c;
            ch = c;
            return true;
        }
        if (c == ' ') {
            vk = VK_SPACE;
            ch = ' ';
            return true;
        }
        // US layout: unshifted and shifted punctuation on the OEM keys.
        static const char* const plain = ";=,-./`[\\]'";
        static const char* const shifted = ":+<_>?~{|}\"";
        static const WORD oem[] = {0xBA, 0xBB, 0xBC, 0xBD, 0xBE, 0xBF, 0xC0, 0xDB, 0xDC, 0xDD, 0xDE};
        static const char* const digitsShifted = ")!@#$%^&*(";
        for (int i = 0; plain[i]; ++i) {
            if (c == static_cast<unsigned char>(plain[i])) {
                vk = oem[i];
                ch = c;
                return true;
            }
            if (c == static_cast<unsigned char>(shifted[i])) {
                vk = oem[i];
                ch = c;
                shift = true;
                return true;
            }
        }
        for (int i = 0; digitsShifted[i]; ++i) {
            if (c == static_cast<unsigned char>(digitsShifted[i])) {
                vk = static_cast<WORD>('0' + i);
                ch = c;
                shift = true;
                return true;
            }
        }
        return false;
    }
    std::string lower;
    for (char c : name) lower.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    auto it = named.find(lower);
    if (it != named.end()) {
        vk = it->second.first;
        ch = it->second.second;
        return true;
    }
    if (lower.size() >= 2 && lower[0] == 'f' && std::isdigit(static_cast<unsigned char>(lower[1]))) {
        int n = std::atoi(lower.c_str() + 1);
        if (n >= 1 && n <= 24) {
            vk = static_cast<WORD>(VK_F1 + n - 1);
            return true;
        }
    }
    if (lower.size() > 2 && lower[0] == '0' && lower[1] == 'x') {
        char* end = nullptr;
        unsigned long v = std::strtoul(lower.c_str() + 2, &end, 16);
        if (end != nullptr && *end == 0 && v <= 0xFFFF) {
            vk = static_cast<WORD>(v);
            return true;
        }
    }
    return false;
}

bool LoadScript(const std::string& text, std::string& error) {
    std::istringstream in(text);
    std::string line;
    int lineNo = 0;
    DWORD delay = 0;
    WPARAM& held = D.buttons;  // buttons held carry on from earlier input
    std::deque<ScriptItem> items;
    auto post = [&](UINT m, WPARAM w, LPARAM l, int ch = -1) {
        ScriptItem it;
        it.delay = delay;
        it.command = "post";
        it.message = m;
        it.wParam = w;
        it.lParam = l;
        it.ch = ch;
        items.push_back(it);
        delay = 0;
    };
    auto fail = [&](const std::string& why) {
        error = "script line " + std::to_string(lineNo) + ": " + why;
        return false;
    };
    while (std::getline(in, line)) {
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::istringstream words(line);
        std::string cmd;
        if (!(words >> cmd) || cmd[0] == '#') continue;
        if (cmd == "wait") {
            long ms;
            if (!(words >> ms) || ms < 0) return fail("wait needs a number of milliseconds");
            delay += static_cast<DWORD>(ms);
        } else if (cmd == "move" || cmd == "click" || cmd == "down" || cmd == "up" || cmd == "rclick") {
            int x, y;
            if (!(words >> x >> y) || x < 0 || y < 0 || x > 0xFFFF || y > 0xFFFF)
                return fail(cmd + " needs x and y");
            LPARAM at = At(x, y);
            if (cmd == "up") {
                held &= ~MK_LBUTTON;
                post(WM_MOUSEMOVE, held | MK_LBUTTON, at);
                post(WM_LBUTTONUP, held, at);
                continue;
            }
            post(WM_MOUSEMOVE, held, at);
            if (cmd == "click" || cmd == "down") {
                held |= MK_LBUTTON;
                post(WM_LBUTTONDOWN, held, at);
            }
            if (cmd == "click") {
                held &= ~MK_LBUTTON;
                post(WM_LBUTTONUP, held, at);
            }
            if (cmd == "rclick") {
                post(WM_RBUTTONDOWN, held | MK_RBUTTON, at);
                post(WM_RBUTTONUP, held, at);
            }
        } else if (cmd == "key" || cmd == "keydown" || cmd == "keyup") {
            std::string name;
            if (!(words >> name)) return fail(cmd + " needs a key name");
            WORD vk;
            int ch;
            bool shift;
            if (!KeyByName(name, vk, ch, shift)) return fail("unknown key '" + name + "'");
            if (shift && cmd != "keyup") post(WM_KEYDOWN, VK_SHIFT, 1);
            if (cmd != "keyup") post(WM_KEYDOWN, vk, 1, ch);
            if (cmd != "keydown") post(WM_KEYUP, vk, KeyUpFlags);
            if (shift && cmd != "keydown") post(WM_KEYUP, VK_SHIFT, KeyUpFlags);
        } else if (cmd == "type") {
            std::string rest;
            std::getline(words, rest);
            if (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
            for (char c : rest) TypeChar(c, post);
        } else if (cmd == "char") {
            std::string v;
            if (!(words >> v)) return fail("char needs a byte value");
            char* end = nullptr;
            unsigned long b = std::strtoul(v.c_str(), &end, 0);
            if (end == nullptr || *end != 0 || b > 255) return fail("char needs a byte value 0..255");
            post(WM_CHAR, b, 1);
        } else if (cmd == "altf4") {
            post(WM_SYSKEYDOWN, VK_F4, static_cast<LPARAM>(0x20000001));
        } else if (cmd == "minimise" || cmd == "minimize") {
            post(WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 1), 0);
        } else if (cmd == "restore") {
            post(WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 0), 0);
        } else if (cmd == "close") {
            post(WM_CLOSE, 0, 0);
        } else if (cmd == "shot") {
            std::string name;
            if (!(words >> name)) return fail("shot needs a name");
            ScriptItem it;
            it.delay = delay;
            it.command = "shot";
            it.name = name;
            items.push_back(it);
            delay = 0;
        } else if (cmd == "answer") {
            std::string v;
            if (!(words >> v)) return fail("answer needs ok, yes, no or a number");
            int a = v == "ok" ? IDOK : v == "yes" ? IDYES : v == "no" ? IDNO : std::atoi(v.c_str());
            if (a <= 0) return fail("answer needs ok, yes, no or a number");
            D.answers.push_back(a);  // boxes come in order; they need no timing
        } else {
            return fail("unknown command '" + cmd + "'");
        }
    }
    D.script = std::move(items);
    D.scriptLoaded = true;
    D.scriptStarted = false;
    return true;
}

bool ScriptFinished() { return D.script.empty(); }

void SetShotHandler(std::function<void(const std::string&)> handler) { D.shotHandler = std::move(handler); }

void SetStallHandler(DWORD afterMs, std::function<void()> handler) {
    D.stallAfter = afterMs;
    D.stallHandler = std::move(handler);
}

}  // namespace sim

using sim::D;

// ---- user32 ----

WORD RegisterClassA(const WNDCLASSA* wc) {
    sim::Note(std::string("RegisterClassA ") + wc->lpszClassName + " style=" + sim::Hex(wc->style) +
              (wc->hIcon ? " icon" : " noicon"));
    if (D.failing.count("RegisterClassA")) return 0;
    D.proc = wc->lpfnWndProc;
    D.classRegistered = true;
    return 1;
}

HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR title, DWORD style, int x, int y, int width,
                     int height, HWND, HMENU, HINSTANCE, void*) {
    sim::Note(std::string("CreateWindowExA ") + className + " '" + title + "' style=" + sim::Hex(style) +
              " ex=" + sim::Hex(exStyle) + " at " + std::to_string(x) + "," + std::to_string(y) +
              " size " + sim::Hex(static_cast<DWORD>(width)) + "," + sim::Hex(static_cast<DWORD>(height)));
    if (D.failing.count("CreateWindowExA") || !D.classRegistered) return nullptr;
    D.windowExists = true;
    if (!D.failing.count("WM_CREATE")) sim::Send(WM_CREATE, 0, 0);
    return sim::TheWindow;
}

BOOL ShowWindow(HWND, int cmd) {
    sim::Note("ShowWindow " + std::to_string(cmd));
    return TRUE;
}

BOOL UpdateWindow(HWND) {
    sim::Note("UpdateWindow");
    return D.failing.count("UpdateWindow") ? FALSE : TRUE;
}

BOOL DestroyWindow(HWND) {
    sim::Note("DestroyWindow");
    if (!D.windowExists) return FALSE;
    sim::Send(WM_DESTROY, 0, 0);
    D.windowExists = false;
    D.timerRunning = false;
    return TRUE;
}

HDC GetDC(HWND) {
    sim::Note("GetDC");
    return D.failing.count("GetDC") ? nullptr : sim::TheDC;
}

int ReleaseDC(HWND, HDC) {
    sim::Note("ReleaseDC");
    return D.failing.count("ReleaseDC") ? 0 : 1;
}

BOOL DrawIcon(HDC, int x, int y, HICON icon) {
    sim::Note("DrawIcon " + std::to_string(x) + "," + std::to_string(y) + (icon ? " icon" : " none"));
    return icon != nullptr;
}

HICON LoadIconA(HINSTANCE, LPCSTR name) {
    sim::Note(std::string("LoadIconA ") + name);
    return D.iconAvailable ? sim::TheIcon : nullptr;
}

HCURSOR LoadCursorA(HINSTANCE, LPCSTR) {
    sim::Note("LoadCursorA");
    return sim::TheCursor;
}

BOOL PeekMessageA(MSG* msg, HWND, UINT, UINT, UINT) {
    sim::RunScript();
    if (!D.queue.empty()) {
        sim::Queued q = D.queue.front();
        D.queue.pop_front();
        *msg = q.msg;
        D.lastPeekedChar = q.ch;
        return TRUE;
    }
    // Timer messages come only when nothing else waits, and at most one
    // stands for any number of missed periods, as on Windows.
    if (D.timerRunning && D.windowExists && static_cast<std::int32_t>(D.clock - D.nextTick) >= 0) {
        D.nextTick = D.clock + 10;
        MSG m{};
        m.hwnd = sim::TheWindow;
        m.message = WM_TIMER;
        m.wParam = 1;
        m.time = D.clock;
        *msg = m;
        D.lastPeekedChar = -1;
        return TRUE;
    }
    ++D.clock;
    return FALSE;
}

BOOL TranslateMessage(const MSG* msg) {
    if (msg->message == WM_KEYDOWN && D.lastPeekedChar >= 0) {
        MSG m = *msg;
        m.message = WM_CHAR;
        m.wParam = static_cast<WPARAM>(D.lastPeekedChar);
        D.queue.push_front({m, -1});
        D.lastPeekedChar = -1;
        return TRUE;
    }
    return FALSE;
}

LRESULT DispatchMessageA(const MSG* msg) {
    if (msg->hwnd != sim::TheWindow) return 0;
    return sim::Send(msg->message, msg->wParam, msg->lParam);
}

LRESULT DefWindowProcA(HWND wnd, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
    case WM_CLOSE:
        DestroyWindow(wnd);
        return 0;
    case WM_SYSKEYDOWN:
        if (wParam == VK_F4) sim::Enqueue(WM_CLOSE, 0, 0);
        return 0;
    default:
        return 0;
    }
}

void PostQuitMessage(int code) {
    sim::Note("PostQuitMessage " + std::to_string(code));
    sim::Enqueue(WM_QUIT, static_cast<WPARAM>(code), 0);
}

// The one window always has the keyboard; nothing to record.
HWND SetFocus(HWND) { return sim::TheWindow; }

BOOL SetWindowPlacement(HWND, const WINDOWPLACEMENT* wp) {
    const char* cmd = wp->showCmd == SW_MINIMIZE ? "SW_MINIMIZE" : wp->showCmd == SW_RESTORE ? "SW_RESTORE" : "?";
    sim::Note(std::string("SetWindowPlacement ") + cmd + " length=" + std::to_string(wp->length) + " normal=" +
              std::to_string(wp->rcNormalPosition.left) + "," + std::to_string(wp->rcNormalPosition.top) + "," +
              std::to_string(wp->rcNormalPosition.right) + "," + std::to_string(wp->rcNormalPosition.bottom));
    if (wp->showCmd == SW_MINIMIZE) sim::Send(WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 1), 0);
    if (wp->showCmd == SW_RESTORE) sim::Send(WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 0), 0);
    return TRUE;
}

UINT_PTR SetTimer(HWND, UINT_PTR id, UINT ms, TIMERPROC proc) {
    sim::Note("SetTimer " + std::to_string(id) + " " + std::to_string(ms) + (proc ? " proc" : ""));
    D.timerRunning = true;
    D.nextTick = D.clock + ms;
    return id;
}

BOOL KillTimer(HWND, UINT_PTR id) {
    sim::Note("KillTimer " + std::to_string(id));
    bool was = D.timerRunning;
    D.timerRunning = false;
    return was;
}

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    sim::Note(std::string("MessageBoxA '") + caption + "' owner=" +
              sim::Hex(reinterpret_cast<std::uintptr_t>(owner)) + " type=" + sim::Hex(type));
    D.boxes.push_back({owner, text, caption, type});
    int answer = (type & 0xF) == MB_YESNO ? IDYES : IDOK;
    if (!D.answers.empty()) {
        answer = D.answers.front();
        D.answers.pop_front();
    }
    return answer;
}

int ShowCursor(BOOL show) {
    D.cursorCount += show ? 1 : -1;
    sim::Note(std::string("ShowCursor ") + (show ? "TRUE" : "FALSE") + " -> " + std::to_string(D.cursorCount));
    return D.cursorCount;
}

BOOL EnumDisplaySettingsA(LPCSTR, DWORD modeNum, DEVMODEA* mode) {
    if (modeNum >= D.modes.size()) return FALSE;
    const sim::DisplayMode& m = D.modes[modeNum];
    mode->dmPelsWidth = m.width;
    mode->dmPelsHeight = m.height;
    mode->dmBitsPerPel = m.bits;
    mode->dmDisplayFrequency = m.frequency;
    return TRUE;
}

LONG ChangeDisplaySettingsA(DEVMODEA* mode, DWORD flags) {
    if (mode == nullptr) {
        sim::Note("ChangeDisplaySettingsA null flags=" + std::to_string(flags));
    } else {
        sim::Note("ChangeDisplaySettingsA " + std::to_string(mode->dmPelsWidth) + "x" +
                  std::to_string(mode->dmPelsHeight) + "x" + std::to_string(mode->dmBitsPerPel) + "@" +
                  std::to_string(mode->dmDisplayFrequency) + " flags=" + std::to_string(flags));
    }
    return DISP_CHANGE_SUCCESSFUL;
}

HGDIOBJ GetStockObject(int which) { return reinterpret_cast<HGDIOBJ>(static_cast<std::uintptr_t>(0x5000 + which)); }

DWORD GetTickCount() { return D.clock++; }

HMODULE GetModuleHandleA(LPCSTR) { return sim::TheInstance; }

DWORD GetEnvironmentVariableA(LPCSTR name, LPSTR buffer, DWORD size) {
    std::string value;
    auto it = D.env.find(name);
    if (it != D.env.end()) {
        value = it->second;
    } else {
        const char* v = std::getenv(name);
        if (v == nullptr) return 0;
        value = v;
    }
    if (value.size() + 1 > size) return static_cast<DWORD>(value.size() + 1);
    std::memcpy(buffer, value.c_str(), value.size() + 1);
    return static_cast<DWORD>(value.size());
}

bool StandInCpuid(unsigned leaf, unsigned regs[4]) {
    if (D.cpuOverridden && !D.hasCpuid) return false;
    if (!__get_cpuid(leaf, &regs[0], &regs[1], &regs[2], &regs[3])) return false;
    if (leaf == 1 && D.cpuOverridden && !D.hasMmx) regs[3] &= ~(1u << 23);
    return true;
}

// ---- the blit helper ----

void WINAPI GetDefaultDirectDraw(HWND window, std::int32_t width, std::int32_t height) {
    sim::Note("GetDefaultDirectDraw " + sim::Hex(reinterpret_cast<std::uintptr_t>(window)) + " " +
              std::to_string(width) + "x" + std::to_string(height));
    D.helperOpen = true;
}

void WINAPI DirectDrawBlit(const void* pixels) {
    if (pixels != nullptr) std::memcpy(D.frame.data(), pixels, D.frame.size() * sizeof(std::uint16_t));
    ++D.presents;
}

void WINAPI CloseDirectDraw() {
    sim::Note("CloseDirectDraw");
    D.helperOpen = false;
}
