// The texts that leave the program for the shell: UTF-8 to UTF-16 and
// back for wide names, and the font's code page as Unicode for a link's
// description.
#include "tests/support/lnk_info.h"

#include "graphics/vn_code_page.h"
#include "platform/wide_text.h"

#include <gtest/gtest.h>

namespace {

TEST(WideText, WellFormedTextGoesThereAndBack) {
    const std::pair<const char*, std::u16string> cases[] = {
        {"C:\\mavo", u"C:\\mavo"},
        {"Nguy\xE1\xBB\x85n", u"Nguy\u1EC5n"},                  // ễ: three bytes, one unit
        {"M\xC3\xA0n h\xC3\xACnh", u"M\u00E0n h\u00ECnh"},       // à, ì: two bytes
        {"\xF0\x9F\x93\x9A", std::u16string{0xD83D, 0xDCDA}},   // a book: four bytes, a surrogate pair
        {"", u""},
    };
    for (const auto& [utf8, utf16] : cases) {
        EXPECT_TRUE(IsUtf8(utf8)) << utf8;
        EXPECT_EQ(Utf8ToUtf16(utf8), utf16) << utf8;
        EXPECT_EQ(Utf16ToUtf8(utf16), utf8) << utf8;
    }
}

// A bad byte never vanishes: it becomes U+FFFD, so a bad name cannot turn
// into another good one.
TEST(WideText, MalformedBytesBecomeReplacementCharacters) {
    const std::pair<std::string, std::u16string> cases[] = {
        {"a\xFF" "b", u"a\uFFFDb"},
        {"\xC3", u"\uFFFD"},                          // cut after its lead byte
        {"\xE1\xBB", u"\uFFFD\uFFFD"},                // cut in the middle
        {"\xC0\xAF", u"\uFFFD\uFFFD"},                // an overlong "/"
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},      // a surrogate written as UTF-8
        {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // past U+10FFFF
        {"\x80x", u"\uFFFDx"},                         // a lone continuation byte
    };
    for (const auto& [utf8, utf16] : cases) {
        EXPECT_FALSE(IsUtf8(utf8));
        EXPECT_EQ(Utf8ToUtf16(utf8), utf16);
    }
    EXPECT_EQ(Utf16ToUtf8(std::u16string{u'a', 0xD800, u'b'}), "a\xEF\xBF\xBD" "b");  // an unpaired surrogate
    EXPECT_TRUE(IsUtf8("\xEF\xBF\xBD"));  // U+FFFD written out is itself well formed
}

TEST(WideText, Windows1252BytesAsUtf8MatchIconv) {
    std::string bytes;
    for (int b = 0x20; b < 0x100; ++b)
        if (b != 0x7F && b != 0x81 && b != 0x8D && b != 0x8F && b != 0x90 && b != 0x9D) bytes += static_cast<char>(b);
    std::string hex;
    for (unsigned char c : bytes) {
        char h[8];
        std::snprintf(h, sizeof h, "\\%03o", c);
        hex += h;
    }
    const std::string want = lnk::Output("printf '" + hex + "' | iconv -f WINDOWS-1252 -t UTF-8");
    ASSERT_FALSE(want.empty());
    EXPECT_EQ(Cp1252ToUtf8(bytes), want);
}

// The font's code page: the letters its page fixes, and the VGA glyphs it
// keeps, as code page 437 has them (iconv's table).
TEST(VnCodePage, FixedLettersAndKeptGlyphs) {
    EXPECT_EQ(VnTextUtf8("MAVO version Demo"), "MAVO version Demo");
    EXPECT_EQ(VnTextUtf8("Ch\xA7o m\xF5ng B\xABn \xA6\xD5n v\xEDi"), "Chào mừng Bạn đến với");
    EXPECT_EQ(VnTextUtf8("Tr\xD7nh c\xA7i \xA6\xB5t b\xDE h\xF1y b\xE1 b\xEBi ng\xA5\xEAi d\xEFng"),
              "Trình cài đặt bị hủy bỏ bởi người dùng");
    EXPECT_EQ(VnTextUtf8("\xA0\xAC\xAD\xAE\xAF\xB0\xB6\xB7"), "ăĂÂÊÔƠƯĐ");
    std::string kept;
    for (int b = 0x80; b <= 0x9F; ++b) kept += static_cast<char>(b);
    for (int b : {0xB8, 0xB9, 0xBF, 0xC0, 0xC5, 0xCC, 0xD9, 0xDA, 0xDB, 0xE0, 0xF0}) kept += static_cast<char>(b);
    std::string hex;
    for (unsigned char c : kept) {
        char h[8];
        std::snprintf(h, sizeof h, "\\%03o", c);
        hex += h;
    }
    const std::string want = lnk::Output("printf '" + hex + "' | iconv -f CP437 -t UTF-8");
    ASSERT_FALSE(want.empty());
    EXPECT_EQ(VnTextUtf8(kept), want);
}

}  // namespace
