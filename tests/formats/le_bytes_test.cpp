// Little-endian bytes, against the host's own layout of the integers (the
// tests run on little-endian x86, as Windows does; checked first).
#include "formats/le_bytes.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(LeBytes, ReadsAndWritesAsTheHostLaysIntegersOut) {
    const std::uint32_t one = 1;
    unsigned char probe[4];
    std::memcpy(probe, &one, 4);
    ASSERT_EQ(probe[0], 1) << "the oracle needs a little-endian host";
    const std::uint64_t values[] = {0, 1, 0x80, 0xFF, 0x1234, 0x80000000u, 0xFFFFFFFFu, 0x0123456789ABCDEFull,
                                    UINT64_MAX};
    for (std::uint64_t v : values) {
        SCOPED_TRACE(v);
        unsigned char host[8];
        std::memcpy(host, &v, 8);
        std::string bytes(reinterpret_cast<const char*>(host), 8);
        EXPECT_EQ(ReadLe64(bytes, 0), v);
        EXPECT_EQ(ReadLe32(bytes, 0), static_cast<std::uint32_t>(v));
        EXPECT_EQ(ReadLe16(bytes, 0), static_cast<std::uint16_t>(v));
        std::string out;
        AppendLe64(out, v);
        EXPECT_EQ(out, bytes);
        out.clear();
        AppendLe32(out, static_cast<std::uint32_t>(v));
        AppendLe16(out, static_cast<std::uint16_t>(v));
        EXPECT_EQ(out, bytes.substr(0, 4) + bytes.substr(0, 2));
        unsigned char stored[8] = {};
        StoreLe64(stored, v);
        EXPECT_EQ(std::memcmp(stored, host, 8), 0);
        std::string at(6, '\0');
        StoreLe32(at, 1, static_cast<std::uint32_t>(v));
        EXPECT_EQ(at.substr(1, 4), bytes.substr(0, 4));
        EXPECT_EQ(at[0], '\0');
        EXPECT_EQ(at[5], '\0');
    }
    // Bytes of 128 and above are read unsigned, whatever char is.
    EXPECT_EQ(ReadLe16(std::string("\xFF\x80"), 0), 0x80FF);
    EXPECT_EQ(ReadLe32(std::string("\xFE\xFF\xFF\xFF"), 0), 0xFFFFFFFEu);
}

}  // namespace
