// The registry on Windows: advapi32, which Setup.exe does not import, is
// loaded on first use by its full path in the system folder, so no copy of
// it beside the program or in the current folder is ever taken.
#include "platform/registry.h"
#include "platform/system_dll_win32.h"
#include "platform/utf8_win32.h"
#include "platform/win32api.h"

#include <string>

namespace {

using RegCreateKeyExWFn = LONG(WINAPI*)(HKEY, LPCWSTR, DWORD, LPWSTR, DWORD, REGSAM, void*, HKEY*, DWORD*);
using RegOpenKeyExWFn = LONG(WINAPI*)(HKEY, LPCWSTR, DWORD, REGSAM, HKEY*);
using RegSetValueExWFn = LONG(WINAPI*)(HKEY, LPCWSTR, DWORD, DWORD, const BYTE*, DWORD);
using RegQueryValueExWFn = LONG(WINAPI*)(HKEY, LPCWSTR, DWORD*, DWORD*, BYTE*, DWORD*);
using RegDeleteKeyWFn = LONG(WINAPI*)(HKEY, LPCWSTR);
using RegCloseKeyFn = LONG(WINAPI*)(HKEY);

struct Advapi {
    // Set at the first attempt to load, whether or not it succeeded.
    bool tried = false;
    RegCreateKeyExWFn create = nullptr;
    RegOpenKeyExWFn open = nullptr;
    RegSetValueExWFn set = nullptr;
    RegQueryValueExWFn query = nullptr;
    RegDeleteKeyWFn remove = nullptr;
    RegCloseKeyFn close = nullptr;
};

Advapi Api;

// A per-machine key of this 32-bit program lands in the 32-bit view of
// HKEY_LOCAL_MACHINE by itself: no KEY_WOW64_* flag, which some older
// systems' calls refuse.
RegistryHive Hive = RegistryUser;

HKEY Root() { return Hive == RegistryMachine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER; }

bool Loaded() {
    if (!Api.tried) {
        Api.tried = true;
        HMODULE dll = LoadSystemDll(L"advapi32.dll");
        Api.create = SystemFunction<RegCreateKeyExWFn>(dll, "RegCreateKeyExW");
        Api.open = SystemFunction<RegOpenKeyExWFn>(dll, "RegOpenKeyExW");
        Api.set = SystemFunction<RegSetValueExWFn>(dll, "RegSetValueExW");
        Api.query = SystemFunction<RegQueryValueExWFn>(dll, "RegQueryValueExW");
        Api.remove = SystemFunction<RegDeleteKeyWFn>(dll, "RegDeleteKeyW");
        Api.close = SystemFunction<RegCloseKeyFn>(dll, "RegCloseKey");
    }
    return Api.create && Api.open && Api.set && Api.query && Api.remove && Api.close;
}

bool OpenKey(const std::string& key, bool create, REGSAM access, HKEY& h) {
    std::wstring k;
    if (!Loaded() || !WideFromUtf8(key, k)) return false;
    if (create)
        return Api.create(Root(), k.c_str(), 0, nullptr, 0, access, nullptr, &h, nullptr) == ERROR_SUCCESS;
    return Api.open(Root(), k.c_str(), 0, access, &h) == ERROR_SUCCESS;
}

// size is in bytes, and for a string it includes the terminating zero.
bool SetValue(const std::string& key, const std::string& name, DWORD type, const BYTE* data, DWORD size) {
    std::wstring n;
    HKEY h;
    // The name is converted before the key is opened, so a name that fails leaves no new key and
    // no open handle behind.
    if (!WideFromUtf8(name, n) || !OpenKey(key, true, KEY_SET_VALUE, h)) return false;
    bool ok = Api.set(h, n.c_str(), 0, type, data, size) == ERROR_SUCCESS;
    Api.close(h);
    return ok;
}

bool GetValue(const std::string& key, const std::string& name, DWORD& type, std::string& data) {
    std::wstring n;
    HKEY h;
    if (!WideFromUtf8(name, n) || !OpenKey(key, false, KEY_QUERY_VALUE, h)) return false;
    DWORD size = 0;
    // With a null buffer the query gives only the type and the size in bytes. Values above 65536
    // bytes are refused before any memory is taken for them.
    bool ok = Api.query(h, n.c_str(), nullptr, &type, nullptr, &size) == ERROR_SUCCESS && size <= 65536;
    if (ok) {
        data.assign(size, '\0');
        ok = Api.query(h, n.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size) == ERROR_SUCCESS;
        // The second query sets size again, to the bytes it copied, which may be fewer if the
        // value was changed between the two calls.
        data.resize(size);
    }
    Api.close(h);
    return ok;
}

}  // namespace

bool RegistrySetString(const std::string& key, const std::string& name, const std::string& value) {
    std::wstring v;
    if (!WideFromUtf8(value, v)) return false;
    // The registry wants the terminating zero counted: "abc" is stored as (3 + 1) * 2 = 8 bytes.
    return SetValue(key, name, REG_SZ, reinterpret_cast<const BYTE*>(v.c_str()),
                    static_cast<DWORD>((v.size() + 1) * sizeof(wchar_t)));
}

bool RegistrySetNumber(const std::string& key, const std::string& name, std::uint32_t value) {
    DWORD v = value;
    return SetValue(key, name, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v);
}

bool RegistryGetString(const std::string& key, const std::string& name, std::string& value) {
    DWORD type = 0;
    std::string data;
    // Text of type REG_EXPAND_SZ is returned as stored, with names such as %PATH% left unexpanded.
    if (!GetValue(key, name, type, data) || (type != REG_SZ && type != REG_EXPAND_SZ)) return false;
    // A stored string may end in one zero, several or none, so they are trimmed here: 8 bytes of
    // "abc" give 4 characters, cut to 3. An odd last byte falls away in the division.
    int chars = static_cast<int>(data.size() / sizeof(wchar_t));
    const wchar_t* w = reinterpret_cast<const wchar_t*>(data.data());
    while (chars > 0 && w[chars - 1] == 0) --chars;
    value = Utf8FromWide(w, chars);
    return true;
}

bool RegistryGetNumber(const std::string& key, const std::string& name, std::uint32_t& value) {
    DWORD type = 0;
    std::string data;
    if (!GetValue(key, name, type, data) || type != REG_DWORD || data.size() != sizeof(DWORD)) return false;
    DWORD v;
    // Copied byte by byte, which needs no DWORD alignment of the string's buffer.
    for (std::size_t i = 0; i < sizeof v; ++i) reinterpret_cast<char*>(&v)[i] = data[i];
    value = v;
    return true;
}

bool RegistryKeyExists(const std::string& key) {
    HKEY h;
    if (!OpenKey(key, false, KEY_QUERY_VALUE, h)) return false;
    Api.close(h);
    return true;
}

bool RegistryDeleteKey(const std::string& key) {
    std::wstring k;
    if (!RegistryKeyExists(key)) return true;
    if (!WideFromUtf8(key, k)) return false;
    return Api.remove(Root(), k.c_str()) == ERROR_SUCCESS;
}

void UseRegistryHive(RegistryHive hive) { Hive = hive; }

RegistryHive CurrentRegistryHive() { return Hive; }

bool ReplaceFileAtRestart(const std::string& from, const std::string& to) {
    std::wstring f, t;
    if (!WideFromUtf8(from, f) || !WideFromUtf8(to, t)) return false;
    return MoveFileExW(f.c_str(), t.c_str(), MOVEFILE_DELAY_UNTIL_REBOOT | MOVEFILE_REPLACE_EXISTING) != 0;
}

void ResetRegistry() {
    Api = Advapi{};
    Hive = RegistryUser;
}
