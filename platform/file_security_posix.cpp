// The stand-in's rights on files: a note of what the program protected and
// the runner's marks of what users may write (standin/file_security_standin.h).
#include "platform/file_security.h"

#include "platform/files.h"
#include "platform/standin/file_security_standin.h"

#include <algorithm>
#include <filesystem>

namespace {

std::vector<std::string> Protected;
std::vector<std::string> Writable;

std::string Backslashed(const std::string& name) {
    std::string out = name;
    for (char& c : out)
        if (c == '/') c = '\\';
    while (out.size() > 3 && out.back() == '\\') out.pop_back();
    return out;
}

// The host's name of the file, whole and without "." or "..", so that a
// relative name or another case of it matches too.
std::string HostKey(const std::string& name) {
    std::error_code ec;
    std::filesystem::path p = std::filesystem::absolute(HostPath(name), ec);
    std::string key = (ec ? std::filesystem::path(HostPath(name)) : p).lexically_normal().string();
    while (key.size() > 1 && key.back() == '/') key.pop_back();
    return key;
}

bool Same(const std::string& a, const std::string& b) {
    return SameNameIgnoringCase(Backslashed(a), Backslashed(b)) || SameNameIgnoringCase(HostKey(a), HostKey(b));
}

bool Listed(const std::vector<std::string>& list, const std::string& path) {
    return std::any_of(list.begin(), list.end(), [&](const std::string& p) { return Same(p, path); });
}

bool Protect(const std::string& path, bool there) {
    if (!there) return false;
    if (!Listed(Protected, path)) Protected.push_back(path);
    return true;
}

}  // namespace

bool ProtectMachineFolder(const std::string& folder) { return Protect(folder, FolderExists(folder)); }

bool ProtectMachineFile(const std::string& file) { return Protect(file, FileExists(file)); }

bool WritableByOthers(const std::string& path, std::string& why) {
    if (!Listed(Writable, path)) return false;
    why = "marked writable by users";
    return true;
}

void StandInSetWritableByOthers(const std::string& path, bool writable) {
    Writable.erase(std::remove_if(Writable.begin(), Writable.end(), [&](const std::string& p) { return Same(p, path); }),
                   Writable.end());
    if (writable) Writable.push_back(path);
}

bool StandInProtected(const std::string& path) { return Listed(Protected, path); }

const std::vector<std::string>& StandInProtectedPaths() { return Protected; }

void StandInResetFileSecurity() {
    Protected.clear();
    Writable.clear();
}
