// The scaler that puts the frame on outputs of any size: exact blocks at
// whole scales (ImageMagick's point filter is the oracle), area-weighted
// smoothing at the others, and only the changed part scaled again.
#include "platform/frame_scale.h"
#include "platform/rgb565.h"
#include "support/tool_run.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int FW = 800, FH = 600;

std::vector<std::uint16_t> RandomFrame(unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<std::uint16_t> f(FW * FH);
    for (auto& p : f) p = static_cast<std::uint16_t>(rng());
    return f;
}

struct Output {
    FrameFit fit;
    std::vector<std::uint32_t> px;  // fit.w x fit.h
    std::uint32_t at(int x, int y) const { return px[static_cast<std::size_t>(y) * fit.w + x]; }
};

Output ScaleWhole(const std::vector<std::uint16_t>& frame, int W, int H) {
    Output o;
    o.fit = FitFrame(W, H);
    o.px.assign(static_cast<std::size_t>(o.fit.w) * o.fit.h, 0xDEADBEEF);
    FrameScaler s;
    SetUpFrameScaler(s, o.fit);
    ScaledRect r = ScaleFrame(s, frame.data(), o.px.data(), static_cast<std::size_t>(o.fit.w) * 4);
    EXPECT_EQ(r.x, 0);
    EXPECT_EQ(r.y, 0);
    EXPECT_EQ(r.w, o.fit.w);
    EXPECT_EQ(r.h, o.fit.h);
    return o;
}

int Channel(std::uint32_t v, int k) { return static_cast<int>((v >> (16 - 8 * k)) & 0xFF); }

// ---- whole scales ----

TEST(FrameScale, WholeScalesAreImageMagicksPointResize) {
    if (RunCommand("convert -version >/dev/null 2>&1").code != 0) GTEST_SKIP() << "ImageMagick (convert) is not installed";
    const std::vector<std::uint16_t> frame = RandomFrame(17);
    const std::string dir = ::testing::TempDir() + "/frame_scale_" + std::to_string(::getpid());
    ASSERT_EQ(RunCommand("mkdir -p '" + dir + "'").code, 0);
    const std::string in = dir + "/in.rgb";
    {
        std::vector<std::uint8_t> rgb;
        for (std::uint16_t p : frame) {
            Rgb888 c = WidenRgb565(p);
            rgb.insert(rgb.end(), {c.r, c.g, c.b});
        }
        std::FILE* f = std::fopen(in.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(std::fwrite(rgb.data(), 1, rgb.size(), f), rgb.size());
        std::fclose(f);
    }
    for (auto [W, H] : {std::pair{800, 600}, {1600, 1200}, {2400, 1800}}) {
        SCOPED_TRACE(std::to_string(W) + "x" + std::to_string(H));
        Output ours = ScaleWhole(frame, W, H);
        const std::string out = dir + "/out.rgb";
        ASSERT_EQ(RunCommand("convert -size 800x600 -depth 8 'rgb:" + in + "' -filter point -resize " +
                             std::to_string(W) + "x" + std::to_string(H) + "! -depth 8 'rgb:" + out + "'")
                      .code,
                  0);
        std::vector<std::uint8_t> want(static_cast<std::size_t>(W) * H * 3);
        std::FILE* f = std::fopen(out.c_str(), "rb");
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(std::fread(want.data(), 1, want.size(), f), want.size());
        std::fclose(f);
        long wrong = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const std::uint8_t* w = &want[(static_cast<std::size_t>(y) * W + x) * 3];
                const std::uint32_t v = (std::uint32_t{w[0]} << 16) | (std::uint32_t{w[1]} << 8) | w[2];
                if (ours.at(x, y) != v && ++wrong <= 5) ADD_FAILURE() << "pixel " << x << "," << y;
            }
        EXPECT_EQ(wrong, 0);
    }
    RunCommand("rm -rf '" + dir + "'");
}

// ---- other scales ----

// Output pixel x of n over m source pixels covers source [x m / n, (x + 1) m / n).
struct Span {
    double a, b;
};
Span Footprint(int x, int n, int m) { return {static_cast<double>(x) * m / n, static_cast<double>(x + 1) * m / n}; }

const std::pair<int, int> SmoothScreens[] = {{1024, 768}, {1366, 768}, {1920, 1080}, {3840, 2160},
                                             {1001, 601}, {640, 480},  {333, 250}};

// Every output pixel lies within the range of the frame pixels it covers,
// channel by channel; where it covers only one, it is that one exactly.
TEST(FrameScale, SmoothingStaysWithinTheCoveredPixels) {
    const std::vector<std::uint16_t> frame = RandomFrame(5);
    for (auto [W, H] : SmoothScreens) {
        SCOPED_TRACE(std::to_string(W) + "x" + std::to_string(H));
        Output o = ScaleWhole(frame, W, H);
        ASSERT_EQ(o.fit.wholeScale, 0);
        long wrong = 0;
        for (int y = 0; y < o.fit.h; y += 3) {
            Span sy = Footprint(y, o.fit.h, FH);
            for (int x = 0; x < o.fit.w; ++x) {
                Span sx = Footprint(x, o.fit.w, FW);
                int lo[3] = {255, 255, 255}, hi[3] = {0, 0, 0};
                const int j0 = static_cast<int>(sx.a), j1 = std::min(FW - 1, static_cast<int>(std::ceil(sx.b)) - 1);
                const int i0 = static_cast<int>(sy.a), i1 = std::min(FH - 1, static_cast<int>(std::ceil(sy.b)) - 1);
                for (int i = i0; i <= i1; ++i)
                    for (int j = j0; j <= j1; ++j) {
                        std::uint32_t v = WidenRgb565ToXrgb(frame[static_cast<std::size_t>(i) * FW + j]);
                        for (int k = 0; k < 3; ++k) {
                            lo[k] = std::min(lo[k], Channel(v, k));
                            hi[k] = std::max(hi[k], Channel(v, k));
                        }
                    }
                const std::uint32_t got = o.at(x, y);
                for (int k = 0; k < 3; ++k)
                    if ((Channel(got, k) < lo[k] || Channel(got, k) > hi[k]) && ++wrong <= 5)
                        ADD_FAILURE() << "output " << x << "," << y << " channel " << k << " = " << Channel(got, k)
                                      << " outside " << lo[k] << ".." << hi[k];
                if (i0 == i1 && j0 == j1 && got != WidenRgb565ToXrgb(frame[static_cast<std::size_t>(i0) * FW + j0]) &&
                    ++wrong <= 5)
                    ADD_FAILURE() << "output " << x << "," << y << " inside one frame pixel is not that pixel";
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

// Solid areas stay exactly their colour; across a step edge the output
// rises monotonically from one side's colour to the other's, and only
// the output pixels over the edge blend.
TEST(FrameScale, SolidAreasStayExactAndEdgesAreMonotone) {
    const std::uint16_t dark = 0x0841, light = 0xFFDF;  // not the extremes
    std::vector<std::uint16_t> frame(FW * FH, dark);
    // Light on the right of column 401 and below row 250; a one-pixel
    // light line at column 100 and row 100.
    for (int y = 0; y < FH; ++y)
        for (int x = 0; x < FW; ++x)
            if (x >= 401 || y >= 250 || x == 100 || y == 100) frame[static_cast<std::size_t>(y) * FW + x] = light;
    const std::uint32_t D = WidenRgb565ToXrgb(dark), L = WidenRgb565ToXrgb(light);
    for (auto [W, H] : SmoothScreens) {
        SCOPED_TRACE(std::to_string(W) + "x" + std::to_string(H));
        Output o = ScaleWhole(frame, W, H);
        // Row 20 of the frame (dark, but for the lines) across the edge.
        const int y = static_cast<int>((20.5) * o.fit.h / FH);
        int prev = -1;
        int blended = 0;
        const int from = static_cast<int>(std::ceil(200.0 * o.fit.w / FW));  // past the line at 100
        for (int x = from; x < o.fit.w; ++x) {
            std::uint32_t v = o.at(x, y);
            Span s = Footprint(x, o.fit.w, FW);
            if (s.b <= 401) {
                EXPECT_EQ(v, D) << "x " << x;
            }
            if (s.a >= 401) {
                EXPECT_EQ(v, L) << "x " << x;
            }
            for (int k = 0; k < 3; ++k) EXPECT_GE(Channel(v, k), Channel(prev < 0 ? D : prev, k)) << "x " << x;
            prev = static_cast<int>(v);
            if (v != D && v != L) ++blended;
        }
        EXPECT_LE(blended, 1);
        // Down a column: dark, then light below row 250.
        const int x = static_cast<int>(50.5 * o.fit.w / FW);
        std::uint32_t up = D;
        for (int yy = static_cast<int>(std::ceil(150.0 * o.fit.h / FH)); yy < o.fit.h; ++yy) {
            std::uint32_t v = o.at(x, yy);
            for (int k = 0; k < 3; ++k) EXPECT_GE(Channel(v, k), Channel(up, k)) << "y " << yy;
            up = v;
        }
        EXPECT_EQ(up, L);
        // The thin line is seen at every scale (not lost between samples).
        bool seen = false;
        for (int xx = 0; xx < o.fit.w && !seen; ++xx)
            if (Footprint(xx, o.fit.w, FW).a < 101 && Footprint(xx, o.fit.w, FW).b > 100 && o.at(xx, y) != D) seen = true;
        EXPECT_TRUE(seen);
    }
}

// ---- what changed ----

// After each change, the kept output equals a fresh scale of the whole
// frame, and nothing outside the rectangle it reports was written.
TEST(FrameScale, ChangesScaleOnlyTheirPartAndGiveTheWholeFrame) {
    std::mt19937 rng(3);
    for (auto [W, H] : {std::pair{1600, 1200}, {1920, 1080}, {3840, 2160}, {640, 480}, {800, 600}}) {
        SCOPED_TRACE(std::to_string(W) + "x" + std::to_string(H));
        std::vector<std::uint16_t> frame = RandomFrame(9);
        FrameFit fit = FitFrame(W, H);
        FrameScaler s;
        SetUpFrameScaler(s, fit);
        const std::size_t pitch = static_cast<std::size_t>(fit.w) * 4;
        std::vector<std::uint32_t> kept(static_cast<std::size_t>(fit.w) * fit.h, 0);
        ScaleFrame(s, frame.data(), kept.data(), pitch);
        // Nothing changed: nothing written.
        ScaledRect none = ScaleFrame(s, frame.data(), kept.data(), pitch);
        EXPECT_EQ(none.w * none.h, 0);
        for (int round = 0; round < 12; ++round) {
            // A small box, a single pixel, a corner, a moving bar.
            int x0 = static_cast<int>(rng() % FW), y0 = static_cast<int>(rng() % FH);
            int x1 = std::min(FW - 1, x0 + static_cast<int>(rng() % (round % 3 == 0 ? 1 : 40)));
            int y1 = std::min(FH - 1, y0 + static_cast<int>(rng() % (round % 4 == 0 ? 600 : 30)));
            if (round == 5) x0 = x1 = 799, y0 = y1 = 599;
            if (round == 6) x0 = x1 = 0, y0 = y1 = 0;
            for (int y = y0; y <= y1; ++y)
                for (int x = x0; x <= x1; ++x) frame[static_cast<std::size_t>(y) * FW + x] = static_cast<std::uint16_t>(rng());
            std::vector<std::uint32_t> before = kept;
            ScaledRect r = ScaleFrame(s, frame.data(), kept.data(), pitch);
            Output fresh = ScaleWhole(frame, W, H);
            ASSERT_EQ(kept, fresh.px) << "round " << round;
            ASSERT_GT(r.w * r.h, 0);
            EXPECT_LT(static_cast<long>(r.w) * r.h, static_cast<long>(fit.w) * fit.h) << "round " << round;
            for (int y = 0; y < fit.h; ++y)
                for (int x = 0; x < fit.w; ++x) {
                    if (x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h) continue;
                    std::size_t i = static_cast<std::size_t>(y) * fit.w + x;
                    ASSERT_EQ(kept[i], before[i]) << "written outside the reported rectangle at " << x << "," << y;
                }
        }
        // Forgotten: the whole frame again.
        ForgetScaledFrame(s);
        ScaledRect all = ScaleFrame(s, frame.data(), kept.data(), pitch);
        EXPECT_EQ(all.w, fit.w);
        EXPECT_EQ(all.h, fit.h);
    }
}

TEST(FrameScale, NothingToScaleIntoWritesNothing) {
    std::vector<std::uint16_t> frame(FW * FH, 0xFFFF);
    std::uint32_t sentinel = 0x12345678;
    for (auto [W, H] : {std::pair{0, 0}, {-1, 5}, {800, 0}}) {
        FrameScaler s;
        SetUpFrameScaler(s, FitFrame(W, H));
        ScaledRect r = ScaleFrame(s, frame.data(), &sentinel, 4);
        EXPECT_EQ(r.w * r.h, 0);
    }
    FrameScaler s;
    SetUpFrameScaler(s, FitFrame(1, 1));
    EXPECT_EQ(ScaleFrame(s, nullptr, &sentinel, 4).w, 0);
    EXPECT_EQ(sentinel, 0x12345678u);
    // A one-pixel output is the average of the whole (solid) frame.
    ScaleFrame(s, frame.data(), &sentinel, 4);
    EXPECT_EQ(sentinel, 0x00FFFFFFu);
}

}  // namespace
