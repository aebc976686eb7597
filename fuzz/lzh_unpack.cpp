// LZHUnpack on arbitrary streams and sizes: the first four bytes are the
// size (low byte first; large ones are cut down so that memory and time
// stay bounded), the rest the stream. Past the end the stream reads as zero
// bits; once the reader has been asked for 64 bytes more, it stops the
// decoder. The decoder must end, never write more than the size, and do
// the same every time. A success must be exactly the size and come from
// bits inside the input: the same stream followed by one bits instead of
// its end decodes the same. The buffer form must agree: the same result,
// and a beginning of the same bytes (it may give a damaged stream up
// sooner). The whole input is also packed and unpacked again, which must
// give it back, and its stream cut short must be damaged; the buffer form
// must pack it to the same stream.
#include "installer/run_state.h"
#include "platform/standin/sim_device.h"
#include "codec/internal/lzh_inline.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr std::int32_t MaxSize = 1 << 16;

constexpr std::size_t PastEndLimit = 64;

enum Tail { EndsThere, EndsAfterALimit, FollowedByOnes };

std::string Decode(std::int32_t size, const std::uint8_t* stream, std::size_t length, Tail tail, LZHResult& result) {
    std::string out;
    std::size_t pos = 0;
    result = LZHUnpackWith(
        size,
        [&](void* d, std::uint16_t, std::uint16_t& got) {
            got = 0;
            if (pos < length) {
                *static_cast<std::uint8_t*>(d) = stream[pos];
                got = 1;
            } else if (tail == FollowedByOnes) {
                *static_cast<std::uint8_t*>(d) = 0xFF;
                got = 1;
            } else if (tail == EndsAfterALimit && pos - length == PastEndLimit) {
                LZHStop();
            }
            ++pos;
        },
        [&](const void* d, std::uint16_t n, std::uint16_t& put) {
            out.append(static_cast<const char*>(d), n);
            put = n;
        });
    return out;
}

// The inlined form, which also counts the input.
std::vector<std::uint8_t> Encode(const std::uint8_t* data, std::size_t length, std::int32_t& written) {
    std::vector<std::uint8_t> out;
    std::size_t pos = 0;
    LZHPackWith(
        written,
        [&](void* d, std::uint16_t size, std::uint16_t& got) {
            std::size_t k = std::min<std::size_t>(size, length - pos);
            std::memcpy(d, data + pos, k);
            pos += k;
            got = static_cast<std::uint16_t>(k);
        },
        [&](const void* d, std::uint16_t size, std::uint16_t& put) {
            out.insert(out.end(), static_cast<const std::uint8_t*>(d), static_cast<const std::uint8_t*>(d) + size);
            put = size;
        });
    return out;
}

std::string DecodeBuffer(std::int32_t size, const std::uint8_t* stream, std::size_t length, LZHResult& result) {
    std::vector<std::uint8_t> out;
    result = LZHUnpackBuffer(stream, length, static_cast<std::size_t>(size), out);
    return std::string(out.begin(), out.end());
}

}  // namespace

// The program's state as at its start, as every program starts.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    sim::Reset();
    ResetForRun();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return 0;
    std::int32_t textsize = static_cast<std::int32_t>(static_cast<std::uint32_t>(data[0]) |
                                                      static_cast<std::uint32_t>(data[1]) << 8 |
                                                      static_cast<std::uint32_t>(data[2]) << 16 |
                                                      static_cast<std::uint32_t>(data[3]) << 24);
    if (textsize > MaxSize) textsize %= MaxSize + 1;
    const std::uint8_t* stream = data + 4;
    std::size_t length = size - 4;

    LZHResult result = LZHDone;
    std::string out = Decode(textsize, stream, length, EndsAfterALimit, result);
    std::size_t want = textsize > 0 ? static_cast<std::size_t>(textsize) : 0;
    if (out.size() > want) std::abort();
    if (result == LZHDone) {
        if (textsize < 0 || out.size() != want) std::abort();
        LZHResult withOnes = LZHDamaged;
        if (Decode(textsize, stream, length, FollowedByOnes, withOnes) != out || withOnes != LZHDone) std::abort();
    }
    LZHResult again = LZHDone;
    if (Decode(textsize, stream, length, EndsAfterALimit, again) != out || again != result) std::abort();
    if (textsize >= 0) {
        LZHResult fromBuffer = LZHDone;
        std::string buffered = DecodeBuffer(textsize, stream, length, fromBuffer);
        // The limit above stops a damaged stream as LZHStopped.
        if (fromBuffer != (result == LZHDone ? LZHDone : LZHDamaged)) std::abort();
        if (out.compare(0, buffered.size(), buffered) != 0 && buffered.compare(0, out.size(), out) != 0) std::abort();
    }

    std::int32_t written = -1;
    std::vector<std::uint8_t> packed = Encode(data, size, written);
    if (written != static_cast<std::int32_t>(size) || LZHPackBuffer(data, size) != packed) std::abort();
    std::string back = Decode(written, packed.data(), packed.size(), EndsThere, result);
    if (result != LZHDone || back != std::string(reinterpret_cast<const char*>(data), size)) std::abort();
    std::string backFromBuffer = DecodeBuffer(written, packed.data(), packed.size(), result);
    if (result != LZHDone || backFromBuffer != back) std::abort();
    // Every byte of the stream holds bits the decoder takes.
    std::size_t cut = 1 + data[4 % size] % 8;
    if (cut > packed.size()) cut = packed.size();
    Decode(written, packed.data(), packed.size() - cut, EndsThere, result);
    if (result != LZHDamaged) std::abort();
    DecodeBuffer(written, packed.data(), packed.size() - cut, result);
    if (result != LZHDamaged) std::abort();
    return 0;
}
