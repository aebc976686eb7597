// The two 8 x 16 bitmap fonts and the text operations. A glyph is 16 bytes,
// one per row from the top, bit 7 the leftmost pixel; a font is 256 glyphs
// in byte order. Text bytes select glyphs directly: there are no control
// codes. All text goes through PutPixel and so is clipped to the screen.
#pragma once

#include "platform/surface.h"

#include <cstdint>
#include <string>

constexpr int GlyphWidth = 8;
constexpr int GlyphHeight = 16;
constexpr int FontBytes = 256 * GlyphHeight;

// The VGA ROM font (code page 437), part of the program.
extern const char* const BuiltinFontName;  // "8x16 VGA Fixed Font"
extern const std::uint8_t BuiltinFont[FontBytes];

// Blank until LoadFont fills it.
extern std::uint8_t LoadedFont[FontBytes];

// Start-up: the built-in font is made current and the loaded font blank.
void InitFontUnit();

// Reads the first 4096 bytes of the file (strict: a missing or shorter
// file ends the program with a run-time I/O error).
void LoadFont(const std::string& fileName);

// Ink pixels of LoadedFont; the first cell's top-left pixel at (x, y).
void DrawText(std::int16_t x, std::int16_t y, const std::string& text, Color16 color);
// Whole cells of LoadedFont, ink and background; the first cell's
// top-left pixel at (x + 1, y + 1).
void DrawTextOpaque(std::int16_t x, std::int16_t y, const std::string& text, Color16 foreground,
                    Color16 background);
// Ink pixels of BuiltinFont; the first cell's top-left pixel at (x, y).
void DrawTextBuiltin(std::int16_t x, std::int16_t y, const std::string& text, Color16 color);

// The loaded font blank again, as at program start.
void ResetFonts();
