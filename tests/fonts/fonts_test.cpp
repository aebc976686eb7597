// The fonts and the three text operations, pixel by pixel.
#include "graphics/fonts.h"
#include "platform/files.h"
#include "tests/support/sim_world.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>

namespace {

// Draws text on an 800 by 600 frame and compares the pixels that changed with those worked out
// from the glyph bytes. Tests write a font file, load it, draw, and collect the result with Drawn,
// while GlyphPixels computes the expected set from 16 bytes, one for each row. Drawn finds text
// only by its difference from Background, so the three colours must differ. It also sees
// everything since the last Clear, so a test that draws several times clears in between.
constexpr Color16 Background = 0x2222;
constexpr Color16 Ink = 0xF00F;
constexpr Color16 Paper = 0x0FF0;

using PixelSet = std::set<std::pair<int, int>>;

class Fonts : public ::testing::Test {
protected:
    void SetUp() override {
        StartEngineForTest();
        InitFontUnit();
        Clear();
        dir = FreshFolder(std::string("fonts-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    }
    // The corners are part of the box; a last row or column left unpainted would count as drawn.
    void Clear() { FillBoxColor(0, 0, 799, 599, Background); }
    std::string WriteFont(const std::string& name, const std::string& bytes) {
        WriteWholeFile(dir + "/" + name, bytes);
        return dir + "/" + name;
    }
    void Load(const std::string& bytes) { LoadFont(WriteFont("font.bin", bytes)); }
    // Every pixel not at Background, with a check that it holds `c`.
    PixelSet Drawn(Color16 c = Ink) {
        PixelSet s;
        for (int y = 0; y < 600; ++y)
            for (int x = 0; x < 800; ++x)
                if (FrameGetPixel(x, y) != Background) {
                    // A pixel of the wrong colour fails here but still enters the set, so colour
                    // and position are checked apart.
                    EXPECT_EQ(FrameGetPixel(x, y), c) << x << "," << y;
                    s.insert({x, y});
                }
        return s;
    }
    std::string dir;
};

std::string BuiltinBytes() { return std::string(reinterpret_cast<const char*>(BuiltinFont), FontBytes); }

// A font in which glyph b has row 0 = b, row 1 = ~b and the other rows
// blank, so that every glyph tells which byte drew it.
std::string NumberedFont() {
    std::string f(FontBytes, '\0');
    // Glyph 0x41 gets rows 41 and BE. Even glyph 0 shows, because its second row is FF.
    for (int b = 0; b < 256; ++b) {
        f[b * 16] = static_cast<char>(b);
        f[b * 16 + 1] = static_cast<char>(~b);
    }
    return f;
}

// The ink of `glyph` (16 bytes) placed with its cell's top-left at (x, y).
PixelSet GlyphPixels(const std::uint8_t* glyph, int x, int y) {
    PixelSet s;
    // The highest bit is the leftmost pixel: a row of 0x10 matches at c = 3 and lands on x + 3.
    for (int r = 0; r < 16; ++r)
        for (int c = 0; c < 8; ++c)
            if (glyph[r] & (0x80 >> c)) s.insert({x + c, y + r});
    return s;
}

TEST_F(Fonts, BuiltinFontIsTheVgaRomFont) {
    EXPECT_STREQ(BuiltinFontName, "8x16 VGA Fixed Font");
    // Rows run from top to bottom. The 0x10 in row 2 is a single pixel, at (13, 22) once the
    // letter is drawn at (10, 20).
    const std::uint8_t a[16] = {0x00, 0x00, 0x10, 0x38, 0x6C, 0xC6, 0xC6, 0xFE,
                                0xC6, 0xC6, 0xC6, 0xC6, 0x00, 0x00, 0x00, 0x00};
    for (int r = 0; r < 16; ++r) {
        EXPECT_EQ(BuiltinFont[0x41 * 16 + r], a[r]) << "A row " << r;
        EXPECT_EQ(BuiltinFont[0xDB * 16 + r], 0xFF) << "full block row " << r;
        EXPECT_EQ(BuiltinFont[r], 0x00) << "glyph 0 row " << r;
    }
    DrawTextBuiltin(10, 20, "A", Ink);
    EXPECT_EQ(Drawn(), GlyphPixels(a, 10, 20));
}

TEST_F(Fonts, LoadedAndBuiltinTextSetTheSamePixelsWithTheSameGlyphs) {
    Load(BuiltinBytes());
    std::string all;
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    // All 256 glyphs in one line would need 2048 pixels and pass the length limit. Parts of 90, 90
    // and 76 end at x = 722 at the latest.
    for (int row = 0; row < 3; ++row) {
        std::string part = all.substr(static_cast<std::size_t>(row) * 90, 90);
        Clear();
        DrawTextBuiltin(3, static_cast<std::int16_t>(row * 40), part, Ink);
        PixelSet builtin = Drawn();
        Clear();
        DrawText(3, static_cast<std::int16_t>(row * 40), part, Ink);
        EXPECT_EQ(Drawn(), builtin);
        // And each glyph sits in its own cell, 8 pixels on from the last.
        PixelSet want;
        for (std::size_t i = 0; i < part.size(); ++i) {
            PixelSet g = GlyphPixels(BuiltinFont + 16 * static_cast<std::uint8_t>(part[i]), 3 + 8 * static_cast<int>(i),
                                     row * 40);
            want.insert(g.begin(), g.end());
        }
        // Equal sets alone would also pass if both operations were wrong in the same way, so the
        // pixels are compared with the font bytes too.
        EXPECT_EQ(builtin, want);
    }
}

TEST_F(Fonts, OpaqueTextPaintsWholeCellsOnePixelRightAndDown) {
    Load(BuiltinBytes());
    DrawTextOpaque(10, 20, "Ab", Ink, Paper);
    // Drawing at (10, 20) puts the first cell at (11, 21) and the second 8 pixels on, at 19.
    // Together they cover x 11 to 26 and y 21 to 36.
    PixelSet ink = GlyphPixels(BuiltinFont + 16 * 'A', 11, 21);
    PixelSet b = GlyphPixels(BuiltinFont + 16 * 'b', 19, 21);
    ink.insert(b.begin(), b.end());
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x) {
            bool inCells = x >= 11 && x <= 26 && y >= 21 && y <= 36;
            Color16 want = !inCells ? Background : ink.count({x, y}) ? Ink : Paper;
            ASSERT_EQ(FrameGetPixel(x, y), want) << x << "," << y;
        }
}

TEST_F(Fonts, EmptyTextAndTheBlankLoadedFontDrawNothing) {
    DrawText(10, 10, "", Ink);
    DrawTextOpaque(10, 10, "", Ink, Paper);
    DrawTextBuiltin(10, 10, "", Ink);
    // Nothing loaded yet: every glyph of the loaded font is blank.
    DrawText(10, 10, "Hello", Ink);
    EXPECT_TRUE(Drawn().empty());
}

TEST_F(Fonts, BlankGlyphsStillAdvanceAndNoByteIsAControlCode) {
    Load(NumberedFont());
    // The length is given because the text holds a zero byte, at which a plain C string would end
    // after one character.
    const std::string text("\x0A\x00\x0D\x80\xFF", 5);
    DrawText(100, 50, text, Ink);
    PixelSet want;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The fourteen rows not listed are zero, as in the numbered font.
        std::uint8_t glyph[16] = {static_cast<std::uint8_t>(text[i]), static_cast<std::uint8_t>(~text[i])};
        PixelSet g = GlyphPixels(glyph, 100 + 8 * static_cast<int>(i), 50);
        want.insert(g.begin(), g.end());
    }
    EXPECT_EQ(Drawn(), want);
}

TEST_F(Fonts, TextIsCutAtTheScreenEdges) {
    // With full cells the visible part is a plain rectangle. Two characters at (795, 300) leave
    // columns 795 to 799, and two at (-5, -5) leave x and y from 0 to 10.
    Load(std::string(FontBytes, '\xFF'));  // every glyph a full cell
    struct Case {
        int x, y, length;
    } cases[] = {{795, 300, 2}, {-3, 10, 1}, {400, 590, 3}, {300, -9, 1}, {-5, -5, 2}, {790, 595, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        std::string text(static_cast<std::size_t>(c.length), 'W');
        // The offset is (1, 1) for opaque text, whose cells sit one pixel right and down, and (0,
        // 0) for the other two.
        auto cell = [&](int dx, int dy) {
            PixelSet s;
            for (int y = c.y + dy; y < c.y + dy + 16; ++y)
                for (int x = c.x + dx; x < c.x + dx + 8 * c.length; ++x)
                    if (x >= 0 && x <= 799 && y >= 0 && y <= 599) s.insert({x, y});
            return s;
        };
        Clear();
        DrawText(static_cast<std::int16_t>(c.x), static_cast<std::int16_t>(c.y), text, Ink);
        EXPECT_EQ(Drawn(), cell(0, 0));
        Clear();
        // In the built-in font W is not a full cell, so glyph 0xDB, the solid block, takes its
        // place.
        DrawTextBuiltin(static_cast<std::int16_t>(c.x), static_cast<std::int16_t>(c.y), std::string(text.size(), '\xDB'), Ink);
        EXPECT_EQ(Drawn(), cell(0, 0));
        Clear();
        // Paper and ink are the same here because Drawn accepts one colour only.
        DrawTextOpaque(static_cast<std::int16_t>(c.x), static_cast<std::int16_t>(c.y), text, Ink, Ink);
        EXPECT_EQ(Drawn(), cell(1, 1));
    }
    // Far right: positions past 32767 are not wrapped back onto the screen.
    Clear();
    // The character at index 96 starts at 32768, one past the largest 16-bit position.
    DrawText(32000, 100, std::string(200, 'W'), Ink);
    DrawTextBuiltin(32000, 100, std::string(200, '\xDB'), Ink);
    DrawTextOpaque(32000, 100, std::string(200, 'W'), Ink, Ink);
    EXPECT_TRUE(Drawn().empty());
}

TEST_F(Fonts, TextsAreCutAt255Bytes) {
    Load(std::string(FontBytes, '\xFF'));
    // From x = -1600 characters 200 .. 254 land on x = 0 .. 439; a 256th
    // would start at x = 440.
    DrawText(-1600, 0, std::string(300, 'W'), Ink);
    PixelSet s = Drawn();
    // The next check reads the last element, which an empty set does not have.
    ASSERT_FALSE(s.empty());
    // Pairs are ordered by x first, so the last one holds the rightmost column: -1600 + 8 * 254 +
    // 7 = 439.
    EXPECT_EQ(s.rbegin()->first, 439);
    // The visible 55 cells are 440 columns of 16 rows, with no gap between them.
    EXPECT_EQ(s.size(), 440u * 16);
}

TEST_F(Fonts, TextLeavesTheDrawingColoursAlone) {
    // Neither value equals Ink or Paper, so a text operation that sets these colours for its own
    // use and does not restore them is noticed.
    SetFillColor(0x1111);
    SetLineColor(0x2222);
    Load(BuiltinBytes());
    DrawText(0, 0, "x", Ink);
    DrawTextOpaque(0, 20, "x", Ink, Paper);
    DrawTextBuiltin(0, 40, "x", Ink);
    EXPECT_EQ(DrawingState.fillColor, 0x1111);
    EXPECT_EQ(GetLineColor(), 0x2222);
}

TEST_F(Fonts, LoadFontTakesTheFirst4096BytesOfItsFile) {
    std::string numbered = NumberedFont();
    // The extra bytes are all FF, so any that got into the table would spoil the comparison.
    Load(numbered + std::string(100, '\xFF'));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(LoadedFont), FontBytes), numbered);
    // Each load replaces the table whole.
    Load(BuiltinBytes());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(LoadedFont), FontBytes), BuiltinBytes());
}

TEST_F(Fonts, LoadFontOfAShortOrMissingFileEndsTheProgram) {
    // One byte too few already fails, as a read error, while a missing file fails earlier, at the
    // open, with its own code.
    std::string shortFont = WriteFont("short.bin", std::string(FontBytes - 1, '\x11'));
    EXPECT_EXIT(LoadFont(shortFont), ::testing::ExitedWithCode(IoReadError), "Runtime error 100: read .*short.bin");
    EXPECT_EXIT(LoadFont(dir + "/vn.bin"), ::testing::ExitedWithCode(IoFileNotFound), "Runtime error 2: open");
}

}  // namespace
