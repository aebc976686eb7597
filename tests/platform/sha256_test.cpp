// SHA-256 as the platform takes it: the published test vectors, the same
// digest however the bytes are split, and coreutils' sha256sum as an
// outside reader on bytes of every value. Our own digest on the SHA
// instructions (Setup.exe's where the processor has them) against
// OpenSSL's on every length around the block and its padding.
#include "platform/sha256.h"
#include "platform/sha256_blocks.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>

namespace {

TEST(Sha256, ThePublishedVectors) {
    struct Case {
        std::string bytes;
        const char* digest;
    };
    // The third message is 56 bytes: the 0x80 byte and the 8-byte length no longer fit in its
    // 64-byte block, so padding takes a second one.
    const Case cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const Case& c : cases) EXPECT_EQ(Sha256Hex(c.bytes.data(), c.bytes.size()), c.digest) << c.bytes.size();
}

// The same n and seed give the same bytes on every run, so a failure can be repeated.
std::string RandomBytes(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>(rng() & 0xFF);
    return s;
}

TEST(Sha256, PiecesGiveTheDigestOfTheWhole) {
    const std::string bytes = RandomBytes(70001, 5);
    const std::string whole = Sha256Hex(bytes.data(), bytes.size());
    // One byte at a time, then one below, at and above the 64-byte block, then many blocks per
    // call; 70001 bytes in pieces of 4096 end with one of 369.
    for (std::size_t piece : {1u, 63u, 64u, 65u, 4096u}) {
        Sha256State s;
        ASSERT_TRUE(Sha256Begin(s));
        for (std::size_t at = 0; at < bytes.size(); at += piece)
            Sha256Add(s, bytes.data() + at, std::min(piece, bytes.size() - at));
        // An empty piece after the data must leave the digest unchanged.
        Sha256Add(s, bytes.data(), 0);
        EXPECT_EQ(Sha256End(s), whole) << piece;
    }
    // A state given up without Sha256End must have its context back at 0.
    Sha256State dropped;
    ASSERT_TRUE(Sha256Begin(dropped));
    Sha256Add(dropped, "x", 1);
    Sha256Drop(dropped);
    EXPECT_EQ(dropped.context, 0u);
}

TEST(Sha256, AgreesWithSha256sum) {
    const std::string path = ::testing::TempDir() + "/sha256-oracle.bin";
    // 55 bytes are the most that pad within one block (55 + 1 + 8 = 64); 56 need a second.
    for (std::size_t n : {0u, 1u, 55u, 56u, 64u, 100000u}) {
        const std::string bytes = RandomBytes(n, static_cast<unsigned>(n + 1));
        std::FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        // Closing flushes the buffered bytes, which sha256sum must find in the file.
        std::fclose(f);
        std::FILE* p = ::popen(("sha256sum '" + path + "'").c_str(), "r");
        ASSERT_NE(p, nullptr);
        char line[128] = {};
        ASSERT_NE(std::fgets(line, sizeof line, p), nullptr);
        ::pclose(p);
        // The output line starts with 64 hex digits; the file name after them is cut off.
        EXPECT_EQ(Sha256Hex(bytes.data(), bytes.size()), std::string(line, 64)) << n;
    }
}

TEST(Sha256, OurInstructionsAgreeWithOpenSsl) {
    if (!Sha256BlocksAvailable()) GTEST_SKIP() << "this processor has no SHA instructions";
    auto ours = [](const std::string& bytes, std::size_t piece) {
        Sha256Blocks s;
        Sha256BlocksBegin(s);
        for (std::size_t at = 0; at < bytes.size(); at += piece)
            Sha256BlocksAdd(s, bytes.data() + at, std::min(piece, bytes.size() - at));
        return Sha256BlocksEnd(s);
    };
    EXPECT_EQ(ours("abc", 3), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(ours(std::string(1000000, 'a'), 4096),
              "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
    const std::string bytes = RandomBytes(1 << 20, 9);
    for (std::size_t n = 0; n <= 300; ++n) {
        const std::string part = bytes.substr(0, n);
        EXPECT_EQ(ours(part, 1 + n % 70), Sha256Hex(part.data(), part.size())) << n;
    }
    for (std::size_t piece : {1u, 64u, 1000u, 65536u, 1u << 20})
        EXPECT_EQ(ours(bytes, piece), Sha256Hex(bytes.data(), bytes.size())) << piece;
}

}  // namespace
