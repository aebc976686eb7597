// Where the frame lands on outputs of every common size, and how output
// points map back to frame pixels.
#include "platform/frame_fit.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

struct FitCase {
    int W, H;
    int x, y, w, h;
    int whole;
};

// Worked out by hand from the rule: s = min(W / 800, H / 600), centred.
const FitCase FitCases[] = {
    {800, 600, 0, 0, 800, 600, 1},
    {1024, 768, 0, 0, 1024, 768, 0},      // 1.28, fills the screen
    {1366, 768, 171, 0, 1024, 768, 0},    // 1.28, bars left and right
    {1280, 1024, 0, 32, 1280, 960, 0},    // 1.6, bars above and below
    {1600, 1200, 0, 0, 1600, 1200, 2},
    {1920, 1080, 240, 0, 1440, 1080, 0},  // 1.8
    {1920, 1200, 160, 0, 1600, 1200, 2},  // whole, with bars
    {2400, 1800, 0, 0, 2400, 1800, 3},
    {3840, 2160, 480, 0, 2880, 2160, 0},  // 3.6
    {1001, 601, 100, 0, 801, 601, 0},     // 801.33 rounds down
    {803, 1000, 0, 199, 803, 602, 0},     // 602.25 rounds down
    {802, 700, 0, 49, 802, 602, 0},       // 601.5 rounds up
    {640, 480, 0, 0, 640, 480, 0},        // smaller than the frame: 0.8
    {320, 200, 26, 0, 267, 200, 0},       // 266.67 rounds up
    {1, 1, 0, 0, 1, 1, 0},
    {1, 1000, 0, 499, 1, 1, 0},
};

TEST(FrameFit, RectangleOfEveryCommonScreen) {
    for (const FitCase& c : FitCases) {
        SCOPED_TRACE(std::to_string(c.W) + "x" + std::to_string(c.H));
        FrameFit f = FitFrame(c.W, c.H);
        EXPECT_EQ(f.x, c.x);
        EXPECT_EQ(f.y, c.y);
        EXPECT_EQ(f.w, c.w);
        EXPECT_EQ(f.h, c.h);
        EXPECT_EQ(f.wholeScale, c.whole);
        // Inside the output, one side filled, the margins even to a pixel.
        EXPECT_LE(f.x + f.w, c.W);
        EXPECT_LE(f.y + f.h, c.H);
        EXPECT_TRUE(f.w == c.W || f.h == c.H);
        EXPECT_LE(std::abs((c.W - f.w - f.x) - f.x), 1);
        EXPECT_LE(std::abs((c.H - f.h - f.y) - f.y), 1);
    }
    EXPECT_TRUE(FitIsIdentity(FitFrame(800, 600), 800, 600));
    EXPECT_FALSE(FitIsIdentity(FitFrame(1600, 1200), 1600, 1200));
}

TEST(FrameFit, EmptyOutputGivesEmptyRectangleAndPointZero) {
    for (auto [W, H] : {std::pair{0, 0}, {0, 600}, {800, 0}, {-5, 600}, {800, -1}}) {
        FrameFit f = FitFrame(W, H);
        EXPECT_EQ(f.w, 0);
        EXPECT_EQ(f.h, 0);
        int fx = 7, fy = 7;
        EXPECT_FALSE(FramePointFromOutput(f, 10, 10, fx, fy));
        EXPECT_EQ(fx, 0);
        EXPECT_EQ(fy, 0);
    }
    // Huge screens do not overflow.
    FrameFit big = FitFrame(2000000000, 1500000000);
    EXPECT_EQ(big.w, 2000000000);
    EXPECT_EQ(big.h, 1500000000);
}

// Each frame pixel's centre, carried to the output, lands on an output
// pixel that maps back to it (at scales of 1 and up); every output pixel of
// the rectangle maps to a frame pixel, in order, edge to edge.
TEST(FrameFit, PointsMapBackToThePixelUnderThem) {
    for (const FitCase& c : FitCases) {
        FrameFit f = FitFrame(c.W, c.H);
        SCOPED_TRACE(std::to_string(c.W) + "x" + std::to_string(c.H));
        int fx, fy;
        if (f.w >= 800) {
            for (int px = 0; px < 800; ++px) {
                int ox = f.x + static_cast<int>(std::floor((px + 0.5) * f.w / 800.0));
                ASSERT_TRUE(FramePointFromOutput(f, ox, f.y, fx, fy));
                ASSERT_EQ(fx, px) << "output column " << ox;
            }
            for (int py = 0; py < 600; ++py) {
                int oy = f.y + static_cast<int>(std::floor((py + 0.5) * f.h / 600.0));
                ASSERT_TRUE(FramePointFromOutput(f, f.x, oy, fx, fy));
                ASSERT_EQ(fy, py) << "output row " << oy;
            }
        }
        int prev = -1;
        for (int ox = f.x; ox < f.x + f.w; ++ox) {
            ASSERT_TRUE(FramePointFromOutput(f, ox, f.y, fx, fy));
            ASSERT_GE(fx, prev);
            ASSERT_LE(fx, prev + 1 + 800 / f.w);
            prev = fx;
        }
        // Down-scaled, the corner pixels stand for the middle of what they cover.
        if (f.w < 800) continue;
        EXPECT_EQ(prev, 799);
        FramePointFromOutput(f, f.x, f.y, fx, fy);
        EXPECT_EQ(fx, 0);
        EXPECT_EQ(fy, 0);
    }
}

TEST(FrameFit, WholeScaleMapsEveryBlockToItsPixel) {
    for (auto [W, H] : {std::pair{1600, 1200}, {1920, 1200}, {2400, 1800}}) {
        FrameFit f = FitFrame(W, H);
        const int s = f.wholeScale;
        ASSERT_GT(s, 1);
        for (int px : {0, 1, 123, 400, 798, 799})
            for (int k = 0; k < s; ++k) {
                int fx, fy;
                ASSERT_TRUE(FramePointFromOutput(f, f.x + px * s + k, f.y + (px % 600) * s + k, fx, fy));
                EXPECT_EQ(fx, px);
                EXPECT_EQ(fy, px % 600);
            }
    }
}

// A point in a margin, or off the output altogether, is clamped to the
// frame's nearest edge pixel and said to be outside.
TEST(FrameFit, PointsOutsideAreClampedToTheEdge) {
    FrameFit f = FitFrame(1920, 1080);  // 240 .. 1679 across
    struct {
        int ox, oy, fx, fy;
        bool inside;
    } cases[] = {
        {240, 0, 0, 0, true},          {1679, 1079, 799, 599, true}, {960, 540, 400, 300, true},
        {0, 540, 0, 300, false},       {239, 0, 0, 0, false},        {1680, 540, 799, 300, false},
        {1919, 1079, 799, 599, false}, {-100, -100, 0, 0, false},    {5000, 5000, 799, 599, false},
        {960, -1, 400, 0, false},      {960, 1080, 400, 599, false},
    };
    for (const auto& c : cases) {
        int fx, fy;
        EXPECT_EQ(FramePointFromOutput(f, c.ox, c.oy, fx, fy), c.inside) << c.ox << "," << c.oy;
        EXPECT_EQ(fx, c.fx) << c.ox << "," << c.oy;
        EXPECT_EQ(fy, c.fy) << c.ox << "," << c.oy;
    }
}

}  // namespace
