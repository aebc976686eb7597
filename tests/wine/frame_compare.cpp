// Compares what a real window system shows with what the simulator
// presented, and finds the buttons of Windows' own message boxes.
//
//   frame_compare diff SHOT.ppm SIM.ppm [--at X,Y,W,H] [--region X1,Y1,X2,Y2]
//                 [--allow X1,Y1,X2,Y2,REASON]... [--caret X1,Y1,X2,Y2]
//                 [--out DIFF.ppm] [--quiet]
//       The frame (the 800 x 600 pixels at the top-left of both images, or
//       the inclusive rectangle of --region) compared pixel for pixel as
//       RGB565: each channel keeps only its top 5, 6 and 5 bits, so that the
//       way either side widened the frame to 24 bits does not matter.
//       With --at the screenshot shows the frame scaled into the rectangle
//       of W x H pixels at (X, Y), and black everywhere else (checked
//       unless --region is given). At a whole scale s (W = 800 s, H = 600 s)
//       each frame pixel must be a uniform s x s block of its colour; at any
//       other scale each screen pixel must lie within the colours of the
//       frame pixels around the point it samples and near their mix (a
//       smoothing filter). Regions, allowances and carets stay in frame
//       coordinates.
//       Differences inside an --allow rectangle are explained by REASON
//       (underscores read as spaces)
//       (the countdown's second, ...). Differences inside a --caret
//       rectangle are explained as the caret's blink when all of them lie
//       in one column no taller than the caret line (15 pixels). Prints one
//       line: how many pixels differ, how many of them are explained and
//       where the others lie; --out writes the shot with every differing
//       pixel in magenta (explained ones in yellow).
//       Exit code 0 when every difference is explained, 1 otherwise.
//   frame_compare button SHOT.ppm X1 Y1 X2 Y2
//       The centre of the lowest push button inside the window rectangle
//       (X1, Y1)-(X2, Y2) of the screenshot: the button is found by the
//       shadow along its bottom and right side, or by the dark outline of
//       a themed button (common controls 6) with its rounded corners. Prints "X Y"; exit 1 when none.
//
// Exit code 2 for unreadable images or bad arguments.
#include "ppm_image.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

bool WritePpm(const std::string& path, const Image& img) {
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << img.width << " " << img.height << "\n255\n";
    out.write(reinterpret_cast<const char*>(img.rgb.data()), static_cast<std::streamsize>(img.rgb.size()));
    return static_cast<bool>(out);
}

const unsigned char* At(const Image& img, int x, int y) {
    return &img.rgb[(static_cast<std::size_t>(y) * img.width + x) * 3];
}

struct Rect {
    int x1 = 0, y1 = 0, x2 = -1, y2 = -1;
    bool Contains(int x, int y) const { return x >= x1 && x <= x2 && y >= y1 && y <= y2; }
};

// "X1,Y1,X2,Y2" and, when wanted, ",REST" after it.
bool ParseRect(const std::string& s, Rect& r, std::string* rest) {
    int n = 0;
    int consumed = 0;
    n = std::sscanf(s.c_str(), "%d,%d,%d,%d%n", &r.x1, &r.y1, &r.x2, &r.y2, &consumed);
    if (n != 4 || r.x2 < r.x1 || r.y2 < r.y1) return false;
    std::string tail = s.substr(static_cast<std::size_t>(consumed));
    if (rest != nullptr) {
        if (!tail.empty() && tail[0] == ',') tail.erase(0, 1);
        *rest = tail.empty() ? "explained" : tail;
        for (char& c : *rest)
            if (c == '_') c = ' ';  // REASON_IN_WORDS, for shells that split on spaces
        return true;
    }
    return tail.empty();
}

struct Bounds {
    long count = 0;
    int x1 = 1 << 30, y1 = 1 << 30, x2 = -1, y2 = -1;
    void Add(int x, int y) {
        ++count;
        if (x < x1) x1 = x;
        if (y < y1) y1 = y;
        if (x > x2) x2 = x;
        if (y > y2) y2 = y;
    }
    std::string Where() const {
        return "(" + std::to_string(x1) + "," + std::to_string(y1) + ")-(" + std::to_string(x2) + "," +
               std::to_string(y2) + ")";
    }
};

// Where the frame lies on the screen: at the top-left unscaled, or (--at)
// in a rectangle of W x H screen pixels, scaled.
struct Placement {
    int x = 0, y = 0, w = 800, h = 600;
    int Whole() const {  // the whole scale, or 0 when the scale is not one
        return w % 800 == 0 && h % 600 == 0 && w / 800 == h / 600 ? w / 800 : 0;
    }
};

// The channels of a frame pixel and of a screen pixel, 8 bits each.
int Channel(const Image& img, int x, int y, int c) { return At(img, x, y)[c]; }

// A smoothed screen pixel is taken as showing the frame there when each
// channel lies within the colours of the four frame pixels around the
// point it samples (any filter that interpolates stays inside them).
constexpr int SmoothSlack = 16;  // 8-bit steps: RGB565 rounding on either side

bool SmoothPixelShows(const Image& shot, const Image& sim, const Placement& at, int sx, int sy, int& fx, int& fy) {
    double u = (sx - at.x + 0.5) * 800.0 / at.w - 0.5;
    double v = (sy - at.y + 0.5) * 600.0 / at.h - 0.5;
    fx = std::min(799, std::max(0, static_cast<int>(std::lround(u))));
    fy = std::min(599, std::max(0, static_cast<int>(std::lround(v))));
    int x0 = std::min(799, std::max(0, static_cast<int>(std::floor(u))));
    int y0 = std::min(599, std::max(0, static_cast<int>(std::floor(v))));
    int x1 = std::min(799, x0 + 1), y1 = std::min(599, y0 + 1);
    for (int c = 0; c < 3; ++c) {
        int a = Channel(sim, x0, y0, c), b = Channel(sim, x1, y0, c);
        int d = Channel(sim, x0, y1, c), e = Channel(sim, x1, y1, c);
        int lo = std::min(std::min(a, b), std::min(d, e)), hi = std::max(std::max(a, b), std::max(d, e));
        int got = Channel(shot, sx, sy, c);
        if (got < lo - SmoothSlack || got > hi + SmoothSlack) return false;
    }
    return true;
}

// The range alone lets a thin line go missing (its neighbours' colour is in
// range too), so the screen pixel at a frame pixel's centre must also be
// near that pixel's colour: no further than 5/8 of the way to the farthest
// of its eight neighbours. An area-weighted filter at 1.28 (1024 x 768)
// gives the pixel it centres on at least 0.64 of the weight along a line
// and 0.41 at a lone dot, a bilinear one at 1.8 at least 0.72 and 0.52;
// a missing line is the whole way off.
bool SmoothCentreShows(const Image& shot, const Image& sim, const Placement& at, int fx, int fy, int& sx, int& sy) {
    sx = at.x + static_cast<int>((2 * fx + 1) * static_cast<long>(at.w) / 1600);
    sy = at.y + static_cast<int>((2 * fy + 1) * static_cast<long>(at.h) / 1200);
    for (int c = 0; c < 3; ++c) {
        int want = Channel(sim, fx, fy, c), far = 0;
        for (int j = std::max(0, fy - 1); j <= std::min(599, fy + 1); ++j)
            for (int i = std::max(0, fx - 1); i <= std::min(799, fx + 1); ++i)
                far = std::max(far, std::abs(Channel(sim, i, j, c) - want));
        if (8 * std::abs(Channel(shot, sx, sy, c) - want) > 5 * far + 8 * SmoothSlack) return false;
    }
    return true;
}

int Diff(int argc, char** argv) {
    if (argc < 4) return 2;
    Image shot, sim;
    if (!ReadPpm(argv[2], shot) || !ReadPpm(argv[3], sim)) {
        std::fprintf(stderr, "frame_compare: cannot read %s or %s as a binary PPM\n", argv[2], argv[3]);
        return 2;
    }
    Rect region{0, 0, 799, 599};
    bool wholeFrame = true;
    Placement at;
    std::vector<std::pair<Rect, std::string>> allowed;
    std::vector<Rect> carets;
    std::string out;
    bool quiet = false;
    for (int i = 4; i < argc; ++i) {
        std::string a = argv[i];
        bool more = i + 1 < argc;
        if (a == "--region" && more) {
            if (!ParseRect(argv[++i], region, nullptr)) return 2;
            wholeFrame = false;
        } else if (a == "--at" && more) {
            char tail = 0;
            if (std::sscanf(argv[++i], "%d,%d,%d,%d%c", &at.x, &at.y, &at.w, &at.h, &tail) != 4 || at.x < 0 ||
                at.y < 0 || at.w < 800 || at.h < 600)
                return 2;
        } else if (a == "--allow" && more) {
            Rect r;
            std::string why;
            if (!ParseRect(argv[++i], r, &why)) return 2;
            allowed.emplace_back(r, why);
        } else if (a == "--caret" && more) {
            Rect r;
            if (!ParseRect(argv[++i], r, nullptr)) return 2;
            carets.push_back(r);
        } else if (a == "--out" && more) {
            out = argv[++i];
        } else if (a == "--quiet") {
            quiet = true;
        } else {
            std::fprintf(stderr, "frame_compare: unknown argument %s\n", a.c_str());
            return 2;
        }
    }
    if (region.x2 >= 800 || region.y2 >= 600 || at.x + at.w > shot.width || at.y + at.h > shot.height ||
        sim.width < 800 || sim.height < 600) {
        std::fprintf(stderr,
                     "frame_compare: the frame (%dx%d at %d,%d) or the region does not fit the images (%dx%d and "
                     "%dx%d)\n",
                     at.w, at.h, at.x, at.y, shot.width, shot.height, sim.width, sim.height);
        return 2;
    }
    const int whole = at.Whole();

    // Which frame pixels the screen does not show as the simulator drew
    // them, and the screen pixels that show it.
    std::vector<char> bad(800 * 600, 0);
    std::vector<std::pair<int, int>> badScreen;  // screen pixels, with the frame pixel's index after them
    std::vector<int> badScreenOf;
    auto mark = [&](int fx, int fy, int sx, int sy) {
        bad[fy * 800 + fx] = 1;
        badScreen.emplace_back(sx, sy);
        badScreenOf.push_back(fy * 800 + fx);
    };
    if (whole > 0) {
        // Each frame pixel an exact block of whole x whole screen pixels.
        for (int y = region.y1; y <= region.y2; ++y)
            for (int x = region.x1; x <= region.x2; ++x) {
                int bx = at.x + x * whole, by = at.y + y * whole;
                std::uint16_t want = As565(sim, x, y);
                const unsigned char* first = At(shot, bx, by);
                bool ok = As565(shot, bx, by) == want;
                for (int j = 0; j < whole && ok; ++j)
                    for (int i = 0; i < whole && ok; ++i) {
                        const unsigned char* p = At(shot, bx + i, by + j);
                        ok = p[0] == first[0] && p[1] == first[1] && p[2] == first[2];
                    }
                if (ok) continue;
                for (int j = 0; j < whole; ++j)
                    for (int i = 0; i < whole; ++i) mark(x, y, bx + i, by + j);
            }
    } else {
        for (int sy = at.y; sy < at.y + at.h; ++sy)
            for (int sx = at.x; sx < at.x + at.w; ++sx) {
                int fx = 0, fy = 0;
                bool shows = SmoothPixelShows(shot, sim, at, sx, sy, fx, fy);
                if (!region.Contains(fx, fy) || shows) continue;
                mark(fx, fy, sx, sy);
            }
        for (int y = region.y1; y <= region.y2; ++y)
            for (int x = region.x1; x <= region.x2; ++x) {
                int sx = 0, sy = 0;
                if (!SmoothCentreShows(shot, sim, at, x, y, sx, sy)) mark(x, y, sx, sy);
            }
    }
    // Outside a scaled frame the screen is black, exactly.
    Bounds margin;
    std::vector<std::pair<int, int>> marginPixels;
    if (at.w != 800 || at.h != 600 || at.x != 0 || at.y != 0) {
        for (int sy = 0; sy < shot.height && wholeFrame; ++sy)
            for (int sx = 0; sx < shot.width; ++sx) {
                if (sx >= at.x && sx < at.x + at.w && sy >= at.y && sy < at.y + at.h) continue;
                const unsigned char* p = At(shot, sx, sy);
                if (p[0] == 0 && p[1] == 0 && p[2] == 0) continue;
                margin.Add(sx, sy);
                marginPixels.emplace_back(sx, sy);
            }
    }

    // A smoothed caret line touches the frame columns beside it too.
    const int caretWidth = whole > 0 || (at.w == 800 && at.h == 600) ? 1 : 3;
    Bounds all, unexplained;
    std::vector<Bounds> byAllow(allowed.size()), byCaret(carets.size());
    std::vector<std::vector<std::pair<int, int>>> caretPixels(carets.size());
    std::vector<std::pair<int, int>> other;
    for (int y = region.y1; y <= region.y2; ++y)
        for (int x = region.x1; x <= region.x2; ++x) {
            if (!bad[y * 800 + x]) continue;
            all.Add(x, y);
            bool done = false;
            for (std::size_t k = 0; k < allowed.size() && !done; ++k)
                if (allowed[k].first.Contains(x, y)) byAllow[k].Add(x, y), done = true;
            for (std::size_t k = 0; k < carets.size() && !done; ++k)
                if (carets[k].Contains(x, y)) byCaret[k].Add(x, y), caretPixels[k].emplace_back(x, y), done = true;
            if (!done) other.emplace_back(x, y);
        }
    // A caret rectangle explains its differences only when they are one
    // short column: the caret line drawn in one frame and not the other.
    std::vector<std::string> notes;
    for (std::size_t k = 0; k < carets.size(); ++k) {
        const Bounds& b = byCaret[k];
        if (b.count == 0) continue;
        if (b.x2 - b.x1 < caretWidth && b.y2 - b.y1 < 15 + caretWidth - 1) {
            notes.push_back(std::to_string(b.count) + " the caret's blink at " + b.Where());
        } else {
            for (auto [x, y] : caretPixels[k]) other.emplace_back(x, y);
        }
    }
    for (std::size_t k = 0; k < allowed.size(); ++k)
        if (byAllow[k].count > 0) notes.push_back(std::to_string(byAllow[k].count) + " " + allowed[k].second + " at " +
                                                  byAllow[k].Where());
    std::vector<char> unexplainedAt(800 * 600, 0);
    for (auto [x, y] : other) unexplained.Add(x, y), unexplainedAt[y * 800 + x] = 1;

    if (!out.empty()) {
        Image d = shot;
        auto paint = [&](int x, int y, bool explained) {
            unsigned char* p = &d.rgb[(static_cast<std::size_t>(y) * d.width + x) * 3];
            p[0] = 255, p[1] = explained ? 255 : 0, p[2] = explained ? 0 : 255;
        };
        for (std::size_t k = 0; k < badScreen.size(); ++k)
            paint(badScreen[k].first, badScreen[k].second, !unexplainedAt[badScreenOf[k]]);
        for (auto [x, y] : marginPixels) paint(x, y, false);
        if (!WritePpm(out, d)) std::fprintf(stderr, "frame_compare: cannot write %s\n", out.c_str());
    }
    if (!quiet) {
        std::string line = std::to_string(all.count) + " pixels differ";
        if (all.count > 0) line += " in " + all.Where();
        for (const std::string& n : notes) line += "; " + n;
        if (unexplained.count > 0)
            line += "; " + std::to_string(unexplained.count) + " unexplained in " + unexplained.Where();
        if (margin.count > 0) line += "; " + std::to_string(margin.count) + " margin pixels not black in " + margin.Where();
        std::printf("%s\n", line.c_str());
    }
    return unexplained.count == 0 && margin.count == 0 ? 0 : 1;
}

// Dark by its brightness: a grey shadow, or the blue outline a themed
// default button has.
bool Dark(const Image& img, int x, int y) {
    const unsigned char* p = At(img, x, y);
    return 30 * p[0] + 59 * p[1] + 11 * p[2] < 150 * 100;
}

int Button(int argc, char** argv) {
    if (argc != 7) return 2;
    Image shot;
    if (!ReadPpm(argv[2], shot)) return 2;
    Rect w{std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]), std::atoi(argv[6])};
    if (w.x1 < 0 || w.y1 < 0 || w.x2 >= shot.width || w.y2 >= shot.height || w.x2 < w.x1 || w.y2 < w.y1) return 2;
    // The lowest row with a long dark run is the shadow under a button
    // (letters never make runs this long); the shadow's right end goes up
    // the button's right side to its top.
    constexpr int MinRun = 30;
    for (int y = w.y2; y >= w.y1; --y) {
        int run = 0, bestStart = 0, best = 0;
        for (int x = w.x1; x <= w.x2; ++x) {
            run = Dark(shot, x, y) ? run + 1 : 0;
            if (run > best) best = run, bestStart = x - run + 1;
        }
        if (best < MinRun) continue;
        int left = bestStart, right = bestStart + best - 1, top = y;
        // Its right side: straight up from the run's end (a classic
        // button's shadow), or in a column beside it past a rounded
        // corner (a themed button's outline).
        for (int col = std::max(w.x1, right - 2); col <= std::min(w.x2, right + 2); ++col) {
            int from = y;
            while (from > w.y1 && from > y - 3 && !Dark(shot, col, from - 1)) --from;
            int t = from;
            while (t > w.y1 && Dark(shot, col, t - 1)) --t;
            if (from - t >= 8 && t < top) top = t;
        }
        if (y - top < 8) continue;  // a line, not a button
        std::printf("%d %d\n", (left + right) / 2, (top + y) / 2);
        return 0;
    }
    std::fprintf(stderr, "frame_compare: no push button in (%d,%d)-(%d,%d)\n", w.x1, w.y1, w.x2, w.y2);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    std::string what = argc > 1 ? argv[1] : "";
    int rc = 2;
    if (what == "diff") rc = Diff(argc, argv);
    else if (what == "button") rc = Button(argc, argv);
    if (rc == 2) std::fprintf(stderr, "usage: frame_compare diff SHOT.ppm SIM.ppm [options] | button SHOT.ppm X1 Y1 X2 Y2\n");
    return rc;
}
