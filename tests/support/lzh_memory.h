// Packing a string in memory through the codec's inlined form, for tests
// that need streams without files.
#pragma once

#include "installer/lzh_codec.h"

#include <cstdint>
#include <string>

inline std::string PackInMemory(const std::string& in) {
    std::string out;
    std::size_t pos = 0;
    std::int32_t n = 0;
    LZHPackWith(
        n,
        [&](void* d, std::uint16_t, std::uint16_t& got) {
            got = 0;
            if (pos < in.size()) {
                *static_cast<char*>(d) = in[pos++];
                got = 1;
            }
        },
        [&](const void* d, std::uint16_t, std::uint16_t& put) {
            out.push_back(*static_cast<const char*>(d));
            put = 1;
        });
    return out;
}
