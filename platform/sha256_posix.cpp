// SHA-256 through OpenSSL's EVP interface.
#include "platform/sha256.h"

#include <openssl/evp.h>

namespace {

EVP_MD_CTX* Context(const Sha256State& s) { return reinterpret_cast<EVP_MD_CTX*>(s.context); }

}  // namespace

bool Sha256Begin(Sha256State& s) {
    // Overwrites the state without freeing it, so a digest under way must be ended or dropped
    // first.
    s = Sha256State();
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    if (ctx == nullptr || EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr) != 1) {
        // EVP_MD_CTX_free accepts null, so this serves both failures.
        EVP_MD_CTX_free(ctx);
        s.failed = true;
        return false;
    }
    s.context = reinterpret_cast<std::uintptr_t>(ctx);
    return true;
}

void Sha256Add(Sha256State& s, const void* data, std::size_t size) {
    // An empty piece changes nothing, so data may be null when size is 0.
    if (s.context == 0 || s.failed || size == 0) return;
    if (EVP_DigestUpdate(Context(s), data, size) != 1) s.failed = true;
}

std::string Sha256End(Sha256State& s) {
    std::string hex;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    if (s.context != 0 && !s.failed && EVP_DigestFinal_ex(Context(s), digest, &n) == 1 && n == Sha256Bytes) {
        static const char* const digits = "0123456789abcdef";
        for (unsigned int i = 0; i < n; ++i) {
            // High half first: the byte 0x0A becomes "0a".
            hex += digits[digest[i] >> 4];
            hex += digits[digest[i] & 15];
        }
    }
    Sha256Drop(s);
    return hex;
}

void Sha256Drop(Sha256State& s) {
    if (s.context != 0) EVP_MD_CTX_free(Context(s));
    // The zeroed state makes a second drop harmless and clears failed.
    s = Sha256State();
}
