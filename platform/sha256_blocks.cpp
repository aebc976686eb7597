#include "platform/sha256_blocks.h"

#include <cpuid.h>
#include <immintrin.h>

#include <cstring>

namespace {

constexpr std::uint32_t Round[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

// The blocks of 64 bytes through the SHA instructions. The state lives
// in two registers as the instructions want it (ABEF and CDGH); each
// group of four message words comes from the four before it. A 32-bit
// Windows stack is only 4-byte aligned: the function aligns its own.
__attribute__((target("sha,sse4.1,ssse3"), force_align_arg_pointer)) void Compress(std::uint32_t* state,
                                                                                   const std::uint8_t* data,
                                                                                   std::size_t blocks) {
    const __m128i byteSwap = _mm_set_epi64x(0x0c0d0e0f08090a0bULL, 0x0405060700010203ULL);
    __m128i tmp = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state)), 0xB1);   // CDAB
    __m128i s1 = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state + 4)), 0x1B); // EFGH
    __m128i s0 = _mm_alignr_epi8(tmp, s1, 8);                                                          // ABEF
    s1 = _mm_blend_epi16(s1, tmp, 0xF0);                                                              // CDGH
    for (; blocks > 0; --blocks, data += 64) {
        const __m128i abef = s0, cdgh = s1;
        __m128i m[4];
        for (int g = 0; g < 16; ++g) {
            __m128i w;
            if (g < 4) {
                w = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * g)), byteSwap);
            } else {
                // W[t] = s1(W[t-2]) + W[t-7] + s0(W[t-15]) + W[t-16], four at a time.
                const __m128i& w16 = m[g & 3];
                const __m128i& w12 = m[(g + 1) & 3];
                const __m128i& w8 = m[(g + 2) & 3];
                const __m128i& w4 = m[(g + 3) & 3];
                w = _mm_add_epi32(_mm_sha256msg1_epu32(w16, w12), _mm_alignr_epi8(w4, w8, 4));
                w = _mm_sha256msg2_epu32(w, w4);
            }
            m[g & 3] = w;
            __m128i k = _mm_add_epi32(w, _mm_loadu_si128(reinterpret_cast<const __m128i*>(Round + 4 * g)));
            s1 = _mm_sha256rnds2_epu32(s1, s0, k);
            s0 = _mm_sha256rnds2_epu32(s0, s1, _mm_shuffle_epi32(k, 0x0E));
        }
        s0 = _mm_add_epi32(s0, abef);
        s1 = _mm_add_epi32(s1, cdgh);
    }
    tmp = _mm_shuffle_epi32(s0, 0x1B);       // FEBA
    s1 = _mm_shuffle_epi32(s1, 0xB1);        // DCHG
    s0 = _mm_blend_epi16(tmp, s1, 0xF0);     // DCBA
    s1 = _mm_alignr_epi8(s1, tmp, 8);        // HGFE
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state), s0);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state + 4), s1);
}

bool AskCpu() {
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (__get_cpuid_max(0, nullptr) < 7) return false;
    __cpuid(1, a, b, c, d);
    const bool ssse3 = (c & bit_SSSE3) != 0, sse41 = (c & bit_SSE4_1) != 0;
    __cpuid_count(7, 0, a, b, c, d);
    return ssse3 && sse41 && (b & bit_SHA) != 0;
}

}  // namespace

bool Sha256BlocksAvailable() {
    static const bool available = AskCpu();
    return available;
}

void Sha256BlocksBegin(Sha256Blocks& s) {
    static const std::uint32_t start[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                           0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    std::memcpy(s.state, start, sizeof start);
    s.pendingSize = 0;
    s.total = 0;
}

void Sha256BlocksAdd(Sha256Blocks& s, const void* data, std::size_t size) {
    const std::uint8_t* p = static_cast<const std::uint8_t*>(data);
    s.total += size;
    if (s.pendingSize > 0) {
        std::size_t n = 64 - s.pendingSize < size ? 64 - s.pendingSize : size;
        std::memcpy(s.pending + s.pendingSize, p, n);
        s.pendingSize += n;
        p += n;
        size -= n;
        if (s.pendingSize < 64) return;
        Compress(s.state, s.pending, 1);
        s.pendingSize = 0;
    }
    if (size >= 64) {
        Compress(s.state, p, size / 64);
        p += size / 64 * 64;
        size %= 64;
    }
    std::memcpy(s.pending, p, size);
    s.pendingSize = size;
}

std::string Sha256BlocksEnd(Sha256Blocks& s) {
    const std::uint64_t bits = s.total * 8;
    std::uint8_t tail[128] = {};
    std::memcpy(tail, s.pending, s.pendingSize);
    tail[s.pendingSize] = 0x80;
    const std::size_t length = s.pendingSize + 9 <= 64 ? 64 : 128;
    for (int i = 0; i < 8; ++i) tail[length - 1 - i] = static_cast<std::uint8_t>(bits >> (8 * i));
    Compress(s.state, tail, length / 64);
    static const char* const digits = "0123456789abcdef";
    std::string hex;
    for (std::uint32_t word : s.state)
        for (int shift = 24; shift >= 0; shift -= 8) {
            const unsigned byte = (word >> shift) & 0xFF;
            hex += digits[byte >> 4];
            hex += digits[byte & 15];
        }
    s = Sha256Blocks();
    return hex;
}
