// Checks what the window probe left behind on a real window system.
//
//   probe_check pixels SHOT.ppm X Y [SCALE]
//       the screenshot (binary PPM) shows the probe's frame with its top-left
//       corner at screen (X, Y), each frame pixel SCALE x SCALE screen
//       pixels; colours are compared as RGB565 after dropping the low bits
//       that widening to 24 bits filled in
//   probe_check placed SHOT.ppm X Y W H
//       the screenshot shows the probe's frame scaled into the rectangle of
//       W x H pixels at (X, Y) through a smoothing filter, black around it:
//       uniform parts exactly in their colours, edges within the colours
//       beside them, the lone corner pixels seen
//   probe_check input PROBE.log CLICKX CLICKY [CLIENTX CLIENTY]
//       the log shows the click (at CLIENTX, CLIENTY of the client area
//       when the frame is scaled, CLICKX, CLICKY in the frame) and the keys A, Left and Enter as the
//       messages Windows sends, with the input state recorded after each,
//       the close request ignored, the restore after a minimise seen, the
//       Yes/No box answered Yes and then No, and the engine stopped
//
// Exit code 0 when everything holds; otherwise 1 and a line for each fault.
#include "ppm_image.h"
#include "probe_pattern.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

int Faults = 0;

void Fault(const std::string& what) {
    std::fprintf(stderr, "probe_check: %s\n", what.c_str());
    ++Faults;
}

// ---- pixels ----

int CheckPixels(int argc, char** argv) {
    if (argc < 5) return 2;
    Image img;
    if (!ReadPpm(argv[2], img)) {
        Fault(std::string("cannot read the screenshot ") + argv[2] + " as a binary PPM");
        return 1;
    }
    int ox = std::atoi(argv[3]), oy = std::atoi(argv[4]);
    int scale = argc > 5 ? std::atoi(argv[5]) : 1;
    if (scale < 1) scale = 1;
    if (ox < 0 || oy < 0 || ox + 800 * scale > img.width || oy + 600 * scale > img.height) {
        Fault("the frame at " + std::to_string(ox) + "," + std::to_string(oy) + " scaled " +
              std::to_string(scale) + " does not fit a screenshot of " + std::to_string(img.width) + "x" +
              std::to_string(img.height));
        return 1;
    }
    long wrong = 0;
    for (int y = 0; y < 600; ++y) {
        for (int x = 0; x < 800; ++x) {
            std::uint16_t want = probe::ExpectedAt(x, y);
            for (int sy = 0; sy < scale; ++sy) {
                for (int sx = 0; sx < scale; ++sx) {
                    std::uint16_t got = As565(img, ox + x * scale + sx, oy + y * scale + sy);
                    if (got == want) continue;
                    if (++wrong <= 10) {
                        char buf[160];
                        std::snprintf(buf, sizeof buf, "frame pixel (%d,%d) shows 0x%04X on the screen, drawn 0x%04X",
                                      x, y, got, want);
                        Fault(buf);
                    }
                }
            }
        }
    }
    if (wrong > 10) Fault(std::to_string(wrong) + " screen pixels differ in all");
    if (wrong == 0) std::printf("probe_check: all 480000 frame pixels on the screen as drawn\n");
    return Faults == 0 ? 0 : 1;
}

// The frame scaled into the rectangle of W x H screen pixels at (X, Y) by
// a smoothing filter, black around it: where a frame pixel and its eight
// neighbours are one colour the screen shows that colour at the pixel's
// centre exactly; elsewhere (edges, the stripe, the corner pixels) it lies
// within their colours. The corner pixels must be seen at all: a frame cut
// at its edges shows none of them.
constexpr int Slack = 16;  // 8-bit steps: RGB565 rounding on either side

int Rgb(std::uint16_t c, int channel) {
    int v = channel == 0 ? (c >> 11) << 3 : channel == 1 ? ((c >> 5) & 63) << 2 : (c & 31) << 3;
    return channel == 1 ? v | (v >> 6) : v | (v >> 5);
}

int CheckPlaced(int argc, char** argv) {
    if (argc != 7) return 2;
    Image img;
    if (!ReadPpm(argv[2], img)) {
        Fault(std::string("cannot read the screenshot ") + argv[2] + " as a binary PPM");
        return 1;
    }
    const int ox = std::atoi(argv[3]), oy = std::atoi(argv[4]), w = std::atoi(argv[5]), h = std::atoi(argv[6]);
    if (ox < 0 || oy < 0 || w < 800 || h < 600 || ox + w > img.width || oy + h > img.height) {
        Fault("the frame's rectangle " + std::to_string(w) + "x" + std::to_string(h) + " at " + std::to_string(ox) +
              "," + std::to_string(oy) + " does not fit a screenshot of " + std::to_string(img.width) + "x" +
              std::to_string(img.height));
        return 1;
    }
    long wrong = 0, margin = 0;
    auto report = [&](const char* what, int x, int y, int sx, int sy) {
        if (++wrong > 10) return;
        const unsigned char* p = &img.rgb[(static_cast<std::size_t>(sy) * img.width + sx) * 3];
        char buf[200];
        std::snprintf(buf, sizeof buf, "frame pixel (%d,%d) at screen (%d,%d) shows #%02X%02X%02X: %s", x, y, sx, sy,
                      p[0], p[1], p[2], what);
        Fault(buf);
    };
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x) {
            const int sx = ox + (2 * x + 1) * w / 1600, sy = oy + (2 * y + 1) * h / 1200;
            const std::uint16_t want = probe::ExpectedAt(x, y);
            int lo[3] = {255, 255, 255}, hi[3] = {0, 0, 0};
            bool uniform = true;
            for (int j = std::max(0, y - 1); j <= std::min(599, y + 1); ++j)
                for (int i = std::max(0, x - 1); i <= std::min(799, x + 1); ++i) {
                    std::uint16_t c = probe::ExpectedAt(i, j);
                    uniform = uniform && c == want;
                    for (int k = 0; k < 3; ++k) lo[k] = std::min(lo[k], Rgb(c, k)), hi[k] = std::max(hi[k], Rgb(c, k));
                }
            if (uniform) {
                if (As565(img, sx, sy) != want) report("not the colour drawn", x, y, sx, sy);
                continue;
            }
            const unsigned char* p = &img.rgb[(static_cast<std::size_t>(sy) * img.width + sx) * 3];
            bool in = true;
            for (int k = 0; k < 3; ++k) in = in && p[k] >= lo[k] - Slack && p[k] <= hi[k] + Slack;
            // A lone pixel must pull its block towards its own colour.
            bool seen = true;
            for (const probe::Pixel& c : probe::Corners)
                if (c.x == x && c.y == y) {
                    int far = 0, got = 0;
                    for (int k = 0; k < 3; ++k) {
                        far += std::abs(Rgb(c.color, k) - Rgb(probe::Background, k));
                        got += std::abs(p[k] - Rgb(probe::Background, k));
                    }
                    seen = 2 * got >= far;
                }
            if (!in) report("outside the colours drawn around it", x, y, sx, sy);
            else if (!seen) report("the lone pixel drawn there is not seen", x, y, sx, sy);
        }
    for (int sy = 0; sy < img.height; ++sy)
        for (int sx = 0; sx < img.width; ++sx) {
            if (sx >= ox && sx < ox + w && sy >= oy && sy < oy + h) continue;
            const unsigned char* p = &img.rgb[(static_cast<std::size_t>(sy) * img.width + sx) * 3];
            if ((p[0] | p[1] | p[2]) != 0 && ++margin <= 3)
                Fault("the margin at screen (" + std::to_string(sx) + "," + std::to_string(sy) + ") is not black");
        }
    if (wrong > 10) Fault(std::to_string(wrong) + " frame pixels wrong in all");
    if (margin > 3) Fault(std::to_string(margin) + " margin pixels not black in all");
    if (Faults == 0)
        std::printf("probe_check: the frame scaled into %dx%d at %d,%d as drawn, the margins black\n", w, h, ox, oy);
    return Faults == 0 ? 0 : 1;
}

// ---- the input log ----

struct Line {
    std::string text;
    std::string head;                          // first word: message name or event
    std::map<std::string, std::string> field;  // name=value words
};

std::vector<Line> LogLines;

bool ReadLog(const std::string& path) {
    std::ifstream in(path);
    if (!in) return false;
    std::string s;
    while (std::getline(in, s)) {
        Line l;
        l.text = s;
        std::istringstream words(s);
        std::string w;
        words >> l.head;
        while (words >> w) {
            std::size_t eq = w.find('=');
            if (eq != std::string::npos) l.field[w.substr(0, eq)] = w.substr(eq + 1);
        }
        LogLines.push_back(l);
    }
    return true;
}

unsigned long Num(const Line& l, const std::string& name) {
    auto it = l.field.find(name);
    if (it == l.field.end()) return 0xFFFFFFFFul;
    return std::strtoul(it->second.c_str(), nullptr, 0);
}

std::string Get(const Line& l, const std::string& name) {
    auto it = l.field.find(name);
    return it == l.field.end() ? "" : it->second;
}

bool HasKey(const Line& l, unsigned vk) {
    std::string keys = Get(l, "Keys");
    std::istringstream s(keys);
    std::string k;
    while (std::getline(s, k, ','))
        if (k != "-" && std::strtoul(k.c_str(), nullptr, 16) == vk) return true;
    return false;
}

bool IsMsg(const Line& l, const char* name, long wParam = -1) {
    return l.head == name && (wParam < 0 || Num(l, "wParam") == static_cast<unsigned long>(wParam));
}

// The first line at or after from that matches; -1 and a fault if none.
int Expect(int from, const std::string& what, const std::function<bool(const Line&)>& match) {
    for (int i = from < 0 ? 0 : from; i < static_cast<int>(LogLines.size()); ++i)
        if (match(LogLines[i])) return i;
    Fault("missing from the log (after line " + std::to_string(from + 1) + "): " + what);
    return -1;
}

void Require(int at, const std::string& what, const std::function<bool(const Line&)>& holds) {
    if (at < 0) return;
    if (!holds(LogLines[at])) Fault(what + "; line " + std::to_string(at + 1) + ": " + LogLines[at].text);
}

// A character key: WM_KEYDOWN, then WM_CHAR with its byte, then WM_KEYUP.
int CheckCharKey(int from, unsigned vk, unsigned ch, const char* name) {
    std::string n = name;
    int down = Expect(from, "WM_KEYDOWN of " + n, [&](const Line& l) { return IsMsg(l, "WM_KEYDOWN", vk); });
    Require(down, n + " down: LastKeyCode, KeyTable entry and key-event flag set", [&](const Line& l) {
        return Num(l, "LastKeyCode") == vk && HasKey(l, vk) && Get(l, "KeyFlag") == "1";
    });
    int chr = Expect(down, "WM_CHAR of " + n, [&](const Line& l) { return l.head == "WM_CHAR"; });
    Require(chr, n + ": the WM_CHAR carries its byte and sets LastCharCode, clearing the flag",
            [&](const Line& l) {
                return Num(l, "wParam") == ch && Num(l, "LastCharCode") == ch && Get(l, "KeyFlag") == "0" &&
                       HasKey(l, vk);
            });
    int up = Expect(chr, "WM_KEYUP of " + n, [&](const Line& l) { return IsMsg(l, "WM_KEYUP", vk); });
    Require(up, n + " up: the KeyTable entry is clear again", [&](const Line& l) { return !HasKey(l, vk); });
    for (int i = down + 1; down >= 0 && up > 0 && i < up; ++i)
        if (LogLines[i].head == "WM_CHAR" && i != chr) Fault(n + ": more than one WM_CHAR for one press");
    return up;
}

int CheckInput(int argc, char** argv) {
    if (argc < 5) return 2;
    if (!ReadLog(argv[2])) {
        Fault(std::string("cannot read the probe's log ") + argv[2]);
        return 1;
    }
    unsigned long cx = std::strtoul(argv[3], nullptr, 10), cy = std::strtoul(argv[4], nullptr, 10);
    // Where the click is in the window's client area, which the messages
    // carry: the frame point itself unless the frame is scaled.
    unsigned long wx = argc > 6 ? std::strtoul(argv[5], nullptr, 10) : cx;
    unsigned long wy = argc > 6 ? std::strtoul(argv[6], nullptr, 10) : cy;

    int ready = Expect(0, "the ready line", [](const Line& l) { return l.head == "ready"; });
    int timer = Expect(0, "the timer count", [](const Line& l) { return l.head == "timer"; });
    // 10 ms ticks, at most one per period and not starved: a loose check.
    Require(timer, "the 10 ms timer gives between 10 and 110 ticks a second",
            [](const Line& l) { return Num(l, "ticks") >= 10 && Num(l, "ticks") <= 110; });

    // The click.
    unsigned long at = wx | (wy << 16);
    int move = Expect(ready, "WM_MOUSEMOVE to the click point", [&](const Line& l) {
        return IsMsg(l, "WM_MOUSEMOVE") && Num(l, "lParam") == at;
    });
    Require(move, "the move sets MouseX and MouseY",
            [&](const Line& l) { return Num(l, "MouseX") == cx && Num(l, "MouseY") == cy; });
    int down = Expect(move, "WM_LBUTTONDOWN", [](const Line& l) { return IsMsg(l, "WM_LBUTTONDOWN"); });
    Require(down, "WM_LBUTTONDOWN at the click point with MK_LBUTTON sets LeftButtonDown", [&](const Line& l) {
        return Num(l, "lParam") == at && (Num(l, "wParam") & 1) == 1 &&
               Get(l, "Left") == "1" && Num(l, "MouseX") == cx && Num(l, "MouseY") == cy;
    });
    int up = Expect(down, "WM_LBUTTONUP", [](const Line& l) { return IsMsg(l, "WM_LBUTTONUP"); });
    Require(up, "WM_LBUTTONUP at the click point clears LeftButtonDown", [&](const Line& l) {
        return Num(l, "lParam") == at && Get(l, "Left") == "0";
    });

    // The keys A, Left and Enter.
    int a = CheckCharKey(up, 0x41, 0x61, "A");
    int left = Expect(a, "WM_KEYDOWN of Left", [](const Line& l) { return IsMsg(l, "WM_KEYDOWN", 0x25); });
    Require(left, "Left down: LastKeyCode 0x25, its KeyTable entry and the key-event flag set", [](const Line& l) {
        return Num(l, "LastKeyCode") == 0x25 && HasKey(l, 0x25) && Get(l, "KeyFlag") == "1";
    });
    int leftUp = Expect(left, "WM_KEYUP of Left", [](const Line& l) { return IsMsg(l, "WM_KEYUP", 0x25); });
    for (int i = left + 1; left >= 0 && i < leftUp; ++i)
        if (LogLines[i].head == "WM_CHAR") Fault("Left made a WM_CHAR: " + LogLines[i].text);
    int enter = CheckCharKey(leftUp, 0x0D, 0x0D, "Enter");

    // Alt+F4 is a close request that must not end the window.
    int altF4 = Expect(enter, "WM_SYSKEYDOWN of F4 (Alt+F4)", [](const Line& l) {
        return IsMsg(l, "WM_SYSKEYDOWN", 0x73);
    });
    Require(altF4, "WM_SYSKEYDOWN sets the key-event flag only",
            [](const Line& l) { return Get(l, "KeyFlag") == "1" && !HasKey(l, 0x73); });
    int after = CheckCharKey(altF4, 0x42, 0x62, "B after Alt+F4");
    Require(after, "the window is still alive after the close request",
            [](const Line& l) { return Get(l, "WindowAlive") == "1"; });

    // Minimise through the engine; a restore as the system makes it.
    int mini = Expect(after, "the minimised line", [](const Line& l) { return l.head == "minimised"; });
    Require(mini, "minimised: AppActive false", [](const Line& l) { return Get(l, "AppActive") == "0"; });
    int seen = Expect(mini, "the restore seen", [](const Line& l) {
        return l.head == "restore" || l.head == "restored";
    });
    Require(seen, "the restore after a minimise is seen by the window procedure",
            [](const Line& l) { return l.text.rfind("restore seen", 0) == 0; });
    int restored = Expect(seen, "the restored line", [](const Line& l) { return l.head == "restored"; });
    Require(restored, "restored: AppActive true", [](const Line& l) { return Get(l, "AppActive") == "1"; });
    int window = -1;
    for (int i = restored - 1; i > mini && restored > 0; --i)
        if (LogLines[i].head == "window") {
            window = i;
            break;
        }
    if (window > 0) {
        // The whole screen: 800 x 600 once the mode is switched, the whole
        // monitor where the frame is scaled onto it.
        Require(window, "the restored window covers the screen from the origin and has the focus",
                [](const Line& l) {
                    return Get(l, "client") == Get(l, "screen") && !Get(l, "client").empty() &&
                           l.text.find(" at 0,0 ") != std::string::npos &&
                           l.text.find("focus=1") != std::string::npos;
                });
    }
    int keyAfterRestore = CheckCharKey(restored, 0x43, 0x63, "C after the restore");

    // The Yes/No box: answered Yes, then No.
    int yes = Expect(keyAfterRestore, "the first box answer", [](const Line& l) { return l.head == "box"; });
    Require(yes, "the first box is answered IDYES (6)", [](const Line& l) { return Num(l, "answer") == 6; });
    int no = Expect(yes + 1, "the second box answer", [](const Line& l) { return l.head == "box"; });
    Require(no, "the second box is answered IDNO (7)", [](const Line& l) { return Num(l, "answer") == 7; });

    int stopped = Expect(no, "the stopped line", [](const Line& l) { return l.head == "stopped"; });
    Require(stopped, "after the engine stopped the window is gone",
            [](const Line& l) { return Get(l, "WindowAlive") == "0"; });

    if (Faults == 0) std::printf("probe_check: click, keys, close request, restore and boxes as expected\n");
    return Faults == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    std::string mode = argc > 1 ? argv[1] : "";
    int rc = 2;
    if (mode == "pixels") rc = CheckPixels(argc, argv);
    if (mode == "placed") rc = CheckPlaced(argc, argv);
    if (mode == "input") rc = CheckInput(argc, argv);
    if (rc == 2)
        std::fprintf(stderr,
                     "usage: probe_check pixels SHOT.ppm X Y [SCALE]\n"
                     "       probe_check placed SHOT.ppm X Y W H\n"
                     "       probe_check input PROBE.log CLICKX CLICKY [CLIENTX CLIENTY]\n");
    return rc;
}
