// Small pictures for the widget tests, written as .img files (RGB565 rows,
// low byte first) into a media folder of the test's own, which becomes the
// current folder, as the installer's media folder is.
#pragma once

#include "tests/support/sim_world.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

inline void WriteImg(const std::string& path, int width, int height, const std::function<Color16(int, int)>& pixel) {
    std::string b;
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c) {
            Color16 v = pixel(c, r);
            b += static_cast<char>(v & 0xFF);
            b += static_cast<char>(v >> 8);
        }
    WriteWholeFile(path, b);
}

// Every pixel of the test faces tells where it came from: the normal face
// 0x1000 + 128 r + c, the hover face 0x5000 + 128 r + c (never 0 and never
// white).
inline Color16 NormalFacePixel(int c, int r) { return static_cast<Color16>(0x1000 + 128 * r + c); }
inline Color16 HoverFacePixel(int c, int r) { return static_cast<Color16>(0x5000 + 128 * r + c); }
// form.img: 0x2000 + 64 r + c, except a few corner pixels of the title bar
// that are 0 (transparent in the corner pieces), and 0 at column 11 of row
// 3 (drawn black by the stretched middle).
inline Color16 FormPixel(int c, int r) {
    if (r <= 23 && ((r < 3 && (c < 3 || c > 38)) || (r == 3 && c == 11))) return 0;
    return static_cast<Color16>(0x2000 + 64 * r + c);
}
inline Color16 ClosePixel(int c, int r) { return static_cast<Color16>(0x7000 + 16 * r + c); }
// The help icon keeps its corners transparent.
inline Color16 HelpPixel(int c, int r) {
    if ((c < 2 || c > 13) && (r < 2 || r > 13)) return 0xCE79;
    return static_cast<Color16>(0x7800 + 16 * r + c);
}

// A fresh media folder with all widget pictures, made the current folder.
inline std::string MakeWidgetMedia(const std::string& name) {
    std::string dir = FreshFolder(name);
    WriteImg(dir + "/butt.img", 83, 23, NormalFacePixel);
    WriteImg(dir + "/butt1.img", 75, 23, HoverFacePixel);
    WriteImg(dir + "/butt-def.img", 75, 23, [](int c, int r) { return static_cast<Color16>(0x6000 + 128 * r + c); });
    WriteImg(dir + "/mini.img", 16, 16, [](int c, int r) { return static_cast<Color16>(0x3000 + 16 * r + c); });
    WriteImg(dir + "/form.img", 42, 75, FormPixel);
    WriteImg(dir + "/close.img", 16, 16, ClosePixel);
    WriteImg(dir + "/HELP16.img", 16, 16, HelpPixel);
    std::filesystem::current_path(dir);
    return dir;
}
