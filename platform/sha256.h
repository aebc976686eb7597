// SHA-256 from a well-kept implementation of the system's: OpenSSL's
// libcrypto on Linux, the CryptoAPI (advapi32, loaded from the system
// folder by its full path) on Windows, where a processor with the SHA
// instructions hashes through them instead (platform/sha256_blocks.h). The packed files hash what they
// write, the checksum list and the tools compare the digests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

constexpr int Sha256Bytes = 32;

// One digest being taken. Plain handles of the system's; zero when none.
struct Sha256State {
    std::uintptr_t context = 0;  // OpenSSL's EVP_MD_CTX, or the CryptoAPI's provider
    std::uintptr_t hash = 0;     // the CryptoAPI's hash object
    std::uintptr_t library = 0;  // advapi32, while the digest is taken
    std::uintptr_t blocks = 0;   // our own Sha256Blocks, where the processor has the SHA instructions
    bool failed = false;         // the system could not take it
};

// False when this system cannot take a SHA-256 (Windows before XP SP3).
bool Sha256Begin(Sha256State& s);
void Sha256Add(Sha256State& s, const void* data, std::size_t size);
// The digest as 64 lower-case hex digits, "" when it could not be taken;
// frees the state either way.
std::string Sha256End(Sha256State& s);
// Frees a digest given up on part way.
void Sha256Drop(Sha256State& s);
// The digest of bytes at once.
std::string Sha256Hex(const void* data, std::size_t size);
