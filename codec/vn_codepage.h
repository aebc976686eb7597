// The code page of the installer's font vn.bin (docs/vn-codepage.md):
// printable ASCII as it is, the Vietnamese letters at their bytes, and the
// VGA font's glyphs (code page 437) at the bytes that keep them. Both ways:
// texts people write (UTF-8, composed or with combining marks) become the
// bytes the pages draw, and bytes become Unicode for what leaves the
// installer's own drawing (file names, a shell link's description).
#pragma once

#include <string>

// UTF-8 to font bytes, for the texts the pages draw. False when a letter
// has no byte in the font (a toned capital, a letter of another script, a
// control character, a VGA symbol) or the text is not UTF-8: badLetter then
// holds that letter as written (with its combining marks), or the bytes
// that are not UTF-8; out is cleared.
bool Utf8ToFontBytes(const std::string& utf8, std::string& out, std::string& badLetter);

// A letter as a message names it: U+XXXX for each code point, or \xNN for
// bytes that are not UTF-8.
std::string CodePointsOf(const std::string& letter);

// Each byte as the glyph the font draws for it, in UTF-8: 00-7F as they
// are, FF (a blank glyph) as a no-break space.
std::string FontBytesToUtf8(const std::string& bytes);

// A UTF-8 name in the font's bytes where a glyph shows the code point (a
// letter on two places comes at its Vietnamese one), and standIn for every
// code point the font lacks and every byte that is not UTF-8.
std::string Utf8ToFontShown(const std::string& text, char standIn = '?');

// A UTF-8 text in printable ASCII, as Vietnamese is written without its
// marks ("Học Toán" is "Hoc Toan", đ is d): for texts that Windows shows
// in whatever code page it has. standIn for any other letter.
std::string Utf8ToPlainAscii(const std::string& text, char standIn = '?');
