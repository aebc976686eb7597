// Compares what a real window system shows with what the simulator
// presented, and finds the buttons of Windows' own message boxes.
//
//   frame_compare diff SHOT.ppm SIM.ppm [--region X1,Y1,X2,Y2]
//                 [--allow X1,Y1,X2,Y2,REASON]... [--caret X1,Y1,X2,Y2]
//                 [--out DIFF.ppm] [--quiet]
//       The frame (the 800 x 600 pixels at the top-left of both images, or
//       the inclusive rectangle of --region) compared pixel for pixel as
//       RGB565: each channel keeps only its top 5, 6 and 5 bits, so that the
//       way either side widened the frame to 24 bits does not matter.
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
//       shadow along its bottom and right side. Prints "X Y"; exit 1 when none.
//
// Exit code 2 for unreadable images or bad arguments.
#include "ppm_image.h"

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

int Diff(int argc, char** argv) {
    if (argc < 4) return 2;
    Image shot, sim;
    if (!ReadPpm(argv[2], shot) || !ReadPpm(argv[3], sim)) {
        std::fprintf(stderr, "frame_compare: cannot read %s or %s as a binary PPM\n", argv[2], argv[3]);
        return 2;
    }
    Rect region{0, 0, 799, 599};
    std::vector<std::pair<Rect, std::string>> allowed;
    std::vector<Rect> carets;
    std::string out;
    bool quiet = false;
    for (int i = 4; i < argc; ++i) {
        std::string a = argv[i];
        bool more = i + 1 < argc;
        if (a == "--region" && more) {
            if (!ParseRect(argv[++i], region, nullptr)) return 2;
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
    if (region.x2 >= shot.width || region.y2 >= shot.height || region.x2 >= sim.width ||
        region.y2 >= sim.height) {
        std::fprintf(stderr, "frame_compare: the region does not fit the images (%dx%d and %dx%d)\n", shot.width,
                     shot.height, sim.width, sim.height);
        return 2;
    }

    Bounds all, unexplained;
    std::vector<Bounds> byAllow(allowed.size()), byCaret(carets.size());
    std::vector<std::vector<std::pair<int, int>>> caretPixels(carets.size());
    std::vector<std::pair<int, int>> other;
    for (int y = region.y1; y <= region.y2; ++y)
        for (int x = region.x1; x <= region.x2; ++x) {
            if (As565(shot, x, y) == As565(sim, x, y)) continue;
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
        if (b.x1 == b.x2 && b.y2 - b.y1 < 15) {
            notes.push_back(std::to_string(b.count) + " the caret's blink at " + b.Where());
        } else {
            for (auto [x, y] : caretPixels[k]) other.emplace_back(x, y);
        }
    }
    for (std::size_t k = 0; k < allowed.size(); ++k)
        if (byAllow[k].count > 0) notes.push_back(std::to_string(byAllow[k].count) + " " + allowed[k].second + " at " +
                                                  byAllow[k].Where());
    for (auto [x, y] : other) unexplained.Add(x, y);

    if (!out.empty()) {
        Image d = shot;
        for (int y = region.y1; y <= region.y2; ++y)
            for (int x = region.x1; x <= region.x2; ++x)
                if (As565(shot, x, y) != As565(sim, x, y)) {
                    unsigned char* p = &d.rgb[(static_cast<std::size_t>(y) * d.width + x) * 3];
                    p[0] = 255, p[1] = 255, p[2] = 0;
                }
        for (auto [x, y] : other) {
            unsigned char* p = &d.rgb[(static_cast<std::size_t>(y) * d.width + x) * 3];
            p[0] = 255, p[1] = 0, p[2] = 255;
        }
        if (!WritePpm(out, d)) std::fprintf(stderr, "frame_compare: cannot write %s\n", out.c_str());
    }
    if (!quiet) {
        std::string line = std::to_string(all.count) + " pixels differ";
        if (all.count > 0) line += " in " + all.Where();
        for (const std::string& n : notes) line += "; " + n;
        if (unexplained.count > 0)
            line += "; " + std::to_string(unexplained.count) + " unexplained in " + unexplained.Where();
        std::printf("%s\n", line.c_str());
    }
    return unexplained.count == 0 ? 0 : 1;
}

bool Dark(const Image& img, int x, int y) {
    const unsigned char* p = At(img, x, y);
    return p[0] < 150 && p[1] < 150 && p[2] < 150;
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
        while (top > w.y1 && Dark(shot, right, top - 1)) --top;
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
