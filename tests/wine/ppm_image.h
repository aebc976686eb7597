// Screenshots as binary PPM (what ImageMagick's import writes for us), for
// the window checkers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

struct Image {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;
};

inline bool ReadPpm(const std::string& path, Image& img) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::string magic;
    int maxval = 0;
    in >> magic >> img.width >> img.height >> maxval;
    if (magic != "P6" || img.width <= 0 || img.height <= 0 || img.width > 20000 || img.height > 20000 ||
        maxval != 255)
        return false;
    in.get();
    img.rgb.resize(static_cast<std::size_t>(img.width) * img.height * 3);
    in.read(reinterpret_cast<char*>(img.rgb.data()), static_cast<std::streamsize>(img.rgb.size()));
    return static_cast<std::size_t>(in.gcount()) == img.rgb.size();
}

// A screenshot pixel cut back to RGB565: the bits both sides share, however
// each widened them.
inline std::uint16_t As565(const Image& img, int x, int y) {
    const unsigned char* p = &img.rgb[(static_cast<std::size_t>(y) * img.width + x) * 3];
    return static_cast<std::uint16_t>(((p[0] >> 3) << 11) | ((p[1] >> 2) << 5) | (p[2] >> 3));
}
