#include "codec/internal/lzh_inline.h"

#include <cstdint>
#include <cstring>

namespace lzh {

State state;

void InitLZH() {
    delete state.tables;
    state.tables = new Tables();  // value-initialised: all zero
    state.textsize = 0;
    state.match_position = 0;
    state.match_length = 0;
    state.stop = false;
}

void EndLZH() {
    delete state.tables;
    state.tables = nullptr;
}

}  // namespace lzh

void LZHStop() { lzh::state.stop = true; }

void ResetLZH() {
    lzh::EndLZH();
    lzh::state.stop = false;
}

namespace {

// A writer for the inlined forms that hands the procedure one byte a call,
// as the callbacks require.
auto OneByteAtATime(PutBytesProc putBytes) {
    return [putBytes](const void* data, std::uint16_t size, std::uint16_t& put) {
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        for (std::uint16_t i = 0; i < size; ++i) putBytes(bytes + i, 1, put);
    };
}

}  // namespace

LZHResult LZHUnpack(std::int32_t textsize, GetBytesProc getBytes, PutBytesProc putBytes) {
    return LZHUnpackWith(textsize, getBytes, OneByteAtATime(putBytes));
}

void LZHPack(std::int32_t& bytes_written, GetBytesProc getBytes, PutBytesProc putBytes) {
    // The procedures are asked for one byte at a time.
    LZHPackWith(
        bytes_written, [&](void* data, std::uint16_t, std::uint16_t& got) {
            getBytes(data, 1, got);
            if (got > 1) got = 1;
        },
        OneByteAtATime(putBytes));
}

std::vector<std::uint8_t> LZHPackBuffer(const std::uint8_t* in, std::size_t n) {
    std::vector<std::uint8_t> out;
    if (n > static_cast<std::size_t>(INT32_MAX)) return out;
    // Random bytes grow by about an eighth.
    out.reserve(n + n / 8 + 64);
    std::size_t pos = 0;
    std::int32_t written = 0;
    LZHPackWith(
        written,
        [&](void* d, std::uint16_t size, std::uint16_t& got) {
            std::size_t k = n - pos < size ? n - pos : size;
            if (k != 0) std::memcpy(d, in + pos, k);
            pos += k;
            got = static_cast<std::uint16_t>(k);
        },
        [&](const void* d, std::uint16_t size, std::uint16_t&) {
            const auto* bytes = static_cast<const std::uint8_t*>(d);
            out.insert(out.end(), bytes, bytes + size);
        });
    return out;
}

LZHResult LZHUnpackBuffer(const std::uint8_t* in, std::size_t n, std::size_t outSize, std::vector<std::uint8_t>& out) {
    out.clear();
    if (outSize > static_cast<std::size_t>(INT32_MAX)) return LZHDamaged;
    // Each bit of a stream gives at most 6 bytes (a longest match coded in
    // 10 bits): a size far beyond that is room that would go unused.
    const std::size_t most = n < outSize / 64 ? 64 * n + 64 : outSize;
    out.reserve(most < outSize ? most : outSize);
    std::size_t pos = 0;
    // The decoder holds at most two bytes it has not taken bits from, so
    // once it asks for a third past the end it has taken bits from there:
    // the stream is damaged, and nothing after that can mend it.
    unsigned pastEnd = 0;
    LZHResult result = LZHUnpackWith(
        static_cast<std::int32_t>(outSize),
        [&](void* d, std::uint16_t, std::uint16_t& got) {
            if (pos < n) {
                *static_cast<std::uint8_t*>(d) = in[pos++];
                got = 1;
            } else {
                got = 0;
                if (++pastEnd == 3) LZHStop();
            }
        },
        [&](const void* d, std::uint16_t size, std::uint16_t&) {
            const auto* bytes = static_cast<const std::uint8_t*>(d);
            out.insert(out.end(), bytes, bytes + size);
        });
    // Only the reader above stops this decoder.
    return result == LZHDone ? LZHDone : LZHDamaged;
}
