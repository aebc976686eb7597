// The sim device: what it covers and lacks is listed in sim_device.h.
#include "platform/standin/sim_device.h"

#include "platform/byte_escape.h"
#include "platform/drawhost.h"
#include "platform/frame_size.h"
#include "platform/named_lock.h"
#include "platform/standin/device.h"
#include "platform/standin/held_files.h"
#include "platform/standin/message_queue.h"
#include "platform/standin/rights_standin.h"
#include "platform/standin/sim_script.h"
#include "platform/standin/window_rules.h"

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

namespace {

// The pages an "await page" may name, from the program that links the
// device; they outlast a Reset.
std::vector<std::string> KnownPages;

using standin::TheWindow;

// A page started, one of the installer's own boxes shown or a slide of the
// copy page's show presented, for the awaits.
struct Seen {
    bool page;
    bool open;  // a box not yet answered
    std::string name;  // the page, the box's title, the slide's number
    std::string text;  // a box's text
    bool slide = false;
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
    // Moves with the clock except while the program is at work (atWork):
    // the time it waits for input, which awaits and the stall count.
    DWORD waitClock = 0;
    std::function<bool()> atWork;
    DWORD awaitLimit = AwaitLimitMs;
    std::function<void()> tickHandler;
    std::vector<DisplayMode> modes = DefaultModes();
    bool hasCpuid = true;
    bool hasMmx = true;
    bool cpuOverridden = false;
    bool iconAvailable = true;
    std::set<std::string> failing;
    std::map<std::string, std::string> env;  // by name as the runner gave it last
    std::vector<std::string> envList;         // NAME=VALUE, for the stand-in
    std::vector<const char*> envPointers;

    std::deque<int> answers;
    std::vector<std::string> log;
    std::vector<BoxRecord> boxes;
    bool helperOpen = false;
    int presents = 0;
    int unnotedRows = 0;
    std::vector<std::uint16_t> frame = std::vector<std::uint16_t>(FrameWidth * FrameHeight, 0);
    WPARAM buttons = 0;  // MK_ flags held, for the moves of scripts

    std::deque<ScriptItem> script;
    bool scriptLoaded = false;
    bool scriptStarted = false;
    DWORD lastDelivery = 0;
    DWORD lastDeliveryWait = 0;  // waitClock at lastDelivery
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

void Note(const std::string& entry) { D.log.push_back(entry); }

// One millisecond of virtual time.
void Tick() {
    ++D.clock;
    if (!D.atWork || !D.atWork()) ++D.waitClock;
}

void SetDelivery() {
    D.lastDelivery = D.clock;
    D.lastDeliveryWait = D.waitClock;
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
    if (D.tickHandler) D.tickHandler();
    if (D.timeLimit == 0 || static_cast<DWORD>(D.clock) <= D.timeLimit || !D.timeLimitHandler) return;
    std::function<void()> handler = std::move(D.timeLimitHandler);
    D.timeLimitHandler = nullptr;
    handler();
}

std::string AwaitText(const ScriptItem& item) {
    return "script line " + std::to_string(item.line) + ": await " +
           (item.kind == Step::AwaitPage ? "page " : item.kind == Step::AwaitSlide ? "slide " : "box ") +
           EscapeBytes(item.text);
}

// An await is satisfied by an event after the one that satisfied the await
// before it, once the program has pumped an empty queue after the event,
// while the event still holds: the page is the latest one, the box is open.
// A slide holds while no later one has come.
bool AwaitTrue(const ScriptItem& item) {
    bool page = item.kind == Step::AwaitPage, slide = item.kind == Step::AwaitSlide;
    std::size_t lastPage = D.seen.size(), lastSlide = D.seen.size();
    for (std::size_t i = D.seen.size(); i-- > 0;) {
        if (D.seen[i].page) {
            lastPage = i;
            break;
        }
    }
    for (std::size_t i = D.seen.size(); i-- > 0;) {
        if (D.seen[i].slide) {
            lastSlide = i;
            break;
        }
    }
    for (std::size_t i = D.seenUsed; i < D.seenWaited; ++i) {
        const Seen& s = D.seen[i];
        if (s.page != page || s.slide != slide || s.name != item.text) continue;
        if (page ? i != lastPage : slide ? i != lastSlide : !s.open) continue;
        D.seenUsed = i + 1;
        return true;
    }
    return false;
}

void Delivered() {
    SetDelivery();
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
    if (!D.scriptLoaded || !standin::WindowExists()) return;
    if (!D.scriptStarted) {
        D.scriptStarted = true;
        SetDelivery();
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
            SetDelivery();
            if (D.shotHandler) D.shotHandler(name);
            break;
        }
        case Step::Hold:
        case Step::Release: {
            // Another program opens the file, or closes it, at this moment.
            if (item.kind == Step::Hold) StandInHoldFile(item.text);
            else StandInReleaseFile(item.text);
            D.script.pop_front();
            SetDelivery();
            break;
        }
        case Step::AwaitPage:
        case Step::AwaitBox:
        case Step::AwaitSlide: {
            if (!D.awaiting) {
                D.awaiting = true;
                D.awaitStart = D.waitClock;
            }
            if (AwaitTrue(item)) {
                std::string what = AwaitText(item);
                D.awaiting = false;
                D.script.pop_front();
                SetDelivery();
                if (D.awaitHandler) D.awaitHandler(what, true);
                break;
            }
            if (static_cast<DWORD>(D.waitClock - D.awaitStart) <= D.awaitLimit) return;
            std::string what = AwaitText(item);
            D.scriptLoaded = false;
            if (D.awaitHandler) D.awaitHandler(what, false);
            else EndWith125(what + ": not true within 60 s");
            return;
        }
        }
    }
    if (static_cast<DWORD>(D.waitClock - D.lastDeliveryWait) > D.stallAfter) {
        D.scriptLoaded = false;
        if (D.stallHandler) D.stallHandler();
        else EndWith125("the script has ended, but the installer still waits for input");
    }
}

}  // namespace

void Reset() {
    D = Device{};
    standin::ResetWindowRules();
    standin::ClearQueue();
    StandInResetDriveFolders();
    // The run's account and its named locks belong to the machine the
    // device stands for.
    StandInResetRights();
    ResetNamedLocks();
}

void SetPageNames(std::vector<std::string> names) { KnownPages = std::move(names); }

DWORD Clock() { return D.clock; }
void SetClock(DWORD ms) {
    D.waitClock += ms - D.clock;
    D.clock = ms;
}
void SetAtWork(std::function<bool()> atWork) { D.atWork = std::move(atWork); }
void SetAwaitLimit(DWORD ms) { D.awaitLimit = ms; }
void SetTickHandler(std::function<void()> handler) { D.tickHandler = std::move(handler); }
void SetDisplayModes(const std::vector<DisplayMode>& modes) { D.modes = modes; }
void SetCpu(bool hasCpuid, bool hasMmx) {
    D.cpuOverridden = true;
    D.hasCpuid = hasCpuid;
    D.hasMmx = hasMmx;
}
void SetIconAvailable(bool available) { D.iconAvailable = available; }
void FailFunction(const std::string& name) { D.failing.insert(name); }
// Windows keeps one variable of a name in any case; the last one set wins.
void SetEnvironment(const std::string& name, const std::string& value) {
    for (auto it = D.env.begin(); it != D.env.end();)
        it = Upper(it->first) == Upper(name) ? D.env.erase(it) : std::next(it);
    D.env[name] = value;
}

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
// As the window system asks it of a window whose minimise or restore
// button is pressed; default processing does the rest.
void Minimise() { Enqueue(WM_SYSCOMMAND, SC_MINIMIZE, 0); }
void Restore() { Enqueue(WM_SYSCOMMAND, SC_RESTORE, 0); }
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
int CursorCount() { return standin::CursorCount(); }
bool WindowExists() { return standin::WindowExists(); }
bool TimerRunning() { return standin::AnyTimer(); }
bool HelperOpen() { return D.helperOpen; }
int PresentCount() { return D.presents; }
int UnnotedRowChanges() { return D.unnotedRows; }
const std::vector<std::uint16_t>& LastFrame() { return D.frame; }

bool LoadScript(const std::string& text, std::string& error) {
    WPARAM held = D.buttons;  // buttons held carry on from earlier input
    std::deque<ScriptItem> items;
    std::deque<int> answers;
    if (!ReadScript(text, KnownPages, held, items, answers, error)) return false;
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

std::string OnScreen() {
    std::string page;
    for (std::size_t i = D.seen.size(); i-- > 0;) {
        if (D.seen[i].page) {
            page = D.seen[i].name;
            break;
        }
    }
    std::string on = page.empty() ? "no page has started yet" : "the installer is on page " + page;
    for (std::size_t i = D.seen.size(); i-- > 0;) {
        const Seen& s = D.seen[i];
        if (s.page) break;
        if (s.open) return "a box \"" + EscapeBytes(s.name) + "\" \"" + EscapeBytes(s.text) + "\" is open (" + on + ")";
    }
    return on;
}

std::string NextAwait() {
    for (const ScriptItem& item : D.script)
        if (item.kind == Step::AwaitPage || item.kind == Step::AwaitBox || item.kind == Step::AwaitSlide)
            return AwaitText(item);
    return "";
}

void SetTimeLimit(DWORD limitMs, std::function<void()> handler) {
    D.timeLimit = limitMs;
    D.timeLimitHandler = std::move(handler);
}

void SetPresentHandler(std::function<void()> handler) { D.presentHandler = std::move(handler); }

void SetEventHandler(std::function<void(const RunEvent&)> handler) { D.eventHandler = std::move(handler); }

void PageStarted(const std::string& name) {
    D.seen.push_back({true, false, name, ""});
    Emit({RunEvent::Page, name, "", 0});
}

void OwnBoxShown(const std::string& title, const std::string& text) {
    D.seen.push_back({false, true, title, text});
    Emit({RunEvent::BoxShown, title, text, 0});
}

void SlideShown(int number, const std::string&) { D.seen.push_back({false, false, std::to_string(number), "", true}); }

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

// ---- what the stand-in asks of the device ----

namespace standin {

DWORD DeviceNow() { return D.clock; }

// Each read of the clock passes a millisecond, with the runner's chance to
// stop the run.
DWORD DeviceReadClock() {
    sim::CheckTimeLimit();
    DWORD now = D.clock;
    sim::Tick();
    return now;
}

// Each millisecond as a read of the clock would pass it.
void DeviceSleep(DWORD ms) {
    for (DWORD i = 0; i < ms; ++i) {
        sim::CheckTimeLimit();
        sim::Tick();
    }
}

void DeviceFetchInput() {
    sim::CheckTimeLimit();
    sim::RunScript();
}

// The program waits for input: what came before has all been pumped, and
// a millisecond passes.
void DeviceIdle() {
    D.idle = true;
    D.seenWaited = D.seen.size();
    sim::Tick();
}

// A wait for messages passes the virtual time one millisecond at a time,
// each one an empty pump, so the script's lines and the timers come due at
// the moment they would for a program that spun on PeekMessageA.
void DeviceWait(DWORD) { DeviceIdle(); }

void DeviceSetUp() {}

bool DeviceRefuses(const char* call) {
    if (std::strcmp(call, "LoadIconA") == 0 && !D.iconAvailable) return true;
    return D.failing.count(call) != 0;
}

bool DeviceOpenWindow(const WindowRequest&) { return true; }

void DeviceCloseWindow() {}

// The window is not drawn: only what the program is told matters.
void DeviceShowWindow(WindowShow) {}

void DeviceCursorCount(int) {}

void DeviceStartPresenting(int, int) { D.helperOpen = true; }

// The whole frame is kept; rows outside the ones given that changed all
// the same are counted, for the tests of the frame buffer's notes.
void DevicePresent(const std::uint16_t* pixels, int top, int bottom) {
    const std::size_t width = FrameWidth;
    for (std::size_t y = 0; y < static_cast<std::size_t>(FrameHeight); ++y) {
        std::uint16_t* row = D.frame.data() + y * width;
        const std::uint16_t* from = pixels + y * width;
        const bool given = static_cast<int>(y) >= top && static_cast<int>(y) <= bottom;
        if (!given && std::memcmp(row, from, width * sizeof(std::uint16_t)) != 0) ++D.unnotedRows;
        std::memcpy(row, from, width * sizeof(std::uint16_t));
    }
    ++D.presents;
    if (D.presentHandler) D.presentHandler();
}

void DeviceStopPresenting() { D.helperOpen = false; }

bool DeviceDisplayMode(DWORD n, ModeInfo& mode) {
    if (n >= D.modes.size()) return false;
    const sim::DisplayMode& m = D.modes[n];
    mode = {m.width, m.height, m.bits, m.frequency};
    return true;
}

// Answered at once: the queued answer, where the box has that button;
// else its first.
int DeviceMessageBox(HWND owner, const char* text, const char* caption, UINT type) {
    D.boxes.push_back({owner, text, caption, type});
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

// Only what the runner set: the process's own environment stays out.
const char* const* DeviceEnvironment() {
    D.envList.clear();
    for (const auto& [name, value] : D.env) D.envList.push_back(name + "=" + value);
    D.envPointers.clear();
    for (const std::string& e : D.envList) D.envPointers.push_back(e.c_str());
    D.envPointers.push_back(nullptr);
    return D.envPointers.data();
}

void DeviceCpu(bool& hasCpuid, bool& hasMmx) {
    hasCpuid = !D.cpuOverridden || D.hasCpuid;
    hasMmx = !D.cpuOverridden || D.hasMmx;
}

void DeviceRecord(const std::string& entry) { sim::Note(entry); }

}  // namespace standin
