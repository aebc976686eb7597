// The rights of the machine's record, links in folder listings and the
// shell's protected folders on Windows, one command a run, each printing
// what it found, for file_security_test.sh to judge:
//
//   file_security_probe.exe protect FOLDER   protects FOLDER, makes FOLDER\record.txt in it,
//                                            prints both descriptors and WritableByOthers
//   file_security_probe.exe protect-file FILE  ProtectMachineFile, its descriptor and answer
//   file_security_probe.exe let-users PATH   adds (A;;FA;;;BU) to PATH's DACL, then the answer
//   file_security_probe.exe null-dacl FOLDER makes FOLDER with a NULL DACL, then the answer
//   file_security_probe.exe links FOLDER     a junction and symbolic links made in FOLDER, each
//                                            as IsLinkOrReparsePoint and ListFolder see it
//   file_security_probe.exe look PATH        IsLinkOrReparsePoint and the listing of PATH's folder
//   file_security_probe.exe folders          NAME PATH for each shell folder
//
// The program's own reading of a descriptor goes through advapi32 directly
// (GetFileSecurityW and the SDDL writer), not through the code it checks.
#include "platform/file_security.h"
#include "platform/files.h"
#include "platform/folder_list.h"
#include "platform/shell_folders.h"
#include "platform/wide_text.h"

#include <windows.h>
#include <sddl.h>
#include <winioctl.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::string Utf8(const wchar_t* text) {
    std::u16string w;
    for (const wchar_t* p = text; *p != 0; ++p) w += static_cast<char16_t>(*p);
    return Utf16ToUtf8(w);
}

std::wstring Wide(const std::string& text) {
    std::u16string w = Utf8ToUtf16(text);
    return std::wstring(w.begin(), w.end());
}

void Say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

const char* YesNo(bool b) { return b ? "yes" : "no"; }

std::string Error() { return "error " + std::to_string(GetLastError()); }

// The descriptor as Windows writes it in SDDL: owner and DACL.
std::string Sddl(const std::string& path, bool& isProtected) {
    isProtected = false;
    std::wstring name = Wide(path);
    SECURITY_INFORMATION info = OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
    DWORD needed = 0;
    GetFileSecurityW(name.c_str(), info, nullptr, 0, &needed);
    if (needed == 0) return "unreadable " + Error();
    std::vector<BYTE> sd(needed);
    if (!GetFileSecurityW(name.c_str(), info, sd.data(), needed, &needed)) return "unreadable " + Error();
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    if (GetSecurityDescriptorControl(sd.data(), &control, &revision)) isProtected = (control & SE_DACL_PROTECTED) != 0;
    wchar_t* text = nullptr;
    if (!ConvertSecurityDescriptorToStringSecurityDescriptorW(sd.data(), SDDL_REVISION_1, info, &text, nullptr))
        return "unwritable " + Error();
    std::string out = Utf8(text);
    LocalFree(text);
    return out;
}

void Describe(const char* what, const std::string& path) {
    bool isProtected = false;
    std::string sddl = Sddl(path, isProtected);
    Say(std::string(what) + " sddl " + sddl);
    // The DACL alone, from "D:" on: the owner depends on the account.
    std::size_t d = sddl.find("D:");
    Say(std::string(what) + " dacl " + (d == std::string::npos ? std::string("none") : sddl.substr(d)));
    Say(std::string(what) + " protected " + YesNo(isProtected));
    std::string why;
    bool writable = WritableByOthers(path, why);
    Say(std::string(what) + " writable " + YesNo(writable) + (writable ? " " + why : std::string()));
}

int Protect(const std::string& folder) {
    if (!CreateDirectoryW(Wide(folder).c_str(), nullptr)) Say("folder made no " + Error());
    bool ok = ProtectMachineFolder(folder);
    Say(std::string("protected ") + YesNo(ok));
    std::string file = folder + "\\record.txt";
    HANDLE h = CreateFileW(Wide(file).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        Say("file made no " + Error());
        return 1;
    }
    DWORD wrote = 0;
    WriteFile(h, "record\r\n", 8, &wrote, nullptr);
    CloseHandle(h);
    Describe("folder", folder);
    Describe("file", file);
    return ok ? 0 : 1;
}

int ProtectFile(const std::string& file) {
    bool ok = ProtectMachineFile(file);
    Say(std::string("protected ") + YesNo(ok));
    Describe("file", file);
    return ok ? 0 : 1;
}

// Adds an entry that lets Users do anything to the path's own DACL.
int LetUsers(const std::string& path) {
    bool isProtected = false;
    std::string sddl = Sddl(path, isProtected);
    std::size_t d = sddl.find("D:");
    if (d == std::string::npos) {
        Say("no dacl in " + sddl);
        return 1;
    }
    std::string wanted = sddl.substr(d) + "(A;;FA;;;BU)";
    PSECURITY_DESCRIPTOR sd = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(Wide(wanted).c_str(), SDDL_REVISION_1, &sd, nullptr)) {
        Say("sddl refused " + Error());
        return 1;
    }
    bool ok = SetFileSecurityW(Wide(path).c_str(), DACL_SECURITY_INFORMATION, sd) != 0;
    Say(std::string("users let write ") + (ok ? "yes" : "no " + Error()));
    LocalFree(sd);
    Describe("path", path);
    return ok ? 0 : 1;
}

int NullDacl(const std::string& folder) {
    CreateDirectoryW(Wide(folder).c_str(), nullptr);
    SECURITY_DESCRIPTOR sd;
    InitializeSecurityDescriptor(&sd, SECURITY_DESCRIPTOR_REVISION);
    SetSecurityDescriptorDacl(&sd, TRUE, nullptr, FALSE);
    bool ok = SetFileSecurityW(Wide(folder).c_str(), DACL_SECURITY_INFORMATION, &sd) != 0;
    Say(std::string("null dacl set ") + (ok ? "yes" : "no " + Error()));
    Describe("folder", folder);
    return ok ? 0 : 1;
}

void Look(const std::string& path) {
    Say(path + ": reparse " + YesNo(IsLinkOrReparsePoint(path)));
    std::size_t slash = path.rfind('\\');
    std::vector<FolderEntry> entries;
    if (slash == std::string::npos || !ListFolder(path.substr(0, slash), entries)) return;
    for (const FolderEntry& e : entries)
        if (e.name == path.substr(slash + 1))
            Say(path + ": listed link " + YesNo(e.link) + ", folder " + YesNo(e.folder));
}

// A junction: a mount-point reparse point on an empty folder, its target
// as "\??\C:\..." and as the shell shows it.
bool MakeJunction(const std::string& link, const std::string& target) {
    if (!CreateDirectoryW(Wide(link).c_str(), nullptr)) return false;
    HANDLE h = CreateFileW(Wide(link).c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    std::wstring substitute = L"\\??\\" + Wide(target), print = Wide(target);
    WORD subBytes = static_cast<WORD>(substitute.size() * 2), printBytes = static_cast<WORD>(print.size() * 2);
    // ReparseTag, ReparseDataLength, Reserved, then the mount point's
    // offsets and lengths of the two names, the names each ended by a 0.
    std::vector<BYTE> data(8 + 8 + subBytes + 2 + printBytes + 2, 0);
    auto put16 = [&](std::size_t at, WORD v) { std::memcpy(&data[at], &v, 2); };
    DWORD tag = IO_REPARSE_TAG_MOUNT_POINT;
    std::memcpy(&data[0], &tag, 4);
    put16(4, static_cast<WORD>(data.size() - 8));
    put16(8, 0);
    put16(10, subBytes);
    put16(12, static_cast<WORD>(subBytes + 2));
    put16(14, printBytes);
    std::memcpy(&data[16], substitute.data(), subBytes);
    std::memcpy(&data[16 + subBytes + 2], print.data(), printBytes);
    DWORD got = 0;
    BOOL ok = DeviceIoControl(h, FSCTL_SET_REPARSE_POINT, data.data(), static_cast<DWORD>(data.size()), nullptr, 0, &got,
                              nullptr);
    CloseHandle(h);
    return ok != 0;
}

using CreateSymbolicLinkWFn = BOOLEAN(WINAPI*)(LPCWSTR, LPCWSTR, DWORD);

int Links(const std::string& folder) {
    CreateDirectoryW(Wide(folder).c_str(), nullptr);
    std::string target = folder + "\\target", file = folder + "\\target.txt";
    CreateDirectoryW(Wide(target).c_str(), nullptr);
    HANDLE h = CreateFileW(Wide(file).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);

    bool junction = MakeJunction(folder + "\\junction", target);
    DWORD junctionError = GetLastError();
    Say(std::string("junction made ") + (junction ? "yes" : "no error " + std::to_string(junctionError)));
    // Not on XP: by its name.
    auto symlink = reinterpret_cast<CreateSymbolicLinkWFn>(
        reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "CreateSymbolicLinkW")));
    const DWORD folderLink = 1, unprivileged = 2;  // SYMBOLIC_LINK_FLAG_DIRECTORY, ..._ALLOW_UNPRIVILEGED_CREATE
    auto make = [&](const char* what, const std::string& link, const std::string& to, DWORD flags) {
        bool made = symlink != nullptr && (symlink(Wide(link).c_str(), Wide(to).c_str(), flags | unprivileged) ||
                                           symlink(Wide(link).c_str(), Wide(to).c_str(), flags));
        // A call may answer yes and make nothing.
        bool there = GetFileAttributesW(Wide(link).c_str()) != INVALID_FILE_ATTRIBUTES;
        Say(std::string(what) + " made " +
            (made ? (there ? "yes" : "yes, but nothing is there") : symlink ? "no " + Error() : "no, no CreateSymbolicLinkW"));
    };
    make("folder symlink", folder + "\\folderlink", target, folderLink);
    make("file symlink", folder + "\\filelink", file, 0);
    make("dangling symlink", folder + "\\dangling", folder + "\\nothing.txt", 0);
    for (const char* name : {"junction", "folderlink", "filelink", "dangling", "target", "target.txt", "missing"})
        Look(folder + "\\" + name);
    return 0;
}

int Folders() {
    const char* names[ShellFolderCount] = {"desktop",       "programs",        "localappdata", "commondesktop",
                                           "commonprograms", "commonappdata",  "programfilesx86", "windows",
                                           "programfiles",  "profile",         "documents",    "appdata"};
    for (int i = 0; i < ShellFolderCount; ++i)
        Say(std::string(names[i]) + " " + ShellFolderPath(static_cast<ShellFolder>(i)));
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    FileNamesUtf8 = true;
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.push_back(Utf8(argv[i]));
    if (args.size() == 2 && args[0] == "protect") return Protect(args[1]);
    if (args.size() == 2 && args[0] == "protect-file") return ProtectFile(args[1]);
    if (args.size() == 2 && args[0] == "let-users") return LetUsers(args[1]);
    if (args.size() == 2 && args[0] == "null-dacl") return NullDacl(args[1]);
    if (args.size() == 2 && args[0] == "links") return Links(args[1]);
    if (args.size() == 2 && args[0] == "look") {
        Look(args[1]);
        return 0;
    }
    if (args.size() == 1 && args[0] == "folders") return Folders();
    std::fprintf(stderr, "usage: file_security_probe.exe protect|protect-file|let-users|null-dacl|links|look PATH | folders\n");
    return 2;
}
