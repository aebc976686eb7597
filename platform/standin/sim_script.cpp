// Reading the sim device's scripts: one command a line, each read by the
// argument reader of its entry in the table below and then acted on. The
// names of keys are read here too.
#include "platform/standin/sim_script.h"

#include "platform/byte_escape.h"
#include "platform/standin/sim_device.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>
#include <string_view>

namespace sim {

namespace {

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

std::string Quoted(std::string_view s) { return "'" + EscapeBytes(s) + "'"; }

// What the argument reader of a line found.
struct Args {
    unsigned long number = 0;  // wait: ms; char: the byte; answer: the answer
    LPARAM at = 0;             // the point of a mouse command
    std::vector<Msg> down, up;  // the key's press and release
    std::string_view text;     // type, shot, await: the name or text
    bool page = false;         // await: a page, not a box
    bool slide = false;        // await: a slide of the copy page (number)
};

// A script being read.
struct Reader {
    const std::vector<std::string>& pages;
    WPARAM& held;
    std::deque<ScriptItem>& items;
    std::deque<int>& answers;
    std::string& error;
    unsigned long long delay = 0;
    int lineNo = 0;
    std::string cmd;
    Words words;

    ScriptItem& Item(Step kind) {
        items.push_back({static_cast<DWORD>(std::min<unsigned long long>(delay, 0xFFFFFFFFu)), kind, lineNo, {}, {}});
        delay = 0;
        return items.back();
    }
    void Post(std::vector<Msg> messages) { Item(Step::Post).messages = std::move(messages); }
    // A group held down for HoldMs before its release.
    void PressThenRelease(std::vector<Msg> down, std::vector<Msg> up) {
        Post(std::move(down));
        delay = HoldMs;
        Post(std::move(up));
    }
    bool Fail(const std::string& why) {
        error = "script line " + std::to_string(lineNo) + ": " + why;
        return false;
    }
    bool NoMore(const std::string& usage) {
        if (words.AtEnd()) return true;
        std::string_view extra;
        words.Next(extra);
        return Fail(usage + " (" + Quoted(extra) + " is too much)");
    }
    // The rest of the line after the one space that follows a word.
    std::string_view RestOfLine() const {
        std::string_view r = words.rest;
        if (!r.empty() && r[0] == ' ') r.remove_prefix(1);
        return r;
    }
};

// ---- argument readers: false (and the error) for arguments that do not fit ----

bool NoArgs(Reader& r, Args&) { return r.NoMore(r.cmd + " takes nothing more"); }

bool Milliseconds(Reader& r, Args& a) {
    std::string_view w;
    if (!r.words.Next(w) || !Number(w, MaxWaitMs, a.number))
        return r.Fail("wait needs a number of milliseconds (0 to 600000)");
    return r.NoMore("wait needs a number of milliseconds");
}

bool Point(Reader& r, Args& a) {
    std::string_view wx, wy;
    unsigned long x, y;
    if (!r.words.Next(wx) || !r.words.Next(wy) || !Number(wx, 0xFFFF, x) || !Number(wy, 0xFFFF, y))
        return r.Fail(r.cmd + " needs x and y");
    if (!r.NoMore(r.cmd + " needs x and y")) return false;
    a.at = At(static_cast<int>(x), static_cast<int>(y));
    return true;
}

bool KeyName(Reader& r, Args& a) {
    std::string_view w;
    if (!r.words.Next(w)) return r.Fail(r.cmd + " needs a key name");
    WORD vk;
    int ch;
    bool shift;
    if (!KeyByName(std::string(w), vk, ch, shift)) return r.Fail("unknown key " + Quoted(w));
    if (!r.NoMore(r.cmd + " takes one key name")) return false;
    if (shift) a.down.push_back({WM_KEYDOWN, VK_SHIFT, 1, -1});
    a.down.push_back({WM_KEYDOWN, vk, 1, ch});
    a.up.push_back({WM_KEYUP, vk, KeyUpFlags, -1});
    if (shift) a.up.push_back({WM_KEYUP, VK_SHIFT, KeyUpFlags, -1});
    return true;
}

bool Rest(Reader& r, Args& a) {
    a.text = r.RestOfLine();
    return true;
}

// A file's Windows path: the rest of the line, which must name something.
bool FilePath(Reader& r, Args& a) {
    a.text = r.RestOfLine();
    bool blank = std::all_of(a.text.begin(), a.text.end(), IsSpace);
    return !blank || r.Fail(r.cmd + " needs a file's path");
}

bool ByteValue(Reader& r, Args& a) {
    std::string_view w;
    if (!r.words.Next(w)) return r.Fail("char needs a byte value");
    std::string v(w);
    char* endp = nullptr;
    unsigned long b = std::strtoul(v.c_str(), &endp, 0);
    if (endp == nullptr || *endp != 0 || v[0] == '-' || v[0] == '+' || b > 255)
        return r.Fail("char needs a byte value 0..255");
    if (!r.NoMore("char takes one byte value")) return false;
    a.number = b;
    return true;
}

// A screenshot's name becomes a file in the runner's folder of shots: a
// folder, a drive or a control byte in it could put the file elsewhere.
constexpr std::size_t MaxShotName = 255 - 4;

bool PlainName(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (char ch : name) {
        unsigned char c = static_cast<unsigned char>(ch);
        if (c < 32 || c == 127 || ch == '/' || ch == '\\' || ch == ':') return false;
    }
    return true;
}

bool OneName(Reader& r, Args& a) {
    if (!r.words.Next(a.text)) return r.Fail("shot needs a name");
    if (!r.NoMore("shot takes one name")) return false;
    if (!PlainName(a.text))
        return r.Fail("shot takes a plain name, without a folder, a drive or '..' (not " + Quoted(a.text) + ")");
    // With ".png" it must still be a name the folder can hold.
    if (a.text.size() > MaxShotName)
        return r.Fail("shot takes a name of at most " + std::to_string(MaxShotName) + " bytes (not " +
                      std::to_string(a.text.size()) + ")");
    return true;
}

bool AnswerName(Reader& r, Args& a) {
    std::string_view w;
    if (!r.words.Next(w)) return r.Fail("answer needs ok, yes, no or a number");
    unsigned long n = 0;
    int answer = w == "ok" ? IDOK : w == "yes" ? IDYES : w == "no" ? IDNO : Number(w, 1000, n) ? static_cast<int>(n) : 0;
    if (answer <= 0) return r.Fail("answer needs ok, yes, no or a number");
    if (!r.NoMore("answer takes one answer")) return false;
    a.number = static_cast<unsigned long>(answer);
    return true;
}

bool AwaitWhat(Reader& r, Args& a) {
    std::string_view what;
    if (!r.words.Next(what) || (what != "page" && what != "box" && what != "slide"))
        return r.Fail("await needs 'page NAME' or 'box TITLE'");
    a.page = what == "page";
    if (what == "slide") {
        a.slide = true;
        std::string_view n;
        if (!r.words.Next(n) || !Number(n, 255, a.number) || a.number == 0)
            return r.Fail("await slide needs the picture's number, 1 to 255");
        return r.NoMore("await slide takes one number");
    }
    if (!a.page) {
        a.text = r.RestOfLine();
        return !a.text.empty() || r.Fail("await box needs the box's title");
    }
    if (!r.words.Next(a.text)) return r.Fail("await page needs a page name");
    if (!r.NoMore("await page takes one page name")) return false;
    bool known = false;
    std::string names;
    for (const std::string& p : r.pages) {
        known = known || a.text == p;
        names += names.empty() ? p : ", " + p;
    }
    if (!known) return r.Fail("await page: no page named " + Quoted(a.text) + " (the pages: " + names + ")");
    return true;
}

// ---- actions ----

void Wait(Reader& r, const Args& a) { r.delay += a.number; }

void Move(Reader& r, const Args& a) { r.Post({{WM_MOUSEMOVE, r.held, a.at, -1}}); }

void Down(Reader& r, const Args& a) {
    WPARAM before = r.held;
    r.held |= MK_LBUTTON;
    r.Post({{WM_MOUSEMOVE, before, a.at, -1}, {WM_LBUTTONDOWN, r.held, a.at, -1}});
}

void Up(Reader& r, const Args& a) {
    r.held &= ~MK_LBUTTON;
    r.Post({{WM_MOUSEMOVE, r.held | MK_LBUTTON, a.at, -1}, {WM_LBUTTONUP, r.held, a.at, -1}});
}

void Click(Reader& r, const Args& a) {
    WPARAM h = r.held;
    r.PressThenRelease({{WM_MOUSEMOVE, h, a.at, -1}, {WM_LBUTTONDOWN, h | MK_LBUTTON, a.at, -1}},
                       {{WM_LBUTTONUP, h & ~MK_LBUTTON, a.at, -1}});
    r.held &= ~MK_LBUTTON;
}

void RightClick(Reader& r, const Args& a) {
    WPARAM h = r.held;
    r.PressThenRelease({{WM_MOUSEMOVE, h, a.at, -1}, {WM_RBUTTONDOWN, h | MK_RBUTTON, a.at, -1}},
                       {{WM_RBUTTONUP, h, a.at, -1}});
}

void Key(Reader& r, const Args& a) { r.PressThenRelease(a.down, a.up); }
void KeyDownOnly(Reader& r, const Args& a) { r.Post(a.down); }
void KeyUpOnly(Reader& r, const Args& a) { r.Post(a.up); }

void Type(Reader& r, const Args& a) {
    if (!a.text.empty()) r.Item(Step::Type).text.assign(a.text.data(), a.text.size());
}

void Char(Reader& r, const Args& a) {
    r.PressThenRelease({{WM_KEYDOWN, VkPacket, 1, static_cast<int>(a.number)}}, {{WM_KEYUP, VkPacket, KeyUpFlags, -1}});
}

void AltF4(Reader& r, const Args&) { r.Post({{WM_SYSKEYDOWN, VK_F4, static_cast<LPARAM>(0x20000001), -1}}); }
// What the window system posts for the window's minimise and restore
// buttons; default processing minimises or restores, and sends the rest.
void MinimiseWindow(Reader& r, const Args&) { r.Post({{WM_SYSCOMMAND, SC_MINIMIZE, 0, -1}}); }
void RestoreWindow(Reader& r, const Args&) { r.Post({{WM_SYSCOMMAND, SC_RESTORE, 0, -1}}); }
void Close(Reader& r, const Args&) { r.Post({{WM_CLOSE, 0, 0, -1}}); }

void Shot(Reader& r, const Args& a) { r.Item(Step::Shot).text.assign(a.text.data(), a.text.size()); }

// Boxes come in order; their answers need no timing.
void Answer(Reader& r, const Args& a) { r.answers.push_back(static_cast<int>(a.number)); }

void Await(Reader& r, const Args& a) {
    if (a.slide) {
        r.Item(Step::AwaitSlide).text = std::to_string(a.number);
        return;
    }
    r.Item(a.page ? Step::AwaitPage : Step::AwaitBox).text.assign(a.text.data(), a.text.size());
}

void Hold(Reader& r, const Args& a) { r.Item(Step::Hold).text.assign(a.text.data(), a.text.size()); }
void Release(Reader& r, const Args& a) { r.Item(Step::Release).text.assign(a.text.data(), a.text.size()); }

struct Command {
    const char* name;
    bool (*read)(Reader&, Args&);
    void (*act)(Reader&, const Args&);
};

const Command Commands[] = {
    {"wait", Milliseconds, Wait},
    {"move", Point, Move},
    {"click", Point, Click},
    {"down", Point, Down},
    {"up", Point, Up},
    {"rclick", Point, RightClick},
    {"key", KeyName, Key},
    {"keydown", KeyName, KeyDownOnly},
    {"keyup", KeyName, KeyUpOnly},
    {"type", Rest, Type},
    {"char", ByteValue, Char},
    {"altf4", NoArgs, AltF4},
    {"minimise", NoArgs, MinimiseWindow},
    {"minimize", NoArgs, MinimiseWindow},
    {"restore", NoArgs, RestoreWindow},
    {"close", NoArgs, Close},
    {"shot", OneName, Shot},
    {"answer", AnswerName, Answer},
    {"await", AwaitWhat, Await},
    {"hold", FilePath, Hold},
    {"release", FilePath, Release},
};

}  // namespace

bool ReadScript(const std::string& text, const std::vector<std::string>& pages, WPARAM& held,
                std::deque<ScriptItem>& items, std::deque<int>& answers, std::string& error) {
    Reader r{pages, held, items, answers, error};
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string_view line(text.data() + pos, end - pos);
        pos = end + 1;
        ++r.lineNo;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        r.words = Words{line};
        std::string_view w;
        if (!r.words.Next(w) || w[0] == '#') continue;
        r.cmd.assign(w.data(), w.size());
        const Command* c = std::find_if(std::begin(Commands), std::end(Commands),
                                        [&](const Command& k) { return r.cmd == k.name; });
        if (c == std::end(Commands)) return r.Fail("unknown command " + Quoted(r.cmd));
        Args a;
        if (!c->read(r, a)) return false;
        c->act(r, a);
    }
    return true;
}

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

}  // namespace sim
