// The font's code page: texts as people write them become the bytes the
// pages draw; what the font cannot draw is refused and named.
#include "codec/vn_codepage.h"
#include "installer/settings.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Font(const std::string& utf8) {
    std::string out, bad;
    EXPECT_TRUE(Utf8ToFontBytes(utf8, out, bad)) << "refused at \"" << bad << "\"";
    return out;
}

// The build's own texts, written as their comments in settings.h read:
// the converter must give the bytes the pages have always drawn.
TEST(VnCodePage, TheBuildsTextsComeOutAsTheirBytes) {
    struct Case {
        const char* utf8;
        const char* bytes;
    } cases[] = {
        {"Bạn phải đồng ý với những điều khoản sau đây", LicenceLines[0]},
        {"trước khi cài đặt chương trình:", LicenceLines[1]},
        {"      1. Chương trình này miễn phí; bạn có thể sao chép", LicenceLines[2]},
        {"hữu, cũng không được sửa đổi chương trình.", LicenceLines[5]},
        {"Trần Quốc Bảo", CreditsLines[0]},
        {"Lớp K45, khoa Tin học", CreditsLines[1]},
        {"Đại học Bách khoa Hà Nội", CreditsLines[2]},
        {"Nguyễn Văn An", DefaultUserName},
        {"Hà Nội", DefaultUserPlace},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Font(c.utf8), c.bytes) << c.utf8;
    }
}

// Letters written with combining marks, in Unicode's order or another, or
// half composed (as keyboards and file systems leave them), are the same
// letter.
TEST(VnCodePage, CombiningMarksMakeTheSameLetter) {
    struct Case {
        const char* written;
        unsigned char byte;
    } cases[] = {
        {"\u1EAD", 0xBE},                // ậ composed
        {"a\u0323\u0302", 0xBE},         // a, dot below, circumflex (NFD)
        {"a\u0302\u0323", 0xBE},         // the marks the other way round
        {"\u00E2\u0323", 0xBE},          // â, dot below
        {"\u1EA1\u0302", 0xBE},          // ạ, circumflex
        {"o\u031B\u0323", 0xEE},         // ợ
        {"u\u031B\u0300", 0xF5},         // ừ
        {"e\u0302\u0303", 0xD4},         // ễ
        {"\u0111", 0xA6},                // đ
        {"A\u0306", 0xAC},               // Ă
        {"u\u0308", 0x81},               // ü, from the VGA font
        {"i\u0300", 0xD7},               // ì
        {"y\u0323", 0xFE},               // ỵ
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Font(c.written), std::string(1, static_cast<char>(c.byte))) << c.written;
    }
}

// Every byte the font has a letter for reads back as that letter, and that
// letter converts to the byte; the rest (controls, box drawing) has no
// letter.
TEST(VnCodePage, EveryLetterOfTheFontGoesBothWays) {
    int letters = 0;
    for (int b = 0; b < 256; ++b) {
        std::string byte(1, static_cast<char>(b)), utf8;
        bool letter = FontBytesToUtf8(byte, utf8);
        bool control = b < 0x20 || b == 0x7F;
        bool boxDrawing = (b >= 0xBF && b <= 0xCC) || (b >= 0xD9 && b <= 0xDB) || b == 0xB8 || b == 0xB9 ||
                          b == 0xE0 || b == 0xF0 || b == 0xFF;
        if (control || boxDrawing) {
            EXPECT_FALSE(letter) << std::hex << b;
            continue;
        }
        // 80-9F: the VGA letters the Vietnamese ones do not replace.
        if (!letter) {
            EXPECT_TRUE(b >= 0x80 && b <= 0x9F) << std::hex << b;
            continue;
        }
        ++letters;
        EXPECT_EQ(Font(utf8), byte) << std::hex << b;
    }
    EXPECT_GE(letters, 95 + 74);  // printable ASCII and the 74 Vietnamese letters at least
}

TEST(VnCodePage, WhatTheFontCannotDrawIsRefusedAndNamed) {
    struct Case {
        const char* text;
        const char* bad;     // the letter named
        const char* points;  // as a message names it
    } cases[] = {
        {"Học Toán Ấn", "\u1EA4", "U+1EA4"},                     // a toned capital
        {"Nguy\u1EC4n", "\u1EC4", "U+1EC4"},                      // Ễ
        {"A\u0302\u0301 b", "A\u0302\u0301", "U+0041 U+0302 U+0301"},  // Ấ with marks
        {"\u03A9mega", "\u03A9", "U+03A9"},                       // another script
        {"gi\u00E1 \u20AC", "\u20AC", "U+20AC"},                  // the euro sign
        {"\u4E2D", "\u4E2D", "U+4E2D"},
        {"tab\there", "\t", "U+0009"},                            // a control character
        {"del\x7f", "\x7f", "U+007F"},
        {"\u0301a", "\u0301", "U+0301"},                          // a mark on nothing
        {"q\u0301", "q\u0301", "U+0071 U+0301"},                  // a mark no letter takes
        {"D\u0306", "D\u0306", "U+0044 U+0306"},
        {"caf\xC3", "\xC3", "\\xC3"},                             // cut UTF-8
        {"\xC0\xAF", "\xC0\xAF", "\\xC0 \\xAF"},                  // overlong
        {"\xED\xA0\x80", "\xED\xA0\x80", "\\xED \\xA0 \\x80"},    // a surrogate
        {"\xF4\x90\x80\x80", "\xF4\x90\x80\x80", "\\xF4 \\x90 \\x80 \\x80"},  // beyond U+10FFFF
        {"ok\xFFok", "\xFF", "\\xFF"},
    };
    for (const Case& c : cases) {
        std::string out = "left over", bad;
        EXPECT_FALSE(Utf8ToFontBytes(c.text, out, bad)) << c.text;
        EXPECT_EQ(bad, c.bad) << c.text;
        EXPECT_EQ(out, "") << c.text;
        EXPECT_EQ(CodePointsOf(bad), c.points) << c.text;
    }
}

TEST(VnCodePage, ShownNamesStandInForWhatTheFontLacks) {
    EXPECT_EQ(Utf8ToFontBytesShown("H\u01B0\u1EDBng d\u1EABn.txt"), "H\xA5\xEDng d\xBCn.txt");
    EXPECT_EQ(Utf8ToFontBytesShown("\u4E2D\u6587.txt"), "??.txt");
    EXPECT_EQ(Utf8ToFontBytesShown("\u1EA4n"), "?n");
    EXPECT_EQ(Utf8ToFontBytesShown("a\xC3"), "a?");
}

}  // namespace
