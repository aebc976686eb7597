// An RGB565 pixel widened to 8-bit channels, each channel's top bits
// repeated in its new low bits: black stays 0, full channels become 255,
// and keeping the top bits of each channel gives the pixel back.
#pragma once

#include <cstdint>

struct Rgb888 {
    std::uint8_t r;
    std::uint8_t g;
    std::uint8_t b;
};

constexpr Rgb888 WidenRgb565(std::uint16_t c) {
    unsigned r = (c >> 11) & 31u, g = (c >> 5) & 63u, b = c & 31u;
    return {static_cast<std::uint8_t>((r << 3) | (r >> 2)), static_cast<std::uint8_t>((g << 2) | (g >> 4)),
            static_cast<std::uint8_t>((b << 3) | (b >> 2))};
}

// The same as one 0x00RRGGBB word.
constexpr std::uint32_t WidenRgb565ToXrgb(std::uint16_t c) {
    Rgb888 v = WidenRgb565(c);
    return (static_cast<std::uint32_t>(v.r) << 16) | (static_cast<std::uint32_t>(v.g) << 8) | v.b;
}
