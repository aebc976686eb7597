// The checksum list's text: what the writer writes reads back the same; the
// reader takes nothing else, and any change of a byte in a list is found.
#include "codec/checksum_list.h"

#include <zlib.h>

#include <gtest/gtest.h>

#include <string>

namespace {

// Both digests are 64 lowercase hex digits, the form a version 2 line takes. The refusal cases
// below cut ShaA to 63 digits, stretch it to 65, and put a capital B for its first letter, so ShaA
// has to go on starting with "b".
const std::string ShaA = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
const std::string ShaB = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

// The four entries sit on the edges of the format: sizes 0 and 2147483647, check values with
// leading zeros and with all bits set, names with a space and with bytes above 7F. The tests also
// rely on the first entry's name and its size of 20000.
ChecksumList Sample(int version = 2) {
    ChecksumList l;
    l.version = version;
    l.entries = {{"main.exZ", "main.exe", 20000, 0x1234abcdu, ShaA},
                 {"empty.daZ", "empty.dat", 0, 0, ShaB},
                 {"b\xE0i h\xE4\x63.txZ", "b\xE0i h\xE4\x63.txt", 2147483647, 0xffffffffu, std::string(64, 'f')},
                 {"with space.daZ", "with space.dat", 7, 0x00000001u, std::string(64, '0')}};
    // A version 1 line carries the eight-digit crc in place of the digest, so the digests are
    // cleared here.
    if (version == 1)
        for (ChecksumEntry& e : l.entries) e.sha256.clear();
    return l;
}

// Works out the end line apart from the writer, so the tests don't check the writer against
// itself. The crc covers the heading and file lines but not the end line. The count is the
// caller's, which lets a case seal one file line with a count of 2 and reach the count check with
// a correct crc.
std::string Sealed(const std::string& body, int count) {
    char own[16];
    std::snprintf(own, sizeof own, "%08lx", crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size())));
    return body + "end " + std::to_string(count) + " " + own + "\r\n";
}

TEST(ChecksumList, TheTextIsTheDocumentedOne) {
    ChecksumList l;
    l.version = 1;
    l.entries = {{"a.daZ", "a.dat", 5, 0x0a0b0c0du, ""}};
    EXPECT_EQ(FormatChecksumList(l), Sealed("MAVO checksums 1\r\n0a0b0c0d 5 a.daZ > a.dat\r\n", 1));
    // The version is left at its default, which has to be 2 for the expected heading to match.
    ChecksumList v2;
    v2.entries = {{"a.daZ", "a.dat", 3, 0, ShaA}};
    EXPECT_EQ(FormatChecksumList(v2), Sealed("MAVO checksums 2\r\n" + ShaA + " 3 a.daZ > a.dat\r\n", 1));
}

TEST(ChecksumList, WhatIsWrittenReadsBack) {
    for (int version : {1, 2}) {
        // Starts at 0 because a list without files, just a heading and an end line, must read back
        // too.
        for (std::size_t n = 0; n <= Sample().entries.size(); ++n) {
            ChecksumList l = Sample(version);
            l.entries.resize(n);
            ChecksumList back;
            std::string why;
            ASSERT_TRUE(ParseChecksumList(FormatChecksumList(l), back, why)) << n << ": " << why;
            EXPECT_EQ(back.version, version);
            // An ASSERT, since the loop below indexes back.entries up to n.
            ASSERT_EQ(back.entries.size(), n);
            for (std::size_t i = 0; i < n; ++i) {
                EXPECT_EQ(back.entries[i].name, l.entries[i].name);
                EXPECT_EQ(back.entries[i].stored, l.entries[i].stored);
                EXPECT_EQ(back.entries[i].size, l.entries[i].size);
                // Only the value that the version writes can be compared; the other one is not in
                // the text.
                if (version == 1) EXPECT_EQ(back.entries[i].crc, l.entries[i].crc);
                else EXPECT_EQ(back.entries[i].sha256, l.entries[i].sha256);
            }
        }
    }
    ChecksumList l = Sample();
    // The lookup ignores case and goes by an entry's first name, so "main.exe", the second name of
    // the same entry, finds nothing.
    ASSERT_NE(FindChecksum(l, "MAIN.EXZ"), nullptr);
    EXPECT_EQ(FindChecksum(l, "MAIN.EXZ")->size, 20000);
    EXPECT_EQ(FindChecksum(l, "main.exe"), nullptr);
}

// Every byte of a list changed to every other value that keeps it text,
// dropped, or doubled: none reads as a list.
TEST(ChecksumList, AnyChangedByteIsFound) {
  for (int version : {1, 2}) {
    const std::string good = FormatChecksumList(Sample(version));
    ChecksumList l;
    std::string why;
    for (std::size_t i = 0; i < good.size(); ++i) {
        // Eleven values stand for the kinds of byte a list might take: NUL, LF, space, digits, hex
        // letters, a capital, the ">" separator, a letter that is no hex digit, and a byte above
        // 7F.
        for (int v : {0, 10, 32, 48, 57, 97, 102, 65, 62, 122, 0xE0}) {
            // The cast makes 0xE0 compare equal to the same byte in a name, even where char is
            // signed. Without the skip the unchanged list would be parsed, and it reads well.
            if (static_cast<char>(v) == good[i]) continue;
            std::string bad = good;
            bad[i] = static_cast<char>(v);
            EXPECT_FALSE(ParseChecksumList(bad, l, why)) << "byte " << i << " to " << v;
        }
        EXPECT_FALSE(ParseChecksumList(good.substr(0, i) + good.substr(i + 1), l, why)) << "byte " << i << " dropped";
        // The two pieces overlap by one byte: for "abc" and i = 1 they are "ab" and "bc", giving
        // "abbc".
        EXPECT_FALSE(ParseChecksumList(good.substr(0, i + 1) + good.substr(i), l, why)) << "byte " << i << " doubled";
    }
    EXPECT_FALSE(ParseChecksumList(good + "x", l, why));
    // The same list object went through each refused parse above, so a refusal must leave no
    // entries behind.
    EXPECT_TRUE(l.entries.empty());
  }
}

// Lists that a writer of our own could not have written, each with its own
// correct end line: the reader refuses them for what they are.
TEST(ChecksumList, ListsNoWriterOfOursWritesAreRefused) {
    const auto sealed = Sealed;
    const std::string head = "MAVO checksums 1\r\n";
    const std::string head2 = "MAVO checksums 2\r\n";
    struct Case {
        std::string text;
        const char* why;
    };
    // Apart from the empty text and the last case, each text has a matching crc, so the refusal
    // must come from the fault itself. For instance 2147483648 is one above the largest size that
    // Sample reads back, "05" has a leading zero, and "A.DAZ" repeats "a.daZ" because names are
    // compared without case. The last case is written by hand, as its crc has to be wrong.
    const Case cases[] = {
        {"", "ends before its end line"},
        {sealed("MAVO checksums 3\r\n", 0), "not a checksum list"},
        {sealed("MAVO checksums 02\r\n", 0), "not a checksum list"},
        {sealed(head2 + "0a0b0c0d 5 a.daZ > a.dat\r\n", 1), "a damaged file line"},
        {sealed(head2 + ShaA.substr(1) + " 5 a.daZ > a.dat\r\n", 1), "a damaged file line"},
        {sealed(head2 + "B" + ShaA.substr(1) + " 5 a.daZ > a.dat\r\n", 1), "a damaged file line"},
        {sealed(head2 + ShaA + "0 5 a.daZ > a.dat\r\n", 1), "a damaged file line"},
        {sealed(head + ShaA + " 5 a.daZ > a.dat\r\n", 1), "a damaged file line"},
        {sealed(head + "0A0B0C0D 5 a.daZ > a.dat\r\n", 1), "a damaged file line"},
        {sealed(head + "0a0b0c0 5 a.daZ > a.dat\r\n", 1), "a damaged file line"},
        {sealed(head + "0a0b0c0d 05 a.daZ > a.dat\r\n", 1), "a damaged file line"},
        {sealed(head + "0a0b0c0d 2147483648 a.daZ > a.dat\r\n", 1), "a damaged file line"},
        {sealed(head + "0a0b0c0d -1 a.daZ > a.dat\r\n", 1), "a damaged file line"},
        {sealed(head + "0a0b0c0d 5 a.daZ\r\n", 1), "without its installed name"},
        {sealed(head + "0a0b0c0d 5  > a.dat\r\n", 1), "empty"},
        {sealed(head + "0a0b0c0d 5 a.daZ > a>b.dat\r\n", 1), "holds a \">\""},
        {sealed(head + "0a0b0c0d 5 a.daZ > a.dat\r\n0a0b0c0d 5 A.DAZ > b.dat\r\n", 2), "listed twice"},
        {sealed(head + "0a0b0c0d 5 a.daZ > a.dat\r\n", 2), "number of files"},
        {sealed(head + "0a0b0c0d 5 a.d\taZ > a.dat\r\n", 1), "control byte"},
        {sealed(head + "0a0b0c0d 5 a.daZ > a.dat\n", 1), "control byte"},
        {head + "0a0b0c0d 5 a.daZ > a.dat\r\nend 1 00000000\r\n", "own checksum"},
    };
    for (const Case& c : cases) {
        ChecksumList l;
        std::string why;
        EXPECT_FALSE(ParseChecksumList(c.text, l, why)) << c.text;
        // Only a part of the reason is compared, so the wording around it may change, but a
        // refusal for another reason still fails the test.
        EXPECT_NE(why.find(c.why), std::string::npos) << c.text << ": " << why;
    }
}

}  // namespace
