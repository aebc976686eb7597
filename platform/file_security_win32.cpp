// The machine record's rights on Windows. advapi32, which Setup.exe does
// not import, is loaded on first use from the system folder by its full
// path; every call used here exists on Windows XP.
//
// WritableByOthers trusts exactly three accounts: Administrators, SYSTEM
// and TrustedInstaller. The path's owner must be one of them (the owner
// may always change the rights), and no ACCESS_ALLOWED entry that applies
// to the path itself may give anyone else a right to change it.
#include "platform/file_security.h"

#include "formats/le_bytes.h"

#include "platform/system_dll_win32.h"
#include "platform/utf8_win32.h"
#include "platform/win32api.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using FromSddlFn = BOOL(WINAPI*)(LPCWSTR, DWORD, PSECURITY_DESCRIPTOR*, PULONG);
using SetNamedFn = DWORD(WINAPI*)(LPWSTR, int, SECURITY_INFORMATION, PSID, PSID, PACL, PACL);
using GetFileSecurityFn = BOOL(WINAPI*)(LPCWSTR, SECURITY_INFORMATION, PSECURITY_DESCRIPTOR, DWORD, LPDWORD);
using GetOwnerFn = BOOL(WINAPI*)(PSECURITY_DESCRIPTOR, PSID*, LPBOOL);
using GetDaclFn = BOOL(WINAPI*)(PSECURITY_DESCRIPTOR, LPBOOL, PACL*, LPBOOL);
using GetAceFn = BOOL(WINAPI*)(PACL, DWORD, LPVOID*);

struct Advapi {
    bool tried = false;
    FromSddlFn fromSddl = nullptr;
    SetNamedFn setNamed = nullptr;
    GetFileSecurityFn getFileSecurity = nullptr;
    GetOwnerFn getOwner = nullptr;
    GetDaclFn getDacl = nullptr;
    GetAceFn getAce = nullptr;
};

Advapi Api;

bool Loaded() {
    if (!Api.tried) {
        Api.tried = true;
        HMODULE dll = LoadSystemDll(L"advapi32.dll");
        Api.fromSddl = SystemFunction<FromSddlFn>(dll, "ConvertStringSecurityDescriptorToSecurityDescriptorW");
        Api.setNamed = SystemFunction<SetNamedFn>(dll, "SetNamedSecurityInfoW");
        Api.getFileSecurity = SystemFunction<GetFileSecurityFn>(dll, "GetFileSecurityW");
        Api.getOwner = SystemFunction<GetOwnerFn>(dll, "GetSecurityDescriptorOwner");
        Api.getDacl = SystemFunction<GetDaclFn>(dll, "GetSecurityDescriptorDacl");
        Api.getAce = SystemFunction<GetAceFn>(dll, "GetAce");
    }
    return Api.fromSddl && Api.setNamed && Api.getFileSecurity && Api.getOwner && Api.getDacl && Api.getAce;
}

constexpr int FileObject = 1;  // SE_FILE_OBJECT
constexpr DWORD SddlRevision = 1;
constexpr SECURITY_INFORMATION OwnerInfo = OWNER_SECURITY_INFORMATION;
constexpr SECURITY_INFORMATION DaclInfo = DACL_SECURITY_INFORMATION;
constexpr SECURITY_INFORMATION ProtectedDaclInfo = PROTECTED_DACL_SECURITY_INFORMATION;

// Administrators and SYSTEM full control, Users read and execute
// (FILE_GENERIC_READ | FILE_GENERIC_EXECUTE); on a folder inherited by
// the files and folders made in it.
const wchar_t* const FolderSddl = L"O:BAD:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;OICI;0x1200a9;;;BU)";
const wchar_t* const FileSddl = L"O:BAD:P(A;;FA;;;BA)(A;;FA;;;SY)(A;;0x1200a9;;;BU)";

bool Protect(const std::string& path, const wchar_t* sddl) {
    std::wstring name;
    if (!Loaded() || !WideFromUtf8(path, name)) return false;
    PSECURITY_DESCRIPTOR sd = nullptr;
    if (!Api.fromSddl(sddl, SddlRevision, &sd, nullptr)) return false;
    PSID owner = nullptr;
    PACL dacl = nullptr;
    BOOL defaulted = FALSE, present = FALSE;
    bool ok = Api.getOwner(sd, &owner, &defaulted) && Api.getDacl(sd, &present, &dacl, &defaulted) && present &&
              dacl != nullptr;
    // The rights first: a user may not make Administrators the owner, and
    // the DACL alone already keeps other users out.
    ok = ok && Api.setNamed(&name[0], FileObject, DaclInfo | ProtectedDaclInfo, nullptr, nullptr, dacl, nullptr) ==
                   ERROR_SUCCESS;
    if (ok) Api.setNamed(&name[0], FileObject, OwnerInfo, owner, nullptr, nullptr, nullptr);
    LocalFree(sd);
    return ok;
}

// A SID's bytes: revision 1, the count of sub-authorities, the 48-bit
// authority (big-endian), the sub-authorities (little-endian).
std::vector<std::uint8_t> Sid(std::uint8_t authority, std::initializer_list<std::uint32_t> subs) {
    std::vector<std::uint8_t> b = {1, static_cast<std::uint8_t>(subs.size()), 0, 0, 0, 0, 0, authority};
    for (std::uint32_t s : subs) {
        b.resize(b.size() + 4);
        StoreLe32(b.data() + b.size() - 4, s);
    }
    return b;
}

const std::vector<std::uint8_t>& Trusted(int i) {
    static const std::vector<std::uint8_t> sids[] = {
        Sid(5, {32, 544}),  // BUILTIN\Administrators
        Sid(5, {18}),       // NT AUTHORITY\SYSTEM
        Sid(5, {80, 956008885u, 3418522649u, 1831038044u, 1853292631u, 2271478464u}),  // TrustedInstaller
    };
    return sids[i];
}

std::size_t SidLength(const void* sid) { return 8 + 4 * static_cast<const std::uint8_t*>(sid)[1]; }

bool IsTrusted(const void* sid) {
    std::size_t n = SidLength(sid);
    for (int i = 0; i < 3; ++i) {
        const std::vector<std::uint8_t>& t = Trusted(i);
        if (t.size() == n && std::equal(t.begin(), t.end(), static_cast<const std::uint8_t*>(sid))) return true;
    }
    return false;
}

std::string SidText(const void* sid) {
    const std::uint8_t* b = static_cast<const std::uint8_t*>(sid);
    std::uint64_t authority = 0;
    for (int i = 2; i < 8; ++i) authority = authority << 8 | b[i];
    // Written with snprintf: GCC 12 sees a false overlap in the chained
    // string additions and stops the build.
    char part[32];
    std::snprintf(part, sizeof part, "S-%u-%llu", static_cast<unsigned>(b[0]), static_cast<unsigned long long>(authority));
    std::string out = part;
    for (int s = 0; s < b[1]; ++s) {
        std::uint32_t v = ReadLe32(b + 8 + 4 * s);
        std::snprintf(part, sizeof part, "-%lu", static_cast<unsigned long>(v));
        out += part;
    }
    return out;
}

// The well-known names a why is more readable with.
std::string Who(const void* sid) {
    std::string text = SidText(sid);
    if (text == "S-1-5-32-545") return "Users";
    if (text == "S-1-1-0") return "Everyone";
    if (text == "S-1-5-11") return "Authenticated Users";
    if (text == "S-1-3-0") return "CREATOR OWNER";
    return text;
}

// Writing, appending, extended attributes and attributes, deleting,
// changing the rights or the owner, the generic write and all; on a
// folder FILE_WRITE_DATA and FILE_APPEND_DATA are adding a file and a
// folder (FILE_ADD_FILE, FILE_ADD_SUBDIRECTORY), and deleting what it
// holds is FILE_DELETE_CHILD.
constexpr DWORD WriteRights = FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_WRITE_EA | FILE_WRITE_ATTRIBUTES | DELETE |
                              WRITE_DAC | WRITE_OWNER | GENERIC_WRITE | GENERIC_ALL;

}  // namespace

bool ProtectMachineFolder(const std::string& folder) { return Protect(folder, FolderSddl); }

bool ProtectMachineFile(const std::string& file) { return Protect(file, FileSddl); }

bool WritableByOthers(const std::string& path, std::string& why) {
    std::wstring name;
    if (!Loaded() || !WideFromUtf8(path, name)) {
        why = "its rights cannot be read";
        return true;
    }
    DWORD attributes = GetFileAttributesW(name.c_str());
    bool folder = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    DWORD needed = 0;
    Api.getFileSecurity(name.c_str(), OwnerInfo | DaclInfo, nullptr, 0, &needed);
    std::vector<std::uint8_t> buffer(needed > 0 ? needed : 1);
    if (needed == 0 || !Api.getFileSecurity(name.c_str(), OwnerInfo | DaclInfo, buffer.data(), needed, &needed)) {
        // What cannot be read cannot be trusted.
        why = "its rights cannot be read";
        return true;
    }
    PSECURITY_DESCRIPTOR sd = buffer.data();
    PSID owner = nullptr;
    BOOL defaulted = FALSE, present = FALSE;
    if (!Api.getOwner(sd, &owner, &defaulted) || owner == nullptr) {
        why = "it has no owner";
        return true;
    }
    if (!IsTrusted(owner)) {
        why = "owned by " + SidText(owner);
        return true;
    }
    PACL dacl = nullptr;
    if (!Api.getDacl(sd, &present, &dacl, &defaulted) || !present || dacl == nullptr) {
        why = "it has no rights at all (a NULL DACL): anyone may write it";
        return true;
    }
    DWORD rights = WriteRights | (folder ? FILE_DELETE_CHILD : 0);
    for (DWORD i = 0; i < dacl->AceCount; ++i) {
        void* ace = nullptr;
        if (!Api.getAce(dacl, i, &ace) || ace == nullptr) continue;
        const ACCESS_ALLOWED_ACE* a = static_cast<const ACCESS_ALLOWED_ACE*>(ace);
        // An inherit-only entry is for what is made inside, not the path itself.
        if (a->Header.AceType != ACCESS_ALLOWED_ACE_TYPE || (a->Header.AceFlags & INHERIT_ONLY_ACE) != 0) continue;
        const void* sid = &a->SidStart;
        if ((a->Mask & rights) != 0 && !IsTrusted(sid)) {
            why = Who(sid) + " may write it";
            return true;
        }
    }
    return false;
}
