// The code page of the installer's font vn.bin: printable ASCII as it is,
// the Vietnamese letters at the bytes of docs/vn-codepage.md, and the
// PC's letters of 80-9F that the font keeps from the VGA font. Texts
// people write (UTF-8, composed or with combining marks) become the bytes
// the pages draw. (The way back, for names: codec/font_utf8.h.)
#pragma once

#include <string>

// UTF-8 to font bytes. False when a letter has no byte in the font (a
// toned capital, a letter of another script, a control character) or the
// text is not UTF-8: badLetter then holds that letter as written (with
// its combining marks), or the bytes that are not UTF-8; out is cleared.
bool Utf8ToFontBytes(const std::string& utf8, std::string& out, std::string& badLetter);

// A letter as a message names it: U+XXXX for each code point, or \xNN for
// bytes that are not UTF-8.
std::string CodePointsOf(const std::string& letter);
