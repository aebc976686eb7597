// The font's code page as Unicode, for names and a shell link's
// description: the letters of docs/vn-codepage.md, the VGA glyphs elsewhere
// (iconv's CP437 is the oracle for those), and the stand-in where the font
// has no letter.
#include "codec/vn_codepage.h"
#include "tests/support/tool_run.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The installer's own texts, as the page reads them.
TEST(VnCodePageUnicode, TheInstallersTextsReadAsThePageSays) {
    struct Case {
        const char* bytes;
        const char* text;
    };
    const Case cases[] = {
        {"B\xA1y gi\xEA ch\xA5\xA4ng tr\xD7nh \xA6\x61ng ch\xD0p c\xAA\x63 file", "Bây giờ chương trình đang chép các file"},
        {"Tr\xD7nh c\xA7i \xA6\xB5t b\xDE h\xF1y b\xE1 b\xEBi ng\xA5\xEAi d\xEFng", "Trình cài đặt bị hủy bỏ bởi người dùng"},
        {"B\xABn mu\xE8n t\xABo Shortcut trong Windows kh\xA3ng ?", "Bạn muốn tạo Shortcut trong Windows không ?"},
        {"Nh\xBDp chu\xE9t v\xA7o", "Nhấp chuột vào"},
        {"C:\\Th\xA5 m\xF4\x63", "C:\\Thư mục"},
        {"Ch\xA7o m\xF5ng B\xABn \xA6\xD5n v\xEDi", "Chào mừng Bạn đến với"},
        {"\xAC\xAD\xAE\xAF\xB0\xB6\xB7", "ĂÂÊÔƠƯĐ"},
        {"\xA0\xAC\xAD\xAE\xAF\xB0\xB6\xB7", "ăĂÂÊÔƠƯĐ"},
        {"C:\\mavo", "C:\\mavo"},
        {"MAVO version Demo", "MAVO version Demo"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FontBytesToUtf8(c.bytes), c.text) << c.text;
        EXPECT_EQ(Utf8ToFontShown(c.text), c.bytes) << c.text;
    }
}

TEST(VnCodePageUnicode, TheVgaGlyphsAreCodePage437) {
    std::string vga;
    for (int b = 0x80; b <= 0x9F; ++b) vga += static_cast<char>(b);
    for (int b : {0xB8, 0xB9}) vga += static_cast<char>(b);
    for (int b = 0xBF; b <= 0xCC; ++b) vga += static_cast<char>(b);
    for (int b : {0xD9, 0xDA, 0xDB, 0xE0, 0xF0}) vga += static_cast<char>(b);
    std::string hex;
    for (char c : vga) {
        char h[8];
        std::snprintf(h, sizeof h, "\\%03o", static_cast<unsigned char>(c));  // octal: sh's printf has no hex escapes
        hex += h;
    }
    ToolRun r = RunCommand("printf '" + hex + "' | iconv -f CP437 -t UTF-8");
    ASSERT_EQ(r.code, 0);
    EXPECT_EQ(FontBytesToUtf8(vga), r.output);
}

TEST(VnCodePageUnicode, EveryByteComesBackAndLettersTheFontLacksAreStandIns) {
    for (int b = 0x20; b <= 0xFF; ++b) {
        std::string one(1, static_cast<char>(b));
        std::string back = Utf8ToFontShown(FontBytesToUtf8(one));
        // A letter on two places of the page (é at 82 and D0) comes back
        // at the Vietnamese one, the same letter.
        ASSERT_EQ(back.size(), 1u) << b;
        EXPECT_EQ(FontBytesToUtf8(back), FontBytesToUtf8(one)) << b;
        EXPECT_TRUE(back == one || (b < 0xA0 && static_cast<unsigned char>(back[0]) >= 0xA0)) << b;
    }
    struct Case {
        const char* text;
        const char* shown;
    };
    const Case cases[] = {
        {"Ấn bản.txt", "?n b\xA8n.txt"},     // a toned capital
        {"日本.txt", "??.txt"},              // no such letters at all
        {"e\xCC\x81.txt", "e?.txt"},         // a combining accent
        {"bad\xC3.txt", "bad?.txt"},         // not UTF-8
        {"\xC0\xAF", "??"},                  // an overlong "/"
        {"Hướng dẫn.txt", "H\xA5\xEDng d\xBCn.txt"},
    };
    for (const Case& c : cases) EXPECT_EQ(Utf8ToFontShown(c.text), c.shown) << c.text;
}

}  // namespace
