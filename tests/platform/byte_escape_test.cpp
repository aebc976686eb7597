// Byte escaping: what each style writes, and that every byte string can be
// read back from what it writes.
#include "platform/byte_escape.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Case {
    std::string bytes;
    std::string inQuotes;
    std::string allHex;
};

TEST(ByteEscape, EachStyleWritesTheBytesSo) {
    const Case cases[] = {
        {"plain text 0-9 ~", "plain text 0-9 ~", "plain text 0-9 ~"},
        {"a\rb\x01\x1F", "a\\x0Db\\x01\\x1F", "a\\x0Db\\x01\\x1F"},
        {"\x7F\x80\xA6\xFF", "\\x7F\\x80\\xA6\\xFF", "\\x7F\\x80\\xA6\\xFF"},
        {"C:\\mavo \"x\"", "C:\\\\mavo \\\"x\\\"", "C:\\x5Cmavo \\x22x\\x22"},
        {std::string("\0z", 2), "\\x00z", "\\x00z"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EscapeBytes(c.bytes), c.inQuotes) << c.inQuotes;
        EXPECT_EQ(EscapeBytes(c.bytes, ByteEscape::InQuotes), c.inQuotes) << c.inQuotes;
        EXPECT_EQ(EscapeBytes(c.bytes, ByteEscape::AllHex), c.allHex) << c.allHex;
    }
}

// Reads escaped text back as a C string literal's body would be read.
bool Unescape(const std::string& text, std::string& out) {
    out.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        if (++i >= text.size()) return false;
        if (text[i] == '\\' || text[i] == '"') {
            out += text[i];
        } else if (text[i] == 'x' && i + 2 < text.size()) {
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            return false;
        }
    }
    return true;
}

TEST(ByteEscape, EveryByteComesBackAndTheTextIsPrintable) {
    std::string all;
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    all += "\\x41\"\\";  // text that looks like an escape stays text
    for (ByteEscape how : {ByteEscape::InQuotes, ByteEscape::AllHex}) {
        std::string text = EscapeBytes(all, how), back;
        for (char c : text) EXPECT_TRUE(c >= 32 && c < 127) << static_cast<int>(c);
        ASSERT_TRUE(Unescape(text, back));
        EXPECT_EQ(back, all);
        if (how == ByteEscape::AllHex) {
            EXPECT_EQ(text.find('"'), std::string::npos);
        }
    }
}

}  // namespace
