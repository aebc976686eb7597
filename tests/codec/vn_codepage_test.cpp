// The font's code page: texts as people write them become the bytes the
// pages draw; what the font cannot draw is refused and named.
#include "codec/vn_codepage.h"
#include "installer/settings.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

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

// The table users read (docs/vn-codepage.md): each letter it gives a byte
// converts to that byte.
TEST(VnCodePage, EveryLetterOfTheDocumentedTableHasItsByte) {
    std::ifstream in(std::string(MAVO_SOURCE_DIR) + "/docs/vn-codepage.md");
    std::string line;
    int letters = 0;
    while (std::getline(in, line)) {
        // "| A7–AB | à ả ã á ạ |", "| B6, B7 | Ư Đ |", "| DF | ò |"
        if (line.rfind("| ", 0) != 0 || line.find("VGA") != std::string::npos || line.find("blank") != std::string::npos)
            continue;
        std::size_t bar = line.find(" | ", 2);
        if (bar == std::string::npos) continue;
        std::string bytes = line.substr(2, bar - 2), cell = line.substr(bar + 3);
        cell = cell.substr(0, cell.find(" |"));
        unsigned first = 0, last = 0;
        char sep[8] = {};
        if (std::sscanf(bytes.c_str(), "%2X%3[^0-9A-F]%2X", &first, sep, &last) == 3) {
        } else if (std::sscanf(bytes.c_str(), "%2X", &first) == 1 && bytes.size() == 2) {
            last = first;
        } else {
            continue;
        }
        std::istringstream words(cell);
        std::vector<std::string> shown;
        for (std::string w; words >> w;) shown.push_back(w);
        if (first < 0xA0 || shown.size() != last - first + 1) continue;
        for (unsigned b = first; b <= last; ++b, ++letters)
            EXPECT_EQ(Font(shown[b - first]), std::string(1, static_cast<char>(b))) << line;
    }
    EXPECT_EQ(letters, 74) << "the 67 small letters and 7 capitals of the table";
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

// For the texts Windows shows in its own code page: Vietnamese without its
// marks, capitals kept, composed or combined alike; anything else a '?'.
TEST(VnCodePage, PlainAsciiIsTheLetterWithoutItsMarks) {
    const std::pair<const char*, const char*> cases[] = {
        {"MAVO", "MAVO"},
        {"Học Toán", "Hoc Toan"},
        {"Đường Ấn Ư Ơ Ă Â Ê Ô ĩ Ũ", "Duong An U O A A E O i U"},     // capitals the font lacks too
        {"Nguy\u1EC4n Tr\u1EA6n", "NguyEn TrAn"},                      // toned capitals
        {"Ho\u0323c To\u0061\u0301n", "Hoc Toan"},                    // combining marks
        {"Tiếng Việt 1.0 (C)", "Tieng Viet 1.0 (C)"},
        {"\u03A9 \u4E2D \u20AC", "? ? ?"},                            // other scripts and signs
        {"a\tb\x7f", "a?b?"},                                         // control characters
        {"caf\xC3", "caf?"},                                          // not UTF-8
        {"", ""},
    };
    for (const auto& [text, plain] : cases) EXPECT_EQ(Utf8ToPlainAscii(text), plain) << text;
}

}  // namespace
