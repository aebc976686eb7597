/*
 * Draws strings from 8 x 16 bitmap glyphs, one PlotPixel call per pixel, using either the font
 * read by LoadFont or the built-in one. The drawing functions share GlyphRow for the bits and
 * TextLength for the limit on the string. Before LoadFont has run, DrawText plots nothing and
 * DrawTextOpaque plots only background.
 */
#include "graphics/fonts.h"

#include "platform/files.h"
#include "platform/short_string.h"
#include "graphics/drawing.h"
#include "graphics/pixel_plot.h"

#include <cstring>

std::uint8_t LoadedFont[FontBytes];

namespace {

// Bytes beyond MaxShortString are left out without any error.
inline std::size_t TextLength(const std::string& text) {
    return text.size() < MaxShortString ? text.size() : MaxShortString;
}

inline std::uint8_t GlyphRow(const std::uint8_t* font, char ch, int row) {
    // The cast keeps bytes from 128 up from becoming negative indexes where char is signed. Row 2
    // of 'A' (65) is at 65 * 16 + 2 = 1042.
    return font[static_cast<std::uint8_t>(ch) * GlyphHeight + row];
}

}  // namespace

void InitFontUnit() { std::memset(LoadedFont, 0, sizeof LoadedFont); }

void LoadFont(const std::string& fileName) {
    FileHandle f;
    OpenForRead(f, fileName);
    ReadBlock(f, LoadedFont, FontBytes);
    CloseFile(f);
}

void DrawText(std::int16_t x, std::int16_t y, const std::string& text, Color16 color) {
    std::size_t n = TextLength(text);
    // One screen row at a time across the whole string.
    for (int r = 0; r < GlyphHeight; ++r) {
        for (std::size_t i = 0; i < n; ++i) {
            std::uint8_t bits = GlyphRow(LoadedFont, text[i], r);
            if (bits == 0) continue;
            std::int32_t left = x + static_cast<std::int32_t>(8 * i);
            for (int c = 0; c < GlyphWidth; ++c)
                if (bits & (0x80 >> c)) PlotPixel(left + c, y + r, color);
        }
    }
}

void DrawTextOpaque(std::int16_t x, std::int16_t y, const std::string& text, Color16 foreground,
                    Color16 background) {
    std::size_t n = TextLength(text);
    for (std::size_t i = 0; i < n; ++i) {
        std::int32_t left = x + static_cast<std::int32_t>(8 * i);
        // Counting from 1 moves the cell one pixel right and down, so the glyph lookup
        // compensates: r - 1 picks the row, and 0x100 >> c tests 0x80 for c = 1 and 0x01 for c =
        // 8.
        for (int r = 1; r <= GlyphHeight; ++r) {
            std::uint8_t bits = GlyphRow(LoadedFont, text[i], r - 1);
            for (int c = 1; c <= GlyphWidth; ++c)
                PlotPixel(left + c, y + r, (bits & (0x100 >> c)) ? foreground : background);
        }
    }
}

// Needs no LoadFont call, since it never reads LoadedFont.
void DrawTextBuiltin(std::int16_t x, std::int16_t y, const std::string& text, Color16 color) {
    std::size_t n = TextLength(text);
    for (std::size_t i = 0; i < n; ++i) {
        std::int32_t left = x + static_cast<std::int32_t>(8 * i);
        for (int r = 0; r < GlyphHeight; ++r) {
            std::uint8_t bits = GlyphRow(BuiltinFont, text[i], r);
            for (int c = 0; c < GlyphWidth; ++c)
                if (bits & (0x80 >> c)) PlotPixel(left + c, y + r, color);
        }
    }
}

void ResetFonts() { InitFontUnit(); }
