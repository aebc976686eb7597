// CheckPackedFile: a whole packed file decodes to its size and ends where
// its data ends, and gives the CRC-32 of what it unpacks to; a packed file
// cut, lengthened or with another size in its header is not whole.
#include "codec/checksum_list.h"
#include "codec/packed_file.h"
#include "tests/support/install_media.h"
#include "tests/support/random_bytes.h"
#include "tests/support/sim_world.h"

#include <zlib.h>

#include <gtest/gtest.h>

#include <string>

namespace {

// Gives the expected CRC straight from zlib. The running value starts at 0, so an empty string
// gives 0, which the size 0 cases rely on.
std::uint32_t ZlibCrc(const std::string& s) {
    return static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(s.data()), static_cast<uInt>(s.size())));
}

TEST(CheckPackedFile, WholeFilesOfEverySizeGiveTheirCrcAndEndWhereTheirDataEnds) {
    std::string dir = FreshFolder("packed-check");
    // The runs 59 to 61 and 4095 to 4097 step across 60 and 4096 by one byte, so an off-by-one at
    // either limit shows.
    const std::size_t sizes[] = {0, 1, 2, 3, 59, 60, 61, 4095, 4096, 4097, 20000, 100003};
    // Raised just in the branch that is taken, so the text and random inputs use seeds 1 to 24
    // without repeats.
    int seed = 0;
    for (std::size_t size : sizes) {
        for (int kind = 0; kind < 3; ++kind) {
            std::string bytes = kind == 0 ? media::SampleText(size, ++seed)
                                : kind == 1 ? RandomBytes(size, ++seed)
                                            : std::string(size, 'a');
            std::string file = dir + "/f" + std::to_string(size) + "-" + std::to_string(kind) + ".daZ";
            media::Write(file, media::Packed("f.dat", bytes));
            PackedCheck c;
            ASSERT_TRUE(CheckPackedFile(file, c)) << size << " " << kind << ": " << c.problem;
            EXPECT_EQ(c.stored, "f.dat");
            EXPECT_EQ(c.size, static_cast<std::int32_t>(size));
            EXPECT_EQ(c.crc, ZlibCrc(bytes)) << size << " " << kind;
        }
    }
}

TEST(CheckPackedFile, FilesThatAreNotWholeSayWhy) {
    std::string dir = FreshFolder("packed-check-bad");
    const std::string bytes = media::SampleText(30000, 7);
    const std::string good = media::Packed("f.dat", bytes);
    // Writes another size over bytes 256 to 259, low byte first, and leaves the stream alone:
    // 30001 (0x7531) becomes 31 75 00 00. The cast to unsigned makes -5 shift as FB FF FF FF.
    auto withSize = [&](std::int32_t size) {
        std::string s = good;
        for (int i = 0; i < 4; ++i) s[256 + i] = static_cast<char>(static_cast<std::uint32_t>(size) >> (8 * i));
        return s;
    };
    struct Case {
        const char* what;
        std::string file;
        const char* problem;
    };
    // A size that is too small fails in two ways: with 0 the whole stream counts as bytes left
    // over, while 1000 stops in the middle of the data and is reported as damage.
    const Case cases[] = {
        {"cut in the header", good.substr(0, 200), "shorter than its 260-byte header"},
        {"cut in the stream", good.substr(0, good.size() / 2), "ends before the size"},
        {"last byte gone", good.substr(0, good.size() - 1), "damaged"},
        {"size 0", withSize(0), "bytes after the end of its packed data"},
        {"size 1000", withSize(1000), "damaged"},
        {"size one more", withSize(30001), "damaged"},
        {"negative size", withSize(-5), "negative size"},
        {"bytes added", good + std::string(100, '\0'), "bytes after the end of its packed data"},
        {"two bytes added", good + "ab", "bytes after the end of its packed data"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        media::Write(dir + "/x.daZ", c.file);
        PackedCheck r;
        EXPECT_FALSE(CheckPackedFile(dir + "/x.daZ", r));
        // Matched as a part of the message, so the words around it may change without breaking the
        // case.
        EXPECT_NE(r.problem.find(c.problem), std::string::npos) << r.problem;
    }
    PackedCheck r;
    EXPECT_FALSE(CheckPackedFile(dir + "/missing.daZ", r));
    EXPECT_EQ(r.problem, "no such file");
}

}  // namespace
