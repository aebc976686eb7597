// Prints the glyph the C++ code page gives each byte from 80 to FF, one
// line each: "XX HEX-OF-UTF-8", for code_page_matches_font.py.
#include "codec/vn_codepage.h"

#include <cstdio>
#include <string>

int main() {
    for (int b = 0x80; b <= 0xFF; ++b) {
        std::string utf8 = FontBytesToUtf8(std::string(1, static_cast<char>(b)));
        std::printf("%02X ", b);
        for (unsigned char c : utf8) std::printf("%02x", c);
        std::printf("\n");
    }
    return 0;
}
