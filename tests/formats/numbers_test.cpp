// Numbers in text: one table of texts through each reader, and the readers
// of the checksum list and the install record that take them.
#include "formats/numbers.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

TEST(Numbers, DecimalsRefuseJunkAndOverflow) {
    const std::uint64_t Max = UINT64_MAX;
    struct Case {
        const char* text;
        std::uint64_t max;
        bool plain, canonical;  // ParseDecimal, ParseCanonicalDecimal
        std::uint64_t value;
    } cases[] = {
        {"0", Max, true, true, 0},
        {"42", Max, true, true, 42},
        {"042", Max, true, false, 42},
        {"00", Max, true, false, 0},
        {"", Max, false, false, 0},
        {"+1", Max, false, false, 0},
        {"-1", Max, false, false, 0},
        {" 1", Max, false, false, 0},
        {"1 ", Max, false, false, 0},
        {"1e3", Max, false, false, 0},
        {"0x10", Max, false, false, 0},
        {"\xD9\xA1", Max, false, false, 0},  // an Arabic-Indic one
        {"2147483647", 2147483647, true, true, 2147483647},
        {"2147483648", 2147483647, false, false, 0},
        {"18446744073709551615", Max, true, true, Max},
        {"18446744073709551616", Max, false, false, 0},  // wraps to 0 in 64 bits
        {"99999999999999999999", Max, false, false, 0},
        {"000000000000000000000000001", Max, true, false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::uint64_t v = 7;
        EXPECT_EQ(ParseDecimal(c.text, c.max, v), c.plain);
        if (c.plain) {
            EXPECT_EQ(v, c.value);
        }
        else EXPECT_EQ(v, 7u) << "a refused text leaves the value";
        v = 7;
        EXPECT_EQ(ParseCanonicalDecimal(c.text, c.max, v), c.canonical);
        if (c.canonical) {
            EXPECT_EQ(v, c.value);
        }
    }
}

TEST(Numbers, HexIsExactlyItsDigitsInLowerCase) {
    struct Case {
        const char* text;
        int digits;
        bool ok;
        std::uint64_t value;
    } cases[] = {
        {"00ff12ab", 8, true, 0x00ff12ab},   {"ffffffff", 8, true, 0xffffffff}, {"00FF12AB", 8, false, 0},
        {"0ff12ab", 8, false, 0},            {"000ff12ab", 8, false, 0},        {"00ff12ag", 8, false, 0},
        {" 0ff12ab", 8, false, 0},           {"-0000001", 8, false, 0},         {"", 8, false, 0},
        {"ffffffffffffffff", 16, true, UINT64_MAX}, {"a", 1, true, 10},       {"a", 0, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::uint64_t v = 0;
        EXPECT_EQ(ParseLowerHex(c.text, c.digits, v), c.ok);
        if (c.ok) {
            EXPECT_EQ(v, c.value);
        }
    }
    // The writer, against the C library's "%08x".
    for (std::uint32_t v : {0u, 1u, 0xabcu, 0x7fffffffu, 0xffffffffu}) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%08x", v);
        EXPECT_EQ(LowerHex(v, 8), buf);
        std::uint64_t back = 0;
        EXPECT_TRUE(ParseLowerHex(LowerHex(v, 8), 8, back));
        EXPECT_EQ(back, v);
    }
}

}  // namespace
