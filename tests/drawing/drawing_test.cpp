// Surfaces, frame operations and the drawing primitives, read back as
// pixels of the frame buffer.
#include "tests/support/sim_world.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>

namespace {

using Points = std::set<std::pair<int, int>>;

// The ground is not 0, so a stray write of black shows up as a painted pixel too.
constexpr Color16 Paint = 0xA5A5;
constexpr Color16 Ground = 0x0101;

// Each test begins with a running engine and a frame filled with Ground, then compares the set of
// changed pixels with the expected one. A test that draws several shapes calls Clear between them,
// or the earlier pixels would be counted again.
class DrawingTest : public ::testing::Test {
protected:
    void SetUp() override {
        StartEngineForTest();
        Clear();
    }
    void TearDown() override { EngineStop(); }

    // Fills pixel by pixel and not with FillBoxColor, so a fault in the box drawing under test
    // cannot spoil the starting frame.
    static void Clear() {
        for (int y = 0; y < 600; ++y)
            for (int x = 0; x < 800; ++x) SurfacePutPixel(WorkSurface, x, y, Ground);
    }
    // Every pixel of the frame that is no longer the ground colour.
    static Points Painted() {
        // The set holds positions only: neither the colour written nor the number of writes to a
        // pixel can be read from it.
        Points p;
        for (int y = 0; y < 600; ++y)
            for (int x = 0; x < 800; ++x)
                if (SurfaceGetPixel(WorkSurface, x, y) != Ground) p.insert({x, y});
        return p;
    }
    static Color16 At(int x, int y) { return SurfaceGetPixel(WorkSurface, x, y); }
};

TEST(RgbToColor16, KeepsTheTopBitsOfEachChannel) {
    struct Case {
        int r, g, b;
        Color16 c;
    };
    // Red and blue keep 5 bits and green 6. (7, 3, 7) lies just under the lowest kept bits and
    // gives 0, while (8, 4, 8) sets exactly one bit in each channel: 0x0800 + 0x0020 + 0x0001 =
    // 0x0821.
    for (Case c : {Case{255, 255, 255, 0xFFFF}, Case{58, 110, 165, 0x3B74}, Case{192, 192, 192, 0xC618},
                   Case{7, 3, 7, 0}, Case{8, 4, 8, 0x0821}, Case{255, 0, 0, 0xF800}, Case{0, 255, 0, 0x07E0},
                   Case{0, 0, 255, 0x001F}}) {
        EXPECT_EQ(RgbToColor16(static_cast<std::uint8_t>(c.r), static_cast<std::uint8_t>(c.g),
                               static_cast<std::uint8_t>(c.b)),
                  c.c)
            << c.r << "," << c.g << "," << c.b;
    }
}

TEST(Surfaces, CreateFillsTheRecordAndFreeIsIdempotent) {
    ResetWorld();
    struct Case {
        int w, h, half, odd;
    };
    // For 5 x 3 the pitch is 10 bytes and the size 30; halfWidth 2 counts the whole pixel pairs
    // and oddWidth 1 the pixel left over. At 1 x 1 there is no pair at all, only the odd pixel.
    for (Case c : {Case{800, 600, 400, 0}, Case{5, 3, 2, 1}, Case{1, 1, 0, 1}}) {
        Surface s;
        CreateSurface(s, c.w, c.h, true);
        EXPECT_EQ(s.byteSize, c.w * c.h * 2);
        EXPECT_EQ(s.pitch, c.w * 2);
        EXPECT_EQ(s.halfWidth, c.half);
        EXPECT_EQ(s.oddWidth, c.odd);
        EXPECT_EQ(s.maxX, c.w - 1);
        EXPECT_EQ(s.maxY, c.h - 1);
        EXPECT_EQ(s.halfHeight, c.h >> 1);
        EXPECT_TRUE(s.owned);
        // The exact size can be expected because the counter starts at 0 and each round frees its
        // surface before the next one is created.
        EXPECT_EQ(TrackedBytes, c.w * c.h * 2);
        for (int i = 0; i < c.w * c.h; ++i) ASSERT_EQ(s.pixels[i], 0);
        FreeSurface(s);
        EXPECT_FALSE(s.owned);
        EXPECT_EQ(s.pixels, nullptr);
        // A second call must not take the bytes off the counter again, which would leave it below
        // 0.
        FreeSurface(s);
        EXPECT_EQ(TrackedBytes, 0);
    }
    // A surface that was never created must be freeable as well, so its default state has to count
    // as not owned.
    Surface never;
    FreeSurface(never);
    EXPECT_EQ(TrackedBytes, 0);
}

TEST(Surfaces, PutAndGetCopyOddWidthsWhole) {
    ResetWorld();
    Surface big, small, back;
    CreateSurface(big, 12, 6, true);
    CreateSurface(small, 5, 3, false);
    // Numbers the pixels 100 to 114 row by row, so a lost column or a wrong row step changes the
    // values found.
    for (int i = 0; i < 15; ++i) small.pixels[i] = static_cast<Color16>(100 + i);
    // With a width of 5 the last column is the one a copy by pixel pairs would miss.
    SurfacePut(big, small, 4, 2);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 12; ++x) {
            bool inside = x >= 4 && x < 9 && y >= 2 && y < 5;
            // The copy's last pixel lands on (8, 4): 100 + 2 * 5 + 4 = 114. Everything around it
            // must still be 0.
            Color16 want = inside ? static_cast<Color16>(100 + (y - 2) * 5 + (x - 4)) : 0;
            ASSERT_EQ(SurfaceGetPixel(big, x, y), want) << x << "," << y;
        }
    CreateSurface(back, 5, 3, true);
    SurfaceGet(big, back, 4, 2);
    for (int i = 0; i < 15; ++i) EXPECT_EQ(back.pixels[i], small.pixels[i]);
    FreeSurface(big);
    FreeSurface(small);
    FreeSurface(back);
    EXPECT_EQ(TrackedBytes, 0);
}

TEST_F(DrawingTest, RunsWithEqualEndsDrawNothingAndOrderDoesNotMatter) {
    // Equal ends mean an empty run, not a single pixel. Mind the argument order: the Surface calls
    // take both ends and then the row, while DrawHLine takes x, row, x.
    SurfaceHLine(WorkSurface, 5, 5, 10, Paint);
    SurfaceVLine(WorkSurface, 5, 10, 10, Paint);
    DrawHLine(5, 10, 5, Paint);
    DrawVLine(5, 10, 10, Paint);
    EXPECT_TRUE(Painted().empty());
    SurfaceHLine(WorkSurface, 5, 3, 1, Paint);
    EXPECT_EQ(Painted(), (Points{{3, 1}, {4, 1}, {5, 1}}));
    Clear();
    // Runs from x 9 back to x 2 on row 3; once the ends are sorted both are included, which makes
    // eight pixels.
    DrawHLine(9, 3, 2, Paint);
    Points want;
    for (int x = 2; x <= 9; ++x) want.insert({x, 3});
    EXPECT_EQ(Painted(), want);
    Clear();
    DrawVLine(7, 12, 9, Paint);
    EXPECT_EQ(Painted(), (Points{{7, 9}, {7, 10}, {7, 11}, {7, 12}}));
}

TEST_F(DrawingTest, LinesWalkBresenhamWithBothEnds) {
    struct Case {
        int x1, y1, x2, y2;
        Points want;
    };
    // Ties stay on the earlier row: from (0, 0) to (4, 2) the exact height at x = 1 is 0.5 and the
    // pixel is at y 0. The line from (3, 1) back to (0, 0) covers the same pixels as the forward
    // one. Unlike the straight runs above, a line with equal ends draws its one point.
    const Case cases[] = {
        {0, 0, 3, 1, {{0, 0}, {1, 0}, {2, 1}, {3, 1}}},
        {0, 0, 2, 2, {{0, 0}, {1, 1}, {2, 2}}},
        {0, 0, 4, 2, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}}},
        {5, 10, 5, 10, {{5, 10}}},
        {3, 1, 0, 0, {{3, 1}, {2, 1}, {1, 0}, {0, 0}}},
        {10, 10, 10, 13, {{10, 10}, {10, 11}, {10, 12}, {10, 13}}},
        {0, 0, 1, 3, {{0, 0}, {0, 1}, {1, 2}, {1, 3}}},
    };
    for (const Case& c : cases) {
        Clear();
        DrawLine(static_cast<std::int16_t>(c.x1), static_cast<std::int16_t>(c.y1), static_cast<std::int16_t>(c.x2),
                 static_cast<std::int16_t>(c.y2), Paint);
        EXPECT_EQ(Painted(), c.want) << c.x1 << "," << c.y1 << " - " << c.x2 << "," << c.y2;
    }
}

TEST_F(DrawingTest, PutPixelClipsToTheScreen) {
    // The four points one step outside each edge, then the extremes of the 16-bit coordinates.
    for (auto [x, y] : {std::pair{800, 0}, std::pair{-1, 0}, std::pair{0, 600}, std::pair{0, -1},
                        std::pair{-32768, 32767}}) {
        PutPixel(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), Paint);
    }
    EXPECT_TRUE(Painted().empty());
    PutPixel(799, 599, Paint);
    PutPixel(0, 0, Paint);
    EXPECT_EQ(Painted(), (Points{{0, 0}, {799, 599}}));
}

TEST_F(DrawingTest, RectanglesWriteEachCornerOnceAndTinyOnesNothing) {
    SetLineColor(Paint);
    EXPECT_EQ(GetLineColor(), Paint);
    // Two pixels a side is still too small and draws nothing. Three a side gives the eight border
    // pixels below and leaves the centre (11, 11) alone.
    DrawRect(10, 10, 11, 11);
    EXPECT_TRUE(Painted().empty());
    DrawRect(10, 10, 12, 12);
    EXPECT_EQ(Painted(), (Points{{10, 10}, {11, 10}, {12, 10}, {12, 11}, {12, 12}, {11, 12}, {10, 12}, {10, 11}}));
    Clear();
    DrawRectColor(0, 0, 799, 599, Paint);
    // Two full rows of 800 and two columns of 598, as the corners already belong to the rows: 2796
    // pixels.
    EXPECT_EQ(Painted().size(), 2u * 800 + 2u * 598);
}

TEST_F(DrawingTest, FilledBoxes) {
    // The two directions differ: equal x ends give nothing, whereas equal y ends below give one
    // row of 20 - 4 + 1 = 17 pixels.
    FillBoxColor(4, 4, 4, 20, Paint);
    EXPECT_TRUE(Painted().empty());
    FillBoxColor(4, 4, 20, 4, Paint);
    EXPECT_EQ(Painted().size(), 17u);
    Clear();
    FillBoxColor(4, 9, 20, 4, Paint);  // upside down: nothing
    EXPECT_TRUE(Painted().empty());
    // The table has to be built before ColorDesktop is read for the fill.
    BuildColorTable();
    SetFillColor(ColorDesktop);
    FillBox(0, 0, ScreenMaxX(), ScreenMaxY());
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x) ASSERT_EQ(At(x, y), 0x3B74) << x << "," << y;
}

TEST_F(DrawingTest, SunkenFrameEdges) {
    DrawSunkenFrame(0, 0, 9, 9);
    // Shadow runs along the top and left, highlight along the bottom and right, with dark and
    // light as the second ring inside. The highlight takes the corner (9, 0) from the shadow.
    const Color16 S = ColorFrameShadow, D = ColorFrameDark, L = ColorFrameLight, H = ColorFrameHighlight;
    for (int x = 0; x <= 8; ++x) EXPECT_EQ(At(x, 0), S) << x;
    EXPECT_EQ(At(9, 0), H);
    for (int x = 0; x <= 7; ++x) EXPECT_EQ(At(x, 9), H) << x;
    // The light inner edge reaches one pixel into the bottom row, so the highlight breaks off
    // after x = 7 and returns at the corner.
    EXPECT_EQ(At(8, 9), L);
    EXPECT_EQ(At(9, 9), H);
    EXPECT_EQ(At(0, 1), S);
    for (int x = 1; x <= 7; ++x) EXPECT_EQ(At(x, 1), D) << x;
    EXPECT_EQ(At(8, 1), L);
    EXPECT_EQ(At(9, 1), H);
    for (int y = 2; y <= 7; ++y)
        for (int x = 2; x <= 7; ++x) EXPECT_EQ(At(x, y), Ground) << x << "," << y;
}

TEST_F(DrawingTest, SavedRegionRestoresTheScreenAndItsMemory) {
    // Neighbours differ by 7 across and 13 down, so a region put back one pixel off would not
    // match.
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x) SurfacePutPixel(WorkSurface, x, y, static_cast<Color16>(x * 7 + y * 13));
    std::int32_t before = TrackedBytes;
    SavedRegion r;
    // Both corners are included: 199 - 100 + 1 = 100 pixels each way, or 20000 bytes at two a
    // pixel.
    SaveRegion(100, 50, 199, 149, r);
    EXPECT_EQ(r.width, 100);
    EXPECT_EQ(r.height, 100);
    EXPECT_EQ(TrackedBytes, before + 100 * 100 * 2);
    // Paints 10 or more pixels beyond the saved area on each side, so every saved pixel is
    // overwritten before the restore.
    FillBoxColor(90, 40, 210, 160, Paint);
    // Restoring also releases the saved pixels, so a region serves for one restore only.
    RestoreRegion(100, 50, r);
    EXPECT_EQ(TrackedBytes, before);
    EXPECT_FALSE(r.owned);
    for (int y = 50; y < 150; ++y)
        for (int x = 100; x < 200; ++x) ASSERT_EQ(At(x, y), static_cast<Color16>(x * 7 + y * 13));

    SavedRegion small;
    FrameSaveRect(10, 20, 19, 29, small);
    EXPECT_EQ(small.width, 10);
    EXPECT_EQ(small.height, 10);
    FrameRestoreRect(10, 20, small);
    EXPECT_EQ(TrackedBytes, before);
}

TEST_F(DrawingTest, UnclippedPrimitivesOffTheScreenStayInsideTheFrame) {
    // Callers keep to the screen; one that does not loses the part that
    // lies off it, and nothing is written past the buffer (ASan watches).
    DrawHLine(-50, 10, 900, Paint);
    DrawVLine(10, -50, 900, Paint);
    DrawLine(-100, -100, 900, 700, Paint);
    FillBoxColor(790, 590, 900, 700, Paint);
    DrawRectColor(-5, -5, 805, 605, Paint);
    DrawSunkenFrame(-3, -3, 802, 602);
    DrawHLine(0, 600, 10, Paint);
    DrawHLine(0, -1, 10, Paint);
    Points p = Painted();
    // Clipping must cut a run and not drop it: the parts on the screen are still drawn up to both
    // borders.
    EXPECT_TRUE(p.count({0, 10}) && p.count({799, 10}));
    EXPECT_TRUE(p.count({10, 0}) && p.count({10, 599}));
    EXPECT_TRUE(p.count({799, 599}));
    SavedRegion r;
    // The area hangs over the lower right corner, and the restore then hangs over the upper left
    // one, so both the reading and the writing side meet coordinates off the frame. The memory
    // must be released all the same.
    SaveRegion(780, 580, 820, 620, r);
    RestoreRegion(-10, -10, r);
    EXPECT_FALSE(r.owned);
}

TEST(ColorTable, NamedColoursHoldTheirValues) {
    BuildColorTable();
    struct Case {
        // A reference, so the comparison reads the table's own variable.
        const Color16& c;
        Color16 want;
    };
    // The darker colours hold 23 of 31 in red and blue and 47 of 63 in green: 23 << 11 = 0xB800
    // and 47 << 5 = 0x05E0, which add up to the dark yellow 0xBDE0.
    const Case cases[] = {
        {ColorBlack, 0x0000},     {ColorBlue, 0x0017},          {ColorGreen, 0x05E0},
        {ColorCyan, 0x05F7},      {ColorRed, 0xB800},           {ColorMagenta, 0xB817},
        {ColorDarkYellow, 0xBDE0}, {ColorLightGray, 0xC618},    {ColorDarkGray, 0x8410},
        {ColorLightBlue, 0x001F}, {ColorLightGreen, 0x07E0},    {ColorLightCyan, 0x07FF},
        {ColorLightRed, 0xF800},  {ColorLightMagenta, 0xF81F},  {ColorYellow, 0xFFE0},
        {ColorWhite, 0xFFFF},     {ColorFrameLight, 0xD699},    {ColorFrameShadow, 0x8410},
        {ColorFrameDark, 0x0000}, {ColorFrameHighlight, 0xFFFF}, {ColorFormFace, 0xEF5B},
        {ColorButtonText, 0x0000}, {ColorFieldBack, 0xFFFF},    {ColorDesktop, 0x3B74},
    };
    for (const Case& c : cases) EXPECT_EQ(c.c, c.want);
}

TEST(DrawingStart, StartGraphicsSetsTheClipToTheScreen) {
    StartEngineForTest();
    // The limits are the last valid coordinates, not the size, so 799 belongs to an 800-pixel row.
    EXPECT_EQ(DrawingState.clipMaxX, 799);
    EXPECT_EQ(DrawingState.clipMaxY, 599);
    EXPECT_EQ(DrawingState.fillColor, 0);
    EXPECT_EQ(DrawingState.lineColor, 0);
    EngineStop();
}

}  // namespace
