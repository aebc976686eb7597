/*
 * Converts text between UTF-8, UTF-16 and Windows-1252, keeping no state between calls. Decoding
 * rests on one strict step, NextUtf8, which Utf8ToUtf16 and IsUtf8 repeat along the string; it
 * moves the index on even when it fails, so their loops end. Encoding goes through AppendUtf8,
 * which Cp1252ToUtf8 reaches by way of UTF-16.
 */
#include "platform/wide_text.h"

#include <cstdint>

namespace {

constexpr char32_t Replacement = 0xFFFD;


}  // namespace

bool NextUtf8(const std::string& text, std::size_t& i, char32_t& cp) {
    const auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(text[k]); };
    std::uint8_t b = byte(i);
    // Continuation bytes 80 to BF cannot lead, C0 and C1 could only begin overlong forms, and F5
    // upwards would pass U+10FFFF.
    int extra = b < 0x80 ? 0 : b >= 0xF0 ? (b <= 0xF4 ? 3 : -1) : b >= 0xE0 ? 2 : b >= 0xC2 ? 1 : -1;
    if (extra < 0 || i + static_cast<std::size_t>(extra) >= text.size()) {
        ++i;
        return false;
    }
    // The mask keeps the lead byte's payload: 1F, 0F or 07 for one, two or three bytes to follow.
    char32_t v = extra == 0 ? b : b & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
        std::uint8_t c = byte(i + k);
        if ((c & 0xC0) != 0x80) {
            // Only the lead byte is skipped, so the byte that broke the sequence is tried next as
            // a start of its own.
            ++i;
            return false;
        }
        v = (v << 6) | (c & 0x3F);
    }
    // Overlong forms, surrogates and code points past U+10FFFF.
    if ((extra == 2 && v < 0x800) || (extra == 3 && (v < 0x10000 || v > 0x10FFFF)) || (v >= 0xD800 && v <= 0xDFFF)) {
        ++i;
        return false;
    }
    i += static_cast<std::size_t>(extra) + 1;
    cp = v;
    return true;
}

std::u16string Utf8ToUtf16(const std::string& text) {
    std::u16string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        // Set afresh each round, because NextUtf8 leaves cp alone when it fails.
        char32_t cp = Replacement;
        NextUtf8(text, i, cp);
        if (cp < 0x10000) {
            out += static_cast<char16_t>(cp);
        } else {
            // U+1F600 leaves F600 here: the upper bits 3D give D83D, the lower ten bits 200 give
            // DE00.
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        }
    }
    return out;
}

std::string Utf16ToUtf8(const std::u16string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t u = text[i];
        // A high surrogate at the very end, or without a low one after it, falls to the
        // replacement below.
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            u = 0x10000 + ((u - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            u = Replacement;
        }
        AppendUtf8(out, u);
    }
    return out;
}

bool IsUtf8(const std::string& text) {
    char32_t cp = 0;
    for (std::size_t i = 0; i < text.size();)
        if (!NextUtf8(text, i, cp)) return false;
    return true;
}

std::string Cp1252ToUtf8(const std::string& bytes) {
    // Windows-1252's letters of 80 to 9F; the five it leaves out stay
    // those C1 code points, as Windows maps them.
    static const char16_t High[32] = {0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x8D,   0x017D, 0x8F,
                                      0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};
    std::u16string wide;
    for (char c : bytes) {
        auto b = static_cast<unsigned char>(c);
        // Outside 80 to 9F a byte is its own code point; 80 becomes U+20AC, then E2 82 AC.
        wide += b >= 0x80 && b < 0xA0 ? High[b - 0x80] : static_cast<char16_t>(b);
    }
    return Utf16ToUtf8(wide);
}

void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}
