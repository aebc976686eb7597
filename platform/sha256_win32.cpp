// SHA-256 through the CryptoAPI: the AES provider type, the only one that
// has SHA-256 (XP SP3 and later). advapi32 is loaded by its full path in
// the system folder, so that Setup.exe imports only what every Windows
// has and no DLL of that name beside it is ever taken.
#include "platform/sha256.h"
#include "platform/sha256_blocks.h"
#include "platform/system_dll_win32.h"
#include "platform/win32api.h"

#include <cstring>
#include <new>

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

// One provider for the whole run: advapi32 loaded, its functions looked
// up and the context acquired once, at the first digest. Loading the
// library and acquiring a context for each file cost more than hashing a
// small file (a Windows process keeps them to its end anyway).
struct Provider {
    bool tried = false;
    CryptHandle context = 0;
    CreateHashFn create = nullptr;
    HashDataFn add = nullptr;
    GetHashParamFn get = nullptr;
    DestroyHashFn destroy = nullptr;
};

Provider& TheProvider() {
    static Provider p;
    if (p.tried) return p;
    p.tried = true;
    HMODULE advapi = LoadSystemDll(L"advapi32.dll");
    auto acquire = SystemFunction<AcquireContextFn>(advapi, "CryptAcquireContextA");
    p.create = SystemFunction<CreateHashFn>(advapi, "CryptCreateHash");
    p.add = SystemFunction<HashDataFn>(advapi, "CryptHashData");
    p.get = SystemFunction<GetHashParamFn>(advapi, "CryptGetHashParam");
    p.destroy = SystemFunction<DestroyHashFn>(advapi, "CryptDestroyHash");
    CryptHandle provider = 0;
    if (acquire != nullptr && p.create != nullptr && p.add != nullptr && p.get != nullptr && p.destroy != nullptr &&
        acquire(&provider, nullptr, nullptr, ProviderRsaAes, VerifyContextOnly))
        p.context = provider;
    return p;
}

}  // namespace

bool Sha256Begin(Sha256State& s) {
    s = Sha256State();
    if (Sha256BlocksAvailable()) {
        auto* own = new (std::nothrow) Sha256Blocks;
        if (own != nullptr) {
            Sha256BlocksBegin(*own);
            s.blocks = reinterpret_cast<std::uintptr_t>(own);
            return true;
        }
    }
    Provider& p = TheProvider();
    CryptHandle hash = 0;
    if (p.context == 0 || !p.create(p.context, AlgorithmSha256, 0, 0, &hash)) {
        s.failed = true;
        return false;
    }
    s.hash = hash;
    return true;
}

void Sha256Add(Sha256State& s, const void* data, std::size_t size) {
    if (s.blocks != 0) return Sha256BlocksAdd(*reinterpret_cast<Sha256Blocks*>(s.blocks), data, size);
    Provider& p = TheProvider();
    const BYTE* b = static_cast<const BYTE*>(data);
    while (s.hash != 0 && !s.failed && size > 0) {
        DWORD n = size > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size);
        if (!p.add(s.hash, b, n, 0)) s.failed = true;
        b += n;
        size -= n;
    }
}

std::string Sha256End(Sha256State& s) {
    std::string hex;
    if (s.blocks != 0) {
        hex = Sha256BlocksEnd(*reinterpret_cast<Sha256Blocks*>(s.blocks));
        Sha256Drop(s);
        return hex;
    }
    Provider& p = TheProvider();
    BYTE digest[Sha256Bytes];
    DWORD n = sizeof digest;
    if (s.hash != 0 && !s.failed && p.get(s.hash, HashValue, digest, &n, 0) && n == Sha256Bytes) {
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
    delete reinterpret_cast<Sha256Blocks*>(s.blocks);
    if (s.hash != 0) TheProvider().destroy(s.hash);
    s = Sha256State();
}
