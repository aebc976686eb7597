// LZHUnpack on arbitrary streams and sizes: the first four bytes are the
// size (low byte first; large ones are cut down so that memory and time
// stay bounded), the rest the stream. Past the end the stream reads as zero
// bits; once the reader has been asked for 64 bytes more, it stops the
// decoder, as the packed-file reader does after two. The decoder must end,
// produce the size unless stopped (a last match may run up to 59 bytes
// past it) and do the same every time. The whole input is also packed and
// unpacked again, which must give it back.
#include "installer/lzh_codec.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

constexpr std::int32_t MaxSize = 1 << 16;

constexpr std::size_t PastEndLimit = 64;

std::string Decode(std::int32_t size, const std::uint8_t* stream, std::size_t length, bool& stopped) {
    std::string out;
    std::size_t pos = 0;
    stopped = false;
    LZHUnpackWith(
        size,
        [&](void* d, std::uint16_t, std::uint16_t& got) {
            got = 0;
            if (pos < length) {
                *static_cast<std::uint8_t*>(d) = stream[pos];
                got = 1;
            } else if (pos - length >= PastEndLimit && !stopped) {
                stopped = true;
                LZHStop();
            }
            ++pos;
        },
        [&](const void* d, std::uint16_t, std::uint16_t& put) {
            out.push_back(*static_cast<const char*>(d));
            put = 1;
        });
    return out;
}

std::string Encode(const std::uint8_t* data, std::size_t length, std::int32_t& written) {
    std::string out;
    std::size_t pos = 0;
    LZHPackWith(
        written,
        [&](void* d, std::uint16_t, std::uint16_t& got) {
            got = 0;
            if (pos < length) {
                *static_cast<std::uint8_t*>(d) = data[pos++];
                got = 1;
            }
        },
        [&](const void* d, std::uint16_t, std::uint16_t& put) {
            out.push_back(*static_cast<const char*>(d));
            put = 1;
        });
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return 0;
    std::int32_t textsize = static_cast<std::int32_t>(static_cast<std::uint32_t>(data[0]) |
                                                      static_cast<std::uint32_t>(data[1]) << 8 |
                                                      static_cast<std::uint32_t>(data[2]) << 16 |
                                                      static_cast<std::uint32_t>(data[3]) << 24);
    if (textsize > MaxSize) textsize %= MaxSize + 1;
    const std::uint8_t* stream = data + 4;
    std::size_t length = size - 4;

    bool stopped = false;
    std::string out = Decode(textsize, stream, length, stopped);
    std::size_t want = textsize > 0 ? static_cast<std::size_t>(textsize) : 0;
    if ((!stopped && out.size() < want) || out.size() > want + 59) std::abort();
    bool again = false;
    if (Decode(textsize, stream, length, again) != out || again != stopped) std::abort();

    std::int32_t written = -1;
    std::string packed = Encode(data, size, written);
    if (written != static_cast<std::int32_t>(size)) std::abort();
    std::string back = Decode(written, reinterpret_cast<const std::uint8_t*>(packed.data()), packed.size(), stopped);
    if (stopped || back != std::string(reinterpret_cast<const char*>(data), size)) std::abort();
    return 0;
}
