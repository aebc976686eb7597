// The LZH codec: round trips, streams identical to those of the plain
// encoder, a decoder that agrees with the plain decoder on arbitrary bits,
// and streams built by hand from the initial tree. Each through every entry
// point: procedures, inlined callables and buffers.
#include "codec/internal/lzh_inline.h"

#include "tests/support/plain_lzh.h"
#include "tests/support/random_bytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::string;

// Memory callbacks for both codecs.
const Bytes* inData = nullptr;
std::size_t inPos = 0;
std::size_t inCalls = 0;
bool oddSize = false;  // a request of any size other than 1
Bytes outData;

void MemGet(void* data, std::uint16_t size, std::uint16_t& got) {
    ++inCalls;
    if (size != 1) oddSize = true;
    if (inPos < inData->size()) {
        *static_cast<char*>(data) = (*inData)[inPos++];
        got = 1;
    } else {
        got = 0;
    }
}

void MemPut(const void* data, std::uint16_t size, std::uint16_t& put) {
    if (size != 1) oddSize = true;
    outData.push_back(*static_cast<const char*>(data));
    put = 1;
}

void Reset(const Bytes& in) {
    inData = &in;
    inPos = 0;
    inCalls = 0;
    oddSize = false;
    outData.clear();
}

Bytes Pack(const Bytes& in, std::int32_t* written = nullptr) {
    Reset(in);
    std::int32_t n = -1;
    LZHPack(n, MemGet, MemPut);
    if (written) *written = n;
    return outData;
}

LZHResult lastResult = LZHDone;

Bytes Unpack(const Bytes& stream, std::int32_t size) {
    Reset(stream);
    lastResult = LZHUnpack(size, MemGet, MemPut);
    return outData;
}

// The inlined form, whose put takes runs of the window (at most N bytes);
// largestPut is the most it was handed in one call.
std::size_t largestPut = 0;
Bytes UnpackInline(const Bytes& stream, std::int32_t size, LZHResult& result) {
    Bytes out;
    std::size_t pos = 0;
    largestPut = 0;
    result = LZHUnpackWith(
        size,
        [&](void* d, std::uint16_t, std::uint16_t& got) {
            got = 0;
            if (pos < stream.size()) {
                *static_cast<char*>(d) = stream[pos++];
                got = 1;
            }
        },
        [&](const void* d, std::uint16_t n, std::uint16_t& put) {
            out.append(static_cast<const char*>(d), n);
            largestPut = n > largestPut ? n : largestPut;
            put = n;
        });
    return out;
}

const std::uint8_t* Data(const Bytes& b) { return reinterpret_cast<const std::uint8_t*>(b.data()); }

Bytes PackBuffer(const Bytes& in) {
    std::vector<std::uint8_t> out = LZHPackBuffer(Data(in), in.size());
    return Bytes(out.begin(), out.end());
}

Bytes UnpackBuffer(const Bytes& stream, std::size_t size, LZHResult& result) {
    std::vector<std::uint8_t> out{1, 2, 3};  // whatever it held goes
    result = LZHUnpackBuffer(Data(stream), stream.size(), size, out);
    return Bytes(out.begin(), out.end());
}

Bytes PlainPack(const Bytes& in) {
    Reset(in);
    plain::ProcIO io{MemGet, MemPut};
    plain::Encode(io);
    return outData;
}

Bytes PlainUnpack(const Bytes& stream, std::int32_t size) {
    Reset(stream);
    plain::ProcIO io{MemGet, MemPut};
    plain::Decode(io, size);
    return outData;
}

// Words, spaces, line ends and indentation, like source text.
Bytes TextLike(std::size_t n, unsigned seed) {
    static const char* const words[] = {"int", "return", "const", "std::uint16_t", "if", "else", "for",
                                        "while", "freq", "son", "prnt", "text_buf", "(", ")", "{", "}",
                                        ";", "=", "+=", "0x8000", "static_cast<int>", "//", "the", "node"};
    std::mt19937 gen(seed);
    Bytes b;
    while (b.size() < n) {
        if (gen() % 9 == 0) b += "\r\n" + std::string(4 * (gen() % 4), ' ');
        b += words[gen() % (sizeof words / sizeof words[0])];
        b += ' ';
    }
    b.resize(n);
    return b;
}

// Literals whose counts grow like the Fibonacci numbers: a lopsided,
// deep Huffman tree.
Bytes Lopsided() {
    std::vector<int> counts = {1, 1};
    while (counts.size() < 22) counts.push_back(counts[counts.size() - 1] + counts[counts.size() - 2]);
    Bytes b;
    std::mt19937 gen(7);
    std::vector<unsigned char> pool;
    for (std::size_t s = 0; s < counts.size(); ++s)
        for (int k = 0; k < counts[s]; ++k) pool.push_back(static_cast<unsigned char>(s * 11 + 1));
    std::shuffle(pool.begin(), pool.end(), gen);
    for (unsigned char c : pool) b.push_back(static_cast<char>(c));
    return b;
}

// Blocks in which one byte, a new one each time, is three in four and the
// rest are random: the hot byte's leaf climbs towards the root and the old
// one's sinks, so nodes near the root change places after each rebuild,
// which the decoder's table of the first code bits has to follow.
Bytes HotByteThatChanges() {
    std::mt19937 gen(5);
    Bytes b;
    for (int block = 0; block < 40; ++block) {
        char hot = static_cast<char>(gen());
        for (int i = 0; i < 5000; ++i) b.push_back(gen() % 4 == 0 ? static_cast<char>(gen()) : hot);
    }
    return b;
}

// Runs of zeros of every length up to past the longest match, each ended by
// a byte of its own, longest first and then shortest first: deep search
// trees whose strings share long prefixes, as in a tar's padding.
Bytes PrefixLadder() {
    Bytes b;
    for (int k = 80; k >= 1; --k) b += Bytes(static_cast<std::size_t>(k), '\0') + static_cast<char>(k % 250 + 1);
    for (int k = 1; k <= 80; ++k) b += Bytes(static_cast<std::size_t>(k), '\0') + static_cast<char>(k % 250 + 1);
    return b;
}

// Lines that begin with a prefix of random length (up to past the longest
// match) of one line, then differ.
Bytes SharedPrefixes(std::size_t n, unsigned seed) {
    std::mt19937 gen(seed);
    Bytes base;
    for (int i = 0; i < 80; ++i) base += static_cast<char>('a' + gen() % 26);
    Bytes b;
    while (b.size() < n) {
        b += base.substr(0, 5 + gen() % 76);
        for (unsigned k = 1 + gen() % 6; k > 0; --k) b += static_cast<char>('A' + gen() % 26);
        b += '\n';
    }
    b.resize(n);
    return b;
}

// A random block over and over, across the window's end many times: the
// same strings again, which take the old ones' places in the trees. With
// changed, one byte of each copy differs, so that matches of one length
// are found at several distances.
Bytes RepeatedBlock(std::size_t block, std::size_t n, bool changed, unsigned seed) {
    const Bytes one = RandomBytes(block, seed);
    std::mt19937 gen(seed);
    Bytes b;
    while (b.size() < n) {
        Bytes copy = one;
        if (changed) copy[gen() % block] = static_cast<char>(gen());
        b += copy;
    }
    b.resize(n);
    return b;
}

struct Input {
    const char* name;
    Bytes data;
};

std::vector<Input> Inputs() {
    std::vector<Input> v;
    v.push_back({"empty", ""});
    v.push_back({"one byte", "x"});
    v.push_back({"two bytes", "ab"});
    v.push_back({"60 spaces", Bytes(60, ' ')});
    v.push_back({"61 spaces", Bytes(61, ' ')});
    v.push_back({"run of zeros", Bytes(20000, '\0')});
    v.push_back({"run of 0xFF", Bytes(5000, '\xFF')});
    v.push_back({"abab", [] {
                     Bytes b;
                     for (int i = 0; i < 3000; ++i) b += "ab";
                     return b;
                 }()});
    v.push_back({"random 1000", RandomBytes(1000, 1)});
    v.push_back({"random 4095", RandomBytes(4095, 2)});
    v.push_back({"random 4096", RandomBytes(4096, 3)});
    v.push_back({"random 4097", RandomBytes(4097, 4)});
    v.push_back({"text 4096", TextLike(4096, 5)});
    v.push_back({"text 100k", TextLike(100000, 6)});
    // One literal a byte: the 32455th symbol rebuilds the tree, and 150000
    // symbols rebuild it several times.
    v.push_back({"random 150k", RandomBytes(150000, 8)});
    v.push_back({"text then random", TextLike(30000, 9) + RandomBytes(30000, 10) + TextLike(30000, 11)});
    v.push_back({"lopsided counts", Lopsided()});
    v.push_back({"a hot byte that changes", HotByteThatChanges()});
    v.push_back({"prefix ladder", PrefixLadder()});
    v.push_back({"shared prefixes", SharedPrefixes(30000, 12)});
    v.push_back({"repeated block", RepeatedBlock(1000, 20000, false, 13)});
    v.push_back({"repeated block, changed", RepeatedBlock(97, 20000, true, 14)});
    v.push_back({"long block, changed", RepeatedBlock(3000, 40000, true, 15)});
    return v;
}

// The inlined form through a reader that delivers fewer bytes than asked,
// 1 to 7 in turn, and a writer that checks the blocks it is handed.
Bytes PackInShortBlocks(const Bytes& in, bool& badBlock) {
    Bytes out;
    std::size_t pos = 0;
    unsigned turn = 0;
    std::int32_t n = 0;
    badBlock = false;
    LZHPackWith(
        n,
        [&](void* d, std::uint16_t size, std::uint16_t& got) {
            std::size_t k = std::min<std::size_t>({size, in.size() - pos, 1 + turn++ % 7});
            in.copy(static_cast<char*>(d), k, pos);
            pos += k;
            got = static_cast<std::uint16_t>(k);
        },
        [&](const void* d, std::uint16_t size, std::uint16_t& put) {
            if (size == 0 || size > PackBlock) badBlock = true;
            out.append(static_cast<const char*>(d), size);
            put = size;
        });
    if (n != static_cast<std::int32_t>(in.size())) badBlock = true;
    return out;
}

TEST(LzhCodec, RoundTripsEveryInput) {
    for (const Input& in : Inputs()) {
        std::int32_t written = -1;
        Bytes packed = Pack(in.data, &written);
        EXPECT_FALSE(oddSize) << in.name;
        EXPECT_EQ(written, static_cast<std::int32_t>(in.data.size())) << in.name;
        Bytes back = Unpack(packed, static_cast<std::int32_t>(in.data.size()));
        EXPECT_FALSE(oddSize) << in.name;
        EXPECT_TRUE(back == in.data) << in.name;
        EXPECT_EQ(lastResult, LZHDone) << in.name;
        LZHResult result = LZHDamaged;
        EXPECT_TRUE(UnpackInline(packed, static_cast<std::int32_t>(in.data.size()), result) == in.data) << in.name;
        EXPECT_EQ(result, LZHDone) << in.name;
        EXPECT_LE(largestPut, static_cast<std::size_t>(lzh::N)) << in.name;
        EXPECT_TRUE(UnpackBuffer(packed, in.data.size(), result) == in.data) << in.name;
        EXPECT_EQ(result, LZHDone) << in.name;
    }
}

TEST(LzhCodec, StreamsAreThoseOfThePlainEncoder) {
    bool rebuilt = false;
    for (const Input& in : Inputs()) {
        Bytes expected = PlainPack(in.data);
        if (plain::Rebuilds() >= 3) rebuilt = true;
        EXPECT_TRUE(Pack(in.data) == expected) << in.name;
        EXPECT_TRUE(PackBuffer(in.data) == expected) << in.name;
        bool badBlock = false;
        EXPECT_TRUE(PackInShortBlocks(in.data, badBlock) == expected) << in.name;
        EXPECT_FALSE(badBlock) << in.name;
    }
    // The table reaches what it is meant to.
    EXPECT_TRUE(rebuilt);
}

// The plain decoder writes a last match whole, past the size, and tells
// independently whether it needed bits past the end of the input; ours
// stops at the size and says the stream is damaged then.
TEST(LzhCodec, DecoderAgreesWithThePlainOneOnArbitraryBits) {
    std::mt19937 gen(99);
    int whole = 0;
    for (int round = 0; round < 200; ++round) {
        Bytes stream = RandomBytes(gen() % 3000, gen());
        // Half the sizes are small enough for the stream to hold them.
        std::int32_t size = static_cast<std::int32_t>(round % 2 ? gen() % 20000 : gen() % (stream.size() + 1));
        Bytes expected = PlainUnpack(stream, size);
        bool damaged = plain::DecodeWasDamaged();
        Bytes got = Unpack(stream, size);
        ASSERT_EQ(lastResult, damaged ? LZHDamaged : LZHDone) << "round " << round;
        ASSERT_TRUE(got == expected.substr(0, static_cast<std::size_t>(size))) << "round " << round;
        LZHResult inlineResult = LZHDone;
        ASSERT_TRUE(UnpackInline(stream, size, inlineResult) == got) << "round " << round;
        ASSERT_EQ(inlineResult, lastResult) << "round " << round;
        // The buffer form may give a damaged stream up early: what it
        // wrote is a beginning of the rest's output.
        LZHResult bufferResult = LZHDone;
        Bytes fromBuffer = UnpackBuffer(stream, static_cast<std::size_t>(size), bufferResult);
        ASSERT_EQ(bufferResult, lastResult) << "round " << round;
        ASSERT_TRUE(got.compare(0, fromBuffer.size(), fromBuffer) == 0) << "round " << round;
        if (!damaged) {
            EXPECT_EQ(expected.size(), static_cast<std::size_t>(size)) << "round " << round;
            ++whole;
        }
    }
    // Both outcomes are met.
    EXPECT_GT(whole, 10);
    EXPECT_LT(whole, 190);
}

// Every byte of a stream the encoder makes carries bits that the decoder
// takes, so a stream cut anywhere before its end is damaged.
TEST(LzhCodec, AStreamCutByAnyLengthIsDamaged) {
    const Bytes inputs[] = {TextLike(5000, 20), RandomBytes(3000, 21), Bytes(5000, 'z'),
                            TextLike(2000, 22) + RandomBytes(1000, 23)};
    for (const Bytes& data : inputs) {
        std::int32_t size = static_cast<std::int32_t>(data.size());
        Bytes packed = Pack(data);
        for (std::size_t cut = 1; cut <= packed.size(); ++cut) {
            Unpack(packed.substr(0, packed.size() - cut), size);
            ASSERT_EQ(lastResult, LZHDamaged) << "cut by " << cut << " of " << packed.size();
            LZHResult result = LZHDone;
            UnpackBuffer(packed.substr(0, packed.size() - cut), data.size(), result);
            ASSERT_EQ(result, LZHDamaged) << "cut by " << cut << " of " << packed.size();
        }
    }
    // Short cuts of many files, text and random, of all lengths.
    std::mt19937 gen(24);
    for (int round = 0; round < 200; ++round) {
        std::size_t n = 1 + gen() % 4000;
        Bytes data = round % 2 ? TextLike(n, gen()) : RandomBytes(n, gen());
        Bytes packed = Pack(data);
        std::int32_t size = static_cast<std::int32_t>(n);
        Unpack(packed, size);
        ASSERT_EQ(lastResult, LZHDone) << "round " << round;
        for (std::size_t cut = 1; cut <= 3 && cut <= packed.size(); ++cut) {
            Unpack(packed.substr(0, packed.size() - cut), size);
            ASSERT_EQ(lastResult, LZHDamaged) << "round " << round << ", cut by " << cut;
        }
    }
}

// The encoder ends its last match at the size; a size that cuts a match
// short is a size that does not belong to the stream.
TEST(LzhCodec, ASizeThatEndsInsideAMatchIsDamaged) {
    // 63 spaces: a match of 60 and one of 3.
    Bytes packed = Pack(Bytes(63, ' '));
    Bytes got = Unpack(packed, 63);
    EXPECT_EQ(lastResult, LZHDone);
    for (std::int32_t size : {50, 61, 62}) {
        got = Unpack(packed, size);
        EXPECT_EQ(lastResult, LZHDamaged) << size;
        EXPECT_LE(got.size(), static_cast<std::size_t>(size)) << size;
        LZHResult result = LZHDone;
        EXPECT_TRUE(UnpackBuffer(packed, static_cast<std::size_t>(size), result) == got) << size;
        EXPECT_EQ(result, LZHDamaged) << size;
    }
    // Ending between the two matches, the size is one that 60 spaces pack to.
    got = Unpack(packed, 60);
    EXPECT_EQ(lastResult, LZHDone);
    EXPECT_EQ(got, Bytes(60, ' '));
}

// Sizes the stream cannot hold: the buffer form gives up soon after the
// stream's end, with the beginning of the data, instead of decoding zero
// bits up to the size.
TEST(LzhCodec, TheBufferFormGivesUpADamagedStreamAtItsEnd) {
    const Bytes data = TextLike(3000, 30);
    const Bytes packed = PackBuffer(data);
    const std::size_t sizes[] = {data.size() + 1, data.size() + 100000, std::size_t{1} << 30,
                                 static_cast<std::size_t>(INT32_MAX)};
    for (std::size_t size : sizes) {
        LZHResult result = LZHDone;
        Bytes got = UnpackBuffer(packed, size, result);
        EXPECT_EQ(result, LZHDamaged) << size;
        EXPECT_LE(got.size(), data.size() + 4 * lzh::F) << size;
        EXPECT_TRUE(got.substr(0, data.size()) == data) << size;
    }
    // A size a packed file cannot have.
    if constexpr (sizeof(std::size_t) > 4) {
        LZHResult result = LZHDone;
        EXPECT_EQ(UnpackBuffer(packed, std::size_t{1} << 31, result), "");
        EXPECT_EQ(result, LZHDamaged);
    }
}

TEST(LzhCodec, ANegativeSizeIsDamaged) {
    Bytes packed = Pack("some text");
    for (std::int32_t size : {-1, -100000, INT32_MIN}) {
        EXPECT_EQ(Unpack(packed, size), "");
        EXPECT_EQ(lastResult, LZHDamaged);
        EXPECT_EQ(inCalls, 0u);
    }
}

// Bits by hand. In the initial tree leaf c is node c; inner node 314+k has
// the children 2k and 2k+1, and the root is node 626. The code of a leaf is
// the parities of the nodes on its path, the root's child first.
Bytes Code(int symbol) {
    Bytes bits;
    int node = symbol;
    while (node != 626) {
        bits.insert(bits.begin(), static_cast<char>('0' + (node & 1)));
        node = 314 + node / 2;
    }
    return bits;
}

// The position code: the upper six bits by their prefix code, then the
// lower six as they are.
Bytes PositionCode(int position) {
    struct Range {
        int first, last, length;
        unsigned firstCode;
    };
    const Range ranges[] = {{0, 0, 3, 0x00}, {1, 3, 4, 0x20}, {4, 11, 5, 0x50},
                            {12, 23, 6, 0x90}, {24, 47, 7, 0xC0}, {48, 63, 8, 0xF0}};
    int v = position >> 6;
    Bytes bits;
    for (const Range& r : ranges) {
        if (v < r.first || v > r.last) continue;
        unsigned step = 1u << (8 - r.length);
        unsigned code = r.firstCode + static_cast<unsigned>(v - r.first) * step;
        for (int b = 0; b < r.length; ++b) bits += ((code >> (7 - b)) & 1) ? '1' : '0';
    }
    for (int b = 5; b >= 0; --b) bits += ((position >> b) & 1) ? '1' : '0';
    return bits;
}

Bytes FromBits(const Bytes& bits) {
    Bytes out((bits.size() + 7) / 8, '\0');
    for (std::size_t i = 0; i < bits.size(); ++i)
        if (bits[i] == '1') out[i / 8] = static_cast<char>(out[i / 8] | (0x80 >> (i % 8)));
    return out;
}

TEST(LzhCodec, DecodesStreamsBuiltByHand) {
    EXPECT_EQ(Code(313), "11000101");  // a length-60 match: one of the 8-bit leaves
    EXPECT_EQ(Code(0).size(), 9u);     // the first 116 leaves are 9 bits deep
    EXPECT_EQ(PositionCode(0), "000000000");
    EXPECT_EQ(PositionCode(4095), "11111111" "111111");

    struct Case {
        const char* name;
        Bytes bits;
        std::int32_t size;
        Bytes expected;
        LZHResult result;
    };
    const Case cases[] = {
        // Copies from the space-filled window, overlapping its own output.
        {"match of 60 at 0", Code(313) + PositionCode(0), 60, Bytes(60, ' '), LZHDone},
        {"match of 3 at 100", Code(256) + PositionCode(100), 3, Bytes(3, ' '), LZHDone},
        {"literal A", Code('A'), 1, "A", LZHDone},
        {"literal 0", Code(0), 1, Bytes(1, '\0'), LZHDone},
        // The window past its spaces starts out as zero bytes here.
        {"match of 4 at 4095", Code(257) + PositionCode(4095), 4, Bytes(4, '\0'), LZHDone},
        // Nothing past the size is written.
        {"match past the size", Code(313) + PositionCode(0), 10, Bytes(10, ' '), LZHDamaged},
        // The position's last bit lies past the end.
        {"position cut short", (Code(313) + PositionCode(1)).substr(0, 16), 60, Bytes(60, ' '), LZHDamaged},
    };
    for (const Case& c : cases) {
        Bytes got = Unpack(FromBits(c.bits), c.size);
        EXPECT_TRUE(got == c.expected) << c.name;
        EXPECT_EQ(lastResult, c.result) << c.name;
    }
}

TEST(LzhCodec, PacksLikeTheHandBuiltStreams) {
    // Sixty spaces are one match of length 60. Every string before them in
    // the window is the same, and each one inserted took the place of the
    // one before, so the match is with the last inserted: 60 back.
    EXPECT_TRUE(Pack(Bytes(60, ' ')) == FromBits(Code(313) + PositionCode(59)));
    // An empty input still sends one literal, of the window's byte past
    // the spaces; nothing reads it.
    EXPECT_TRUE(Pack("") == FromBits(Code(0)));
    EXPECT_TRUE(Pack("A") == FromBits(Code('A')));
}

TEST(LzhCodec, SizeZeroReadsAndWritesNothing) {
    Bytes stream = RandomBytes(100, 5);
    EXPECT_EQ(Unpack(stream, 0), "");
    EXPECT_EQ(inCalls, 0u);
    EXPECT_EQ(lastResult, LZHDone);
}

TEST(LzhCodec, PastTheEndTheStreamReadsAsZeroBits) {
    Bytes data = TextLike(5000, 12);
    Bytes packed = Pack(data);
    Bytes cut = packed.substr(0, packed.size() / 2);
    Bytes padded = cut + Bytes(packed.size(), '\0');
    EXPECT_TRUE(Unpack(cut, 5000) == Unpack(padded, 5000));
    Unpack(cut, 5000);
    EXPECT_EQ(lastResult, LZHDamaged);
    // A whole stream is read at most one byte past its end.
    Unpack(packed, 5000);
    EXPECT_LE(inCalls, packed.size() + 1);
}

TEST(LzhCodec, StopEndsTheDecoderAfterTheCurrentSymbol) {
    Bytes data = RandomBytes(50000, 13);
    Bytes packed = Pack(data);
    Bytes out;
    std::size_t pos = 0;
    LZHResult result = LZHUnpackWith(
        50000,
        [&](void* d, std::uint16_t, std::uint16_t& got) {
            if (pos == 100) LZHStop();
            *static_cast<char*>(d) = packed[pos++];
            got = 1;
        },
        [&](const void* d, std::uint16_t n, std::uint16_t& put) {
            out.append(static_cast<const char*>(d), n);
            put = n;
        });
    EXPECT_EQ(result, LZHStopped);
    EXPECT_LT(out.size(), 200u);
    EXPECT_TRUE(out == data.substr(0, out.size()));
    // The next run starts afresh.
    EXPECT_TRUE(Unpack(packed, 50000) == data);
}

}  // namespace
