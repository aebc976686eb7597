// The picture the window probe draws and the screenshot check looks for:
// a few boxes, single pixels in the four corners and a run of alternating
// pixels, in colours that use the high and the low bits of each channel.
#pragma once

#include <cstdint>

namespace probe {

struct Box {
    std::int16_t x1, y1, x2, y2;  // inclusive corners
    std::uint16_t color;          // RGB565
};

constexpr std::uint16_t Background = 0x18E3;  // a dark grey, never what an empty window shows

constexpr Box Boxes[] = {
    {100, 100, 199, 149, 0xF800},  // pure red
    {200, 100, 299, 149, 0x07E0},  // pure green
    {300, 100, 399, 149, 0x001F},  // pure blue
    {400, 100, 499, 149, 0xFFFF},  // white
    {100, 200, 249, 299, 0x8410},  // the top bit of each channel alone
    {250, 200, 399, 299, 0x0841},  // the lowest bit of each channel alone
    {400, 200, 599, 299, 0xF81F},  // magenta
    {600, 400, 798, 598, 0x7BEF},  // all bits but the top ones
};

// Single pixels in the corners: the frame must sit exactly on the client
// area, unscaled and unshifted.
struct Pixel {
    std::int16_t x, y;
    std::uint16_t color;
};
constexpr Pixel Corners[] = {
    {0, 0, 0xF800},
    {799, 0, 0x07E0},
    {0, 599, 0x001F},
    {799, 599, 0xFFFF},
};

// A row of alternating pixels: smoothing or a half-pixel shift would blur it.
constexpr std::int16_t StripeY = 350;
constexpr std::int16_t StripeX1 = 100;
constexpr std::int16_t StripeX2 = 163;
constexpr std::uint16_t StripeEven = 0xFFE0;  // yellow
constexpr std::uint16_t StripeOdd = 0x0000;

// The colour at (x, y) of the frame the probe presents.
constexpr std::uint16_t ExpectedAt(int x, int y) {
    for (const Pixel& p : Corners)
        if (p.x == x && p.y == y) return p.color;
    if (y == StripeY && x >= StripeX1 && x <= StripeX2) return (x - StripeX1) % 2 == 0 ? StripeEven : StripeOdd;
    std::uint16_t c = Background;
    for (const Box& b : Boxes)
        if (x >= b.x1 && x <= b.x2 && y >= b.y1 && y <= b.y2) c = b.color;
    return c;
}

// Where the probe's click lands: inside the red box, not on a line of symmetry.
constexpr int ClickX = 123;
constexpr int ClickY = 134;

}  // namespace probe
