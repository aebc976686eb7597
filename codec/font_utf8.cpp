#include "codec/font_utf8.h"

#include <cstdint>
#include <cstring>

namespace {

// The letter of each glyph from 80 to FF.
const char* const HighGlyphs[128] = {
    "Ç", "ü", "é", "â", "ä", "à", "å", "ç", "ê", "ë", "è", "ï", "î", "ì", "Ä", "Å",  // 80
    "É", "æ", "Æ", "ô", "ö", "ò", "û", "ù", "ÿ", "Ö", "Ü", "¢", "£", "¥", "₧", "ƒ",  // 90
    "ă", "â", "ê", "ô", "ơ", "ư", "đ", "à", "ả", "ã", "á", "ạ", "Ă", "Â", "Ê", "Ô",  // A0
    "Ơ", "ằ", "ẳ", "ẵ", "ắ", "ặ", "Ư", "Đ", "╕", "╣", "ầ", "ẩ", "ẫ", "ấ", "ậ", "┐",  // B0
    "└", "┴", "┬", "├", "─", "┼", "╞", "╟", "╚", "╔", "╩", "╦", "╠", "è", "ẻ", "ẽ",  // C0
    "é", "ẹ", "ề", "ể", "ễ", "ế", "ệ", "ì", "ỉ", "┘", "┌", "█", "ĩ", "í", "ị", "ò",  // D0
    "α", "ỏ", "õ", "ó", "ọ", "ồ", "ổ", "ỗ", "ố", "ộ", "ờ", "ở", "ỡ", "ớ", "ợ", "ù",  // E0
    "≡", "ủ", "ũ", "ú", "ụ", "ừ", "ử", "ữ", "ứ", "ự", "ỳ", "ỷ", "ỹ", "ý", "ỵ", "\xC2\xA0",  // F0
};

// One code point from text at pos, strictly; false (pos one byte on) for
// a byte that does not start a whole UTF-8 sequence.
bool NextCodePoint(const std::string& text, std::size_t& pos, std::uint32_t& cp) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char b = byte(pos);
    int extra = b < 0x80 ? 0 : (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : -1;
    if (extra < 0 || pos + static_cast<std::size_t>(extra) >= text.size()) {
        ++pos;
        return false;
    }
    cp = extra == 0 ? b : extra == 1 ? b & 0x1Fu : extra == 2 ? b & 0x0Fu : b & 0x07u;
    for (int i = 1; i <= extra; ++i) {
        unsigned char c = byte(pos + static_cast<std::size_t>(i));
        if ((c & 0xC0) != 0x80) {
            ++pos;
            return false;
        }
        cp = cp << 6 | (c & 0x3Fu);
    }
    static const std::uint32_t least[4] = {0, 0x80, 0x800, 0x10000};
    if (cp < least[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++pos;
        return false;
    }
    pos += static_cast<std::size_t>(extra) + 1;
    return true;
}

// The font's byte for a code point; 0 when it has none.
unsigned char FontByteOf(std::uint32_t cp, const std::string& utf8) {
    if (cp < 0x80) return static_cast<unsigned char>(cp);
    // The Vietnamese places come after the VGA ones that show the same
    // letter: searched from the top, they win.
    for (int b = 0xFF; b >= 0x80; --b)
        if (utf8 == HighGlyphs[b - 0x80]) return static_cast<unsigned char>(b);
    return 0;
}

}  // namespace

std::string FontBytesToUtf8(const std::string& bytes) {
    std::string out;
    for (char ch : bytes) {
        unsigned char c = static_cast<unsigned char>(ch);
        if (c < 0x80) out += ch;
        else out += HighGlyphs[c - 0x80];
    }
    return out;
}

std::string Utf8ToFontShown(const std::string& text, char standIn) {
    std::string out;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t start = pos;
        std::uint32_t cp = 0;
        if (!NextCodePoint(text, pos, cp)) {
            out += standIn;
            continue;
        }
        unsigned char b = FontByteOf(cp, text.substr(start, pos - start));
        out += b != 0 || cp == 0 ? static_cast<char>(b) : standIn;
    }
    return out;
}

bool IsValidUtf8(const std::string& text) {
    std::size_t pos = 0;
    std::uint32_t cp = 0;
    while (pos < text.size())
        if (!NextCodePoint(text, pos, cp)) return false;
    return true;
}
