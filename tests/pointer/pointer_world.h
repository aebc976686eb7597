// The world of the pointer tests: the engine on the sim device, a
// patterned frame, and the arrow as it must look.
#pragma once

#include "tests/support/sim_world.h"

#include "gui/events.h"
#include "gui/pointer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

// The arrow, row by row from its hot spot: B black, W white, '.' clear.
inline const char* const ExpectedArrow[] = {
    "B",
    "BB",
    "BWB",
    "BWWB",
    "BWWWB",
    "BWWWWB",
    "BWWWWWB",
    "BWWWWWWB",
    "BWWWWWWWB",
    "BWWWWWWWWB",
    "BWWWWWWWWWB",
    "BWWWWWWWWWWB",
    "BWWWWWWWWWWWB",
    "BWWWWWWWWWWWWB",
    "BWWWWWWWBBBBBBB",
    "BWWWBWWWB",
    "BWWB.BWWWB",
    "BWB..BWWWB",
    "BB....BWWWB",
    "B.....BWWWB",
    ".......BWWWB",
    ".......BWWWB",
    "........BWWWB",
    "........BWWWB",
    ".........BBB",
};

// What the arrow with its hot spot at (px, py) makes of pixel (x, y):
// 'B', 'W' or 0 for the background.
inline char ArrowAt(int px, int py, int x, int y) {
    const int i = x - px;
    const int j = y - py;
    if (px < 0 || i < 0 || j < 0 || j >= 25) return 0;
    const std::string row = ExpectedArrow[j];
    if (i >= static_cast<int>(row.size())) return 0;
    return row[static_cast<std::size_t>(i)] == '.' ? 0 : row[static_cast<std::size_t>(i)];
}

class PointerWorld : public ::testing::Test {
protected:
    void SetUp() override {
        StartEngineForTest();
        InitEventsUnit();
        InitPointer();
        Background.resize(800 * 600);
        // Every pixel its own value, none black or white.
        for (int y = 0; y < 600; ++y)
            for (int x = 0; x < 800; ++x) {
                const auto c = static_cast<Color16>(0x0101 + ((x * 7 + y * 131) % 0xFD00));
                Background[static_cast<std::size_t>(y * 800 + x)] = c;
                SurfacePutPixel(WorkSurface, x, y, c);
            }
    }
    void TearDown() override { StopGraphics(); }

    std::vector<std::uint16_t> WorkFrame() const {
        return std::vector<std::uint16_t>(WorkSurface.pixels, WorkSurface.pixels + 800 * 600);
    }

    // Every pixel of the frame is the background, with the arrow at (px, py)
    // (px < 0: no arrow).
    ::testing::AssertionResult FrameMatches(const std::vector<std::uint16_t>& frame, int px, int py) const {
        if (frame.size() != 800u * 600u) return ::testing::AssertionFailure() << "no frame";
        for (int y = 0; y < 600; ++y)
            for (int x = 0; x < 800; ++x) {
                const char a = ArrowAt(px, py, x, y);
                const std::uint16_t want =
                    a == 'B' ? 0 : a == 'W' ? 0xFFFF : Background[static_cast<std::size_t>(y * 800 + x)];
                const std::uint16_t got = frame[static_cast<std::size_t>(y * 800 + x)];
                if (got != want)
                    return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << got
                                                         << ", expected " << want;
            }
        return ::testing::AssertionSuccess();
    }

    // Polls until the timer has ticked.
    static void WaitForTick() {
        const std::uint32_t t = TickCount;
        for (int i = 0; i < 1000 && TickCount == t; ++i) UpdatePointer();
    }

    // Moves the mouse at the start of a tick and polls until the pointer is
    // presented there.
    static bool ShowPointerAt(int x, int y) {
        WaitForTick();
        const int before = sim::PresentCount();
        sim::MouseMove(x, y);
        for (int i = 0; i < 1000 && sim::PresentCount() == before; ++i) UpdatePointer();
        return sim::PresentCount() == before + 1 && PointerX == x && PointerY == y;
    }

    std::vector<std::uint16_t> Background;
};
