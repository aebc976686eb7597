// The texts that leave the program for the shell: UTF-8 to UTF-16 and
// back for wide names (the font's code page as Unicode, for a link's
// description, is tested with the code page in tests/codec).
#include "tests/support/lnk_info.h"

#include "platform/wide_text.h"

#include <gtest/gtest.h>

namespace {

TEST(WideText, WellFormedTextGoesThereAndBack) {
    const std::pair<const char*, std::u16string> cases[] = {
        {"C:\\mavo", u"C:\\mavo"},
        {"Nguy\xE1\xBB\x85n", u"Nguy\u1EC5n"},                  // ễ: three bytes, one unit
        {"M\xC3\xA0n h\xC3\xACnh", u"M\u00E0n h\u00ECnh"},       // à, ì: two bytes
        {"\xF0\x9F\x93\x9A", std::u16string{0xD83D, 0xDCDA}},   // a book: four bytes, a surrogate pair
        {"\xF0\x9F\x98\x80", std::u16string{0xD83D, 0xDE00}},
        {"\xF4\x8F\xBF\xBF", std::u16string{0xDBFF, 0xDFFF}},   // U+10FFFF, the last
        {"\xEF\xBF\xBF", u"\uFFFF"},
        {"H\xC6\xB0\xE1\xBB\x9Bng d\xE1\xBA\xABn", u"H\u01B0\u1EDBng d\u1EABn"},  // Hướng dẫn
        {"abc", u"abc"},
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
        {"\x80", u"\uFFFD"},
        {"\xC0\x80", u"\uFFFD\uFFFD"},                // an overlong NUL
        {"\xE0\x80\x80", u"\uFFFD\uFFFD\uFFFD"},      // overlong in three bytes
        {"\xF8\x88\x80\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},  // five bytes, never UTF-8
        {"a\xFF", u"a\uFFFD"},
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

}  // namespace
