// Packing a string in memory through the codec's inlined form, for tests
// that need streams without files.
#pragma once

#include "installer/lzh_codec.h"

#include <algorithm>
#include <cstdint>
#include <string>

inline std::string PackInMemory(const std::string& in) {
    std::string out;
    std::size_t pos = 0;
    std::int32_t n = 0;
    LZHPackWith(
        n,
        [&](void* d, std::uint16_t size, std::uint16_t& got) {
            std::size_t k = std::min<std::size_t>(size, in.size() - pos);
            in.copy(static_cast<char*>(d), k, pos);
            pos += k;
            got = static_cast<std::uint16_t>(k);
        },
        [&](const void* d, std::uint16_t size, std::uint16_t& put) {
            out.append(static_cast<const char*>(d), size);
            put = size;
        });
    return out;
}
