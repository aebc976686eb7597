// Between the font's code page (docs/vn-codepage.md: the Vietnamese
// letters of vn.bin, the VGA font's glyphs elsewhere) and UTF-8, for
// names: what the user typed becomes a file name, and a file name is
// shown in the font.
#pragma once

#include <string>

// Each byte as the letter its glyph shows: the Vietnamese letters as the
// page places them, the rest as the VGA font (code page 437) draws them,
// 00-7F as they are, FF (a blank glyph) as a no-break space.
std::string FontBytesToUtf8(const std::string& bytes);

// A UTF-8 text in the font's bytes where the font has the letter, and
// standIn for every letter it lacks and every byte that is not UTF-8.
std::string Utf8ToFontShown(const std::string& text, char standIn = '?');

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool IsValidUtf8(const std::string& text);
