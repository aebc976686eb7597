#include "platform/standin/sim_device.h"

#include "platform/drawhost.h"
#include "platform/standin/message_queue.h"

#include <cpuid.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <set>
#include <string_view>

namespace sim {

const char* const PageNames[5] = {"GraphicsCheckPage", "WelcomePage", "LicencePage", "UserDetailsPage",
                                  "CopyFilesPage"};

namespace {

using standin::TheWindow;

constexpr int FrameW = 800;
constexpr int FrameH = 600;

// A message a script line delivers.
struct Msg {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    int ch;  // the character TranslateMessage makes of a WM_KEYDOWN, or -1
};

enum class Step : std::uint8_t { Post, Type, Shot, AwaitPage, AwaitBox };

// A line of a script, due delay ms after the one before it has been
// delivered in full. Post: its messages (at most a few), delivered in one
// pump. Type: the bytes, typed one after another. Shot and the awaits: the
// name.
struct ScriptItem {
    DWORD delay;
    Step kind;
    int line;
    std::vector<Msg> messages;
    std::string text;
};

// A page started or one of the installer's own boxes shown, for the awaits.
struct Seen {
    bool page;
    bool open;  // a box not yet answered
    std::string name;
};

std::vector<DisplayMode> DefaultModes() {
    return {{640, 480, 16, 60}, {640, 480, 32, 60}, {800, 600, 16, 60},
            {800, 600, 16, 75}, {800, 600, 32, 60}, {1024, 768, 32, 60}};
}

std::string Upper(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

struct Device {
    DWORD clock = 0;
    std::vector<DisplayMode> modes = DefaultModes();
    bool hasCpuid = true;
    bool hasMmx = true;
    bool cpuOverridden = false;
    bool iconAvailable = true;
    std::set<std::string> failing;
    std::map<std::string, std::string> env;  // by upper-case name

    WNDPROC proc = nullptr;
    bool classRegistered = false;
    bool windowExists = false;
    bool timerRunning = false;
    DWORD nextTick = 0;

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
    bool idle = true;          // the program has pumped an empty queue since the last delivery
    std::size_t typed = 0;     // bytes of the Type line in front already typed
    bool typeHeld = false;     // ... and the key of the next one is down
    bool awaiting = false;     // the await in front has started waiting
    DWORD awaitStart = 0;
    std::function<void(const std::string&)> shotHandler;
    DWORD stallAfter = 120000;
    std::function<void()> stallHandler;
    std::function<void(const std::string&, bool)> awaitHandler;
    DWORD timeLimit = 0;
    std::function<void()> timeLimitHandler;
    std::function<void()> presentHandler;
    std::function<void(const RunEvent&)> eventHandler;

    std::vector<Seen> seen;
    std::size_t seenWaited = 0;  // events followed by an empty pump
    std::size_t seenUsed = 0;    // events before this one have satisfied an await or are passed over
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
    standin::Enqueue(message, wParam, lParam, D.clock, ch);
}

void Emit(const RunEvent& e) {
    if (D.eventHandler) D.eventHandler(e);
}

[[noreturn]] void EndWith125(const std::string& message) {
    std::fflush(stdout);
    std::fprintf(stderr, "mavo-sim: %s\n", message.c_str());
    std::fflush(stderr);
    std::_Exit(125);
}

void CheckTimeLimit() {
    if (D.timeLimit == 0 || static_cast<DWORD>(D.clock) <= D.timeLimit || !D.timeLimitHandler) return;
    std::function<void()> handler = std::move(D.timeLimitHandler);
    D.timeLimitHandler = nullptr;
    handler();
}

LPARAM At(int x, int y) { return MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)); }

constexpr LPARAM KeyUpFlags = static_cast<LPARAM>(0xC0000001u);

// The key Windows reports for a character that comes without a key of the
// layout (injected input, a character of another script).
constexpr WORD VkPacket = 0xE7;

// The messages that typing one character sends: Shift around a capital or
// a shifted sign, the key down (TranslateMessage makes the WM_CHAR) and,
// in a second group, the key up; a byte no key types comes with VK_PACKET.
void CharMessages(char c, std::vector<Msg>& down, std::vector<Msg>& up) {
    WORD vk;
    int ch;
    bool shift;
    down.clear();
    up.clear();
    if (!KeyByName(std::string(1, c), vk, ch, shift)) {
        down.push_back({WM_KEYDOWN, VkPacket, 1, static_cast<unsigned char>(c)});
        up.push_back({WM_KEYUP, VkPacket, KeyUpFlags, -1});
        return;
    }
    if (shift) down.push_back({WM_KEYDOWN, VK_SHIFT, 1, -1});
    down.push_back({WM_KEYDOWN, vk, 1, ch});
    up.push_back({WM_KEYUP, vk, KeyUpFlags, -1});
    if (shift) up.push_back({WM_KEYUP, VK_SHIFT, KeyUpFlags, -1});
}

std::string AwaitText(const ScriptItem& item) {
    return "script line " + std::to_string(item.line) + ": await " +
           (item.kind == Step::AwaitPage ? "page " : "box ") + EscapeText(item.text);
}

// An await is satisfied by an event after the one that satisfied the await
// before it, once the program has pumped an empty queue after the event,
// while the event still holds: the page is the latest one, the box is open.
bool AwaitTrue(const ScriptItem& item) {
    bool page = item.kind == Step::AwaitPage;
    std::size_t lastPage = D.seen.size();
    for (std::size_t i = D.seen.size(); i-- > 0;) {
        if (D.seen[i].page) {
            lastPage = i;
            break;
        }
    }
    for (std::size_t i = D.seenUsed; i < D.seenWaited; ++i) {
        const Seen& s = D.seen[i];
        if (s.page != page || s.name != item.text) continue;
        if (page ? i != lastPage : !s.open) continue;
        D.seenUsed = i + 1;
        return true;
    }
    return false;
}

void Delivered() {
    D.lastDelivery = D.clock;
    D.idle = false;
}

void Post(const std::vector<Msg>& messages) {
    for (const Msg& m : messages) Enqueue(m.message, m.wParam, m.lParam, m.ch);
}

// Types the next group of the Type line in front; true when the line is done.
bool TypeNext(ScriptItem& item) {
    std::vector<Msg> down, up;
    if (D.typed >= item.text.size()) return true;
    CharMessages(item.text[D.typed], down, up);
    if (!D.typeHeld) {
        Post(down);
        Delivered();
        if (!up.empty()) {
            D.typeHeld = true;
            item.delay = HoldMs;
            return false;
        }
    } else {
        Post(up);
        Delivered();
        D.typeHeld = false;
    }
    ++D.typed;
    item.delay = TypeGapMs;
    return D.typed >= item.text.size();
}

// Script lines come due one after another, timed from the moment the host
// window exists.
void RunScript() {
    if (!D.scriptLoaded || !D.windowExists) return;
    if (!D.scriptStarted) {
        D.scriptStarted = true;
        D.lastDelivery = D.clock;
    }
    while (!D.script.empty()) {
        ScriptItem& item = D.script.front();
        if (!D.idle || static_cast<DWORD>(D.clock - D.lastDelivery) < item.delay) return;
        switch (item.kind) {
        case Step::Post:
            Post(item.messages);
            Delivered();
            D.script.pop_front();
            break;
        case Step::Type:
            if (TypeNext(item)) {
                D.typed = 0;
                D.script.pop_front();
            }
            break;
        case Step::Shot: {
            std::string name = item.text;
            D.script.pop_front();
            D.lastDelivery = D.clock;
            if (D.shotHandler) D.shotHandler(name);
            break;
        }
        case Step::AwaitPage:
        case Step::AwaitBox: {
            if (!D.awaiting) {
                D.awaiting = true;
                D.awaitStart = D.clock;
            }
            if (AwaitTrue(item)) {
                std::string what = AwaitText(item);
                D.awaiting = false;
                D.script.pop_front();
                D.lastDelivery = D.clock;
                if (D.awaitHandler) D.awaitHandler(what, true);
                break;
            }
            if (static_cast<DWORD>(D.clock - D.awaitStart) <= AwaitLimitMs) return;
            std::string what = AwaitText(item);
            D.scriptLoaded = false;
            if (D.awaitHandler) D.awaitHandler(what, false);
            else EndWith125(what + ": not true within 60 s");
            return;
        }
        }
    }
    if (static_cast<DWORD>(D.clock - D.lastDelivery) > D.stallAfter) {
        D.scriptLoaded = false;
        if (D.stallHandler) D.stallHandler();
        else EndWith125("the script has ended, but the installer still waits for input");
    }
}

// ---- reading scripts ----

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

// The words of one line, taken one by one.
struct Words {
    std::string_view rest;
    bool Next(std::string_view& word) {
        std::size_t i = 0;
        while (i < rest.size() && IsSpace(rest[i])) ++i;
        std::size_t j = i;
        while (j < rest.size() && !IsSpace(rest[j])) ++j;
        word = rest.substr(i, j - i);
        rest.remove_prefix(j);
        return !word.empty();
    }
    bool AtEnd() const {
        for (char c : rest)
            if (!IsSpace(c)) return false;
        return true;
    }
};

// A whole decimal number from 0 to max.
bool Number(std::string_view w, unsigned long max, unsigned long& out) {
    if (w.empty() || w.size() > 10) return false;
    unsigned long long v = 0;
    for (char c : w) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + static_cast<unsigned>(c - '0');
    }
    if (v > max) return false;
    out = static_cast<unsigned long>(v);
    return true;
}

// Longest single wait: a run never lasts longer than this.
constexpr unsigned long MaxWaitMs = 600000;

}  // namespace

std::string EscapeText(const std::string& bytes) {
    static const char* const hex = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size());
    for (char ch : bytes) {
        unsigned char c = static_cast<unsigned char>(ch);
        if (c == '\\' || c == '"') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 32 || c >= 127) {
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

void Reset() {
    D = Device{};
    standin::ClearQueue();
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
void SetEnvironment(const std::string& name, const std::string& value) { D.env[Upper(name)] = value; }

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
    std::vector<Msg> down, up;
    for (char c : text) {
        CharMessages(c, down, up);
        Post(down);
        Post(up);
    }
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
    WPARAM held = D.buttons;  // buttons held carry on from earlier input
    std::deque<ScriptItem> items;
    std::deque<int> answers;
    unsigned long long delay = 0;
    int lineNo = 0;
    auto item = [&](Step kind) -> ScriptItem& {
        items.push_back({static_cast<DWORD>(std::min<unsigned long long>(delay, 0xFFFFFFFFu)), kind, lineNo, {}, {}});
        delay = 0;
        return items.back();
    };
    auto post = [&](std::vector<Msg> messages) { item(Step::Post).messages = std::move(messages); };
    // A group held down for HoldMs before its release.
    auto pressThenRelease = [&](std::vector<Msg> down, std::vector<Msg> up) {
        post(std::move(down));
        delay = HoldMs;
        post(std::move(up));
    };
    auto fail = [&](const std::string& why) {
        error = "script line " + std::to_string(lineNo) + ": " + why;
        return false;
    };
    auto quoted = [](std::string_view s) { return "'" + EscapeText(std::string(s)) + "'"; };
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string_view line(text.data() + pos, end - pos);
        pos = end + 1;
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        Words words{line};
        std::string_view w;
        if (!words.Next(w) || w[0] == '#') continue;
        const std::string cmd(w);
        auto noMore = [&](const std::string& usage) {
            if (words.AtEnd()) return true;
            std::string_view extra;
            words.Next(extra);
            error = "script line " + std::to_string(lineNo) + ": " + usage + " (" + quoted(extra) + " is too much)";
            return false;
        };
        // The rest of the line after the one space that follows a word.
        auto restOfLine = [&]() {
            std::string_view r = words.rest;
            if (!r.empty() && r[0] == ' ') r.remove_prefix(1);
            return r;
        };
        if (cmd == "wait") {
            unsigned long ms;
            if (!words.Next(w) || !Number(w, MaxWaitMs, ms))
                return fail("wait needs a number of milliseconds (0 to 600000)");
            if (!noMore("wait needs a number of milliseconds")) return false;
            delay += ms;
        } else if (cmd == "move" || cmd == "click" || cmd == "down" || cmd == "up" || cmd == "rclick") {
            std::string_view wx, wy;
            unsigned long x, y;
            if (!words.Next(wx) || !words.Next(wy) || !Number(wx, 0xFFFF, x) || !Number(wy, 0xFFFF, y))
                return fail(cmd + " needs x and y");
            if (!noMore(cmd + " needs x and y")) return false;
            LPARAM at = At(static_cast<int>(x), static_cast<int>(y));
            if (cmd == "up") {
                held &= ~MK_LBUTTON;
                post({{WM_MOUSEMOVE, held | MK_LBUTTON, at, -1}, {WM_LBUTTONUP, held, at, -1}});
            } else if (cmd == "move") {
                post({{WM_MOUSEMOVE, held, at, -1}});
            } else if (cmd == "down") {
                WPARAM before = held;
                held |= MK_LBUTTON;
                post({{WM_MOUSEMOVE, before, at, -1}, {WM_LBUTTONDOWN, held, at, -1}});
            } else if (cmd == "click") {
                pressThenRelease({{WM_MOUSEMOVE, held, at, -1}, {WM_LBUTTONDOWN, held | MK_LBUTTON, at, -1}},
                          {{WM_LBUTTONUP, held & ~MK_LBUTTON, at, -1}});
                held &= ~MK_LBUTTON;
            } else {
                pressThenRelease({{WM_MOUSEMOVE, held, at, -1}, {WM_RBUTTONDOWN, held | MK_RBUTTON, at, -1}},
                          {{WM_RBUTTONUP, held, at, -1}});
            }
        } else if (cmd == "key" || cmd == "keydown" || cmd == "keyup") {
            if (!words.Next(w)) return fail(cmd + " needs a key name");
            std::string name(w);
            WORD vk;
            int ch;
            bool shift;
            if (!KeyByName(name, vk, ch, shift)) return fail("unknown key " + quoted(name));
            if (!noMore(cmd + " takes one key name")) return false;
            std::vector<Msg> down, up;
            if (shift) down.push_back({WM_KEYDOWN, VK_SHIFT, 1, -1});
            down.push_back({WM_KEYDOWN, vk, 1, ch});
            up.push_back({WM_KEYUP, vk, KeyUpFlags, -1});
            if (shift) up.push_back({WM_KEYUP, VK_SHIFT, KeyUpFlags, -1});
            if (cmd == "key") pressThenRelease(std::move(down), std::move(up));
            else if (cmd == "keydown") post(std::move(down));
            else post(std::move(up));
        } else if (cmd == "type") {
            std::string_view r = restOfLine();
            if (!r.empty()) item(Step::Type).text.assign(r.data(), r.size());
        } else if (cmd == "char") {
            if (!words.Next(w)) return fail("char needs a byte value");
            std::string v(w);
            char* endp = nullptr;
            unsigned long b = std::strtoul(v.c_str(), &endp, 0);
            if (endp == nullptr || *endp != 0 || v[0] == '-' || v[0] == '+' || b > 255)
                return fail("char needs a byte value 0..255");
            if (!noMore("char takes one byte value")) return false;
            pressThenRelease({{WM_KEYDOWN, VkPacket, 1, static_cast<int>(b)}}, {{WM_KEYUP, VkPacket, KeyUpFlags, -1}});
        } else if (cmd == "altf4" || cmd == "minimise" || cmd == "minimize" || cmd == "restore" || cmd == "close") {
            if (!noMore(cmd + " takes nothing more")) return false;
            if (cmd == "altf4") post({{WM_SYSKEYDOWN, VK_F4, static_cast<LPARAM>(0x20000001), -1}});
            else if (cmd == "restore") post({{WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 0), 0, -1}});
            else if (cmd == "close") post({{WM_CLOSE, 0, 0, -1}});
            else post({{WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 1), 0, -1}});
        } else if (cmd == "shot") {
            if (!words.Next(w)) return fail("shot needs a name");
            if (!noMore("shot takes one name")) return false;
            item(Step::Shot).text.assign(w.data(), w.size());
        } else if (cmd == "answer") {
            if (!words.Next(w)) return fail("answer needs ok, yes, no or a number");
            std::string v(w);
            unsigned long n = 0;
            int a = v == "ok" ? IDOK : v == "yes" ? IDYES : v == "no" ? IDNO : Number(w, 1000, n) ? static_cast<int>(n) : 0;
            if (a <= 0) return fail("answer needs ok, yes, no or a number");
            if (!noMore("answer takes one answer")) return false;
            answers.push_back(a);  // boxes come in order; they need no timing
        } else if (cmd == "await") {
            std::string_view what;
            if (!words.Next(what) || (what != "page" && what != "box"))
                return fail("await needs 'page NAME' or 'box TITLE'");
            if (what == "page") {
                std::string_view name;
                if (!words.Next(name)) return fail("await page needs a page name");
                if (!noMore("await page takes one page name")) return false;
                bool known = false;
                std::string names;
                for (const char* p : PageNames) {
                    known = known || name == p;
                    names += names.empty() ? p : std::string(", ") + p;
                }
                if (!known) return fail("await page: no page named " + quoted(name) + " (the pages: " + names + ")");
                item(Step::AwaitPage).text.assign(name.data(), name.size());
            } else {
                std::string_view title = restOfLine();
                if (title.empty()) return fail("await box needs the box's title");
                item(Step::AwaitBox).text.assign(title.data(), title.size());
            }
        } else {
            return fail("unknown command " + quoted(cmd));
        }
    }
    D.buttons = held;
    for (int a : answers) D.answers.push_back(a);
    D.script = std::move(items);
    D.scriptLoaded = true;
    D.scriptStarted = false;
    D.typed = 0;
    D.typeHeld = false;
    D.awaiting = false;
    return true;
}

bool ScriptFinished() { return D.script.empty(); }

void SetShotHandler(std::function<void(const std::string&)> handler) { D.shotHandler = std::move(handler); }

void SetStallHandler(DWORD afterMs, std::function<void()> handler) {
    D.stallAfter = afterMs;
    D.stallHandler = std::move(handler);
}

void SetAwaitHandler(std::function<void(const std::string&, bool)> handler) { D.awaitHandler = std::move(handler); }

std::string NextAwait() {
    for (const ScriptItem& item : D.script)
        if (item.kind == Step::AwaitPage || item.kind == Step::AwaitBox) return AwaitText(item);
    return "";
}

void SetTimeLimit(DWORD limitMs, std::function<void()> handler) {
    D.timeLimit = limitMs;
    D.timeLimitHandler = std::move(handler);
}

void SetPresentHandler(std::function<void()> handler) { D.presentHandler = std::move(handler); }

void SetEventHandler(std::function<void(const RunEvent&)> handler) { D.eventHandler = std::move(handler); }

void PageStarted(const std::string& name) {
    D.seen.push_back({true, false, name});
    Emit({RunEvent::Page, name, "", 0});
}

void OwnBoxShown(const std::string& title, const std::string& text) {
    D.seen.push_back({false, true, title});
    Emit({RunEvent::BoxShown, title, text, 0});
}

void OwnBoxAnswered(const std::string& title, const std::string& text, int answer) {
    for (std::size_t i = D.seen.size(); i-- > 0;) {
        if (!D.seen[i].page && D.seen[i].open && D.seen[i].name == title) {
            D.seen[i].open = false;
            break;
        }
    }
    Emit({RunEvent::BoxAnswered, title, text, answer});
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
    return standin::TheWindow;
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
    return D.failing.count("GetDC") ? nullptr : standin::TheDC;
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
    return D.iconAvailable ? standin::TheIcon : nullptr;
}

HCURSOR LoadCursorA(HINSTANCE, LPCSTR) {
    sim::Note("LoadCursorA");
    return standin::TheCursor;
}

BOOL PeekMessageA(MSG* msg, HWND, UINT, UINT, UINT) {
    sim::CheckTimeLimit();
    sim::RunScript();
    if (standin::TakeQueued(msg, true)) return TRUE;
    // Timer messages come only when nothing else waits, and at most one
    // stands for any number of missed periods, as on Windows.
    if (D.timerRunning && D.windowExists && static_cast<std::int32_t>(D.clock - D.nextTick) >= 0) {
        D.nextTick = D.clock + 10;
        MSG m{};
        m.hwnd = standin::TheWindow;
        m.message = WM_TIMER;
        m.wParam = 1;
        m.time = D.clock;
        *msg = m;
        standin::TookMadeUp();
        return TRUE;
    }
    // The program waits for input: what came before has all been pumped.
    D.idle = true;
    D.seenWaited = D.seen.size();
    ++D.clock;
    return FALSE;
}

LRESULT DispatchMessageA(const MSG* msg) {
    if (msg->hwnd != standin::TheWindow) return 0;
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
HWND SetFocus(HWND) { return standin::TheWindow; }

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
    // The queued answer, where the box has that button; else its first.
    bool yesNo = (type & 0xF) == MB_YESNO;
    int answer = yesNo ? IDYES : IDOK;
    if (!D.answers.empty()) {
        int a = D.answers.front();
        D.answers.pop_front();
        if ((type & 0xF) == MB_OK ? a == IDOK : yesNo ? (a == IDYES || a == IDNO) : true) answer = a;
    }
    sim::Emit({sim::RunEvent::WindowsBox, caption, text, answer});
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

DWORD GetTickCount() {
    sim::CheckTimeLimit();
    return D.clock++;
}

HMODULE GetModuleHandleA(LPCSTR) { return standin::TheInstance; }

DWORD GetEnvironmentVariableA(LPCSTR name, LPSTR buffer, DWORD size) {
    // Only what the runner set: the process's own environment stays out.
    if (name == nullptr) return 0;
    auto it = D.env.find(sim::Upper(name));
    if (it == D.env.end()) return 0;
    const std::string& value = it->second;
    if (buffer == nullptr || value.size() + 1 > size) return static_cast<DWORD>(value.size() + 1);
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
    if (D.presentHandler) D.presentHandler();
}

void WINAPI CloseDirectDraw() {
    sim::Note("CloseDirectDraw");
    D.helperOpen = false;
}
