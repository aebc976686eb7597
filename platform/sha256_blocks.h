// SHA-256 of our own on the processor's SHA instructions, where it has
// them: under Wine the system's provider hashes a few hundred MB/s, which
// held a large install to the speed of its hashing. Elsewhere the system's
// provider stays (platform/sha256.h): this is only the fast path, and
// never guesses a digest where the instructions are missing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Whether this processor has the SHA instructions (and SSE4.1 and SSSE3
// they go with), asked of CPUID once.
bool Sha256BlocksAvailable();

// One digest being taken; only where Sha256BlocksAvailable.
struct Sha256Blocks {
    std::uint32_t state[8];
    std::uint8_t pending[64];
    std::size_t pendingSize = 0;
    std::uint64_t total = 0;  // bytes added
};
void Sha256BlocksBegin(Sha256Blocks& s);
void Sha256BlocksAdd(Sha256Blocks& s, const void* data, std::size_t size);
// The digest as 64 lower-case hex digits.
std::string Sha256BlocksEnd(Sha256Blocks& s);
