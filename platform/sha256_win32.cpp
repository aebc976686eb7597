// SHA-256 through the CryptoAPI: the AES provider type, the only one that
// has SHA-256 (XP SP3 and later). advapi32 is loaded by its full path in
// the system folder, so that Setup.exe imports only what every Windows
// has and no DLL of that name beside it is ever taken.
#include "platform/sha256.h"
#include "platform/win32api.h"

#include <cstring>

namespace {

// The CryptoAPI's own types and numbers, declared here: the program does
// not include its header.
using CryptHandle = ULONG_PTR;
using AcquireContextFn = BOOL(WINAPI*)(CryptHandle*, LPCSTR, LPCSTR, DWORD, DWORD);
using CreateHashFn = BOOL(WINAPI*)(CryptHandle, unsigned int, CryptHandle, DWORD, CryptHandle*);
using HashDataFn = BOOL(WINAPI*)(CryptHandle, const BYTE*, DWORD, DWORD);
using GetHashParamFn = BOOL(WINAPI*)(CryptHandle, DWORD, BYTE*, DWORD*, DWORD);
using DestroyHashFn = BOOL(WINAPI*)(CryptHandle);
using ReleaseContextFn = BOOL(WINAPI*)(CryptHandle, DWORD);
constexpr DWORD ProviderRsaAes = 24;
// Asks for a provider without a stored key container; plain hashing needs no keys.
constexpr DWORD VerifyContextOnly = 0xF0000000;
constexpr unsigned int AlgorithmSha256 = 0x0000800C;
constexpr DWORD HashValue = 2;

template <typename Fn>
Fn Function(std::uintptr_t library, const char* name) {
    // A library that did not load gives null functions, so callers need to test only the function
    // pointer.
    if (library == 0) return nullptr;
    return reinterpret_cast<Fn>(
        reinterpret_cast<void (*)()>(GetProcAddress(reinterpret_cast<HMODULE>(library), name)));
}

HMODULE LoadAdvapi() {
    // The folder is at most 259 characters and the leaf 14 with its zero, 273 in all.
    char path[MAX_PATH + 16];
    UINT n = GetSystemDirectoryA(path, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return nullptr;
    // sizeof counts the terminating zero, so the copy also ends the path.
    std::memcpy(path + n, "\\advapi32.dll", sizeof "\\advapi32.dll");
    return LoadLibraryA(path);
}

}  // namespace

// On success s owns the library, the provider and the hash until Sha256End or Sha256Drop frees
// them. On failure all is freed already and only failed remains set.
bool Sha256Begin(Sha256State& s) {
    s = Sha256State();
    s.library = reinterpret_cast<std::uintptr_t>(LoadAdvapi());
    auto acquire = Function<AcquireContextFn>(s.library, "CryptAcquireContextA");
    auto create = Function<CreateHashFn>(s.library, "CryptCreateHash");
    CryptHandle provider = 0, hash = 0;
    if (acquire == nullptr || create == nullptr ||
        !acquire(&provider, nullptr, nullptr, ProviderRsaAes, VerifyContextOnly)) {
        // Sha256Drop resets the whole state, so failed must be set after it.
        Sha256Drop(s);
        s.failed = true;
        return false;
    }
    // Stored before the hash is created, so that Sha256Drop releases the provider if that step
    // fails.
    s.context = provider;
    if (!create(provider, AlgorithmSha256, 0, 0, &hash)) {
        Sha256Drop(s);
        s.failed = true;
        return false;
    }
    s.hash = hash;
    return true;
}

void Sha256Add(Sha256State& s, const void* data, std::size_t size) {
    auto add = Function<HashDataFn>(s.library, "CryptHashData");
    const BYTE* p = static_cast<const BYTE*>(data);
    while (s.hash != 0 && !s.failed && size > 0) {
        // CryptHashData takes a 32-bit length, so larger data goes in pieces of at most 1 GiB: 2.5
        // GiB is hashed as 1, 1 and 0.5.
        DWORD n = size > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size);
        // A failure ends the loop at its next test and makes Sha256End return "".
        if (add == nullptr || !add(s.hash, p, n, 0)) s.failed = true;
        p += n;
        size -= n;
    }
}

std::string Sha256End(Sha256State& s) {
    std::string hex;
    auto get = Function<GetHashParamFn>(s.library, "CryptGetHashParam");
    BYTE digest[Sha256Bytes];
    DWORD n = sizeof digest;
    // Reading the value finishes the hash, and nothing can be added to it afterwards.
    if (s.hash != 0 && !s.failed && get != nullptr && get(s.hash, HashValue, digest, &n, 0) && n == Sha256Bytes) {
        static const char* const digits = "0123456789abcdef";
        for (DWORD i = 0; i < n; ++i) {
            hex += digits[digest[i] >> 4];
            hex += digits[digest[i] & 15];
        }
    }
    Sha256Drop(s);
    return hex;
}

void Sha256Drop(Sha256State& s) {
    // The order matters: the hash goes before the provider it belongs to, and the library last,
    // since both release functions live in it.
    if (s.hash != 0) {
        if (auto destroy = Function<DestroyHashFn>(s.library, "CryptDestroyHash")) destroy(s.hash);
    }
    if (s.context != 0) {
        if (auto release = Function<ReleaseContextFn>(s.library, "CryptReleaseContext")) release(s.context, 0);
    }
    if (s.library != 0) FreeLibrary(reinterpret_cast<HMODULE>(s.library));
    s = Sha256State();
}
