// The registry on Linux: each hive in one text file on the simulated
// drive C:, C:\registry\HKCU.reg for the current user's keys and HKLM.reg
// for the machine's, read and written whole at each call, so that a run's
// entry can be checked from outside it. The format is in docs/uninstall.md
// (the machine's hive and its pending renames: docs/mavo-sim.md). As on
// Windows, only an administrator writes to the machine's hive; anyone
// reads it.
#include "formats/numbers.h"
#include "platform/registry.h"
#include "platform/process_rights.h"
#include "platform/standin/win32_standin.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <vector>

#include <unistd.h>

namespace {

// Keeps named string and number values under key paths, in a text file that is the only state. The
// setters share one path: check the key, load, change or add the value, save. The getters load and
// search, and succeed only when the stored value has the type they ask for. Key paths and value
// names are matched without regard to ASCII case but stored as written. With drive C unmapped
// there is no file path, so reads find nothing and saves fail.
const char* const Header = "MAVO registry 1";

struct Value {
    std::string name;
    bool number = false;
    std::string text;
    std::uint32_t dword = 0;
};

struct Key {
    std::string path;
    std::vector<Value> values;
};

char Fold(char c);

// The value of n hex digits at text[at]; false when one is not a digit.
bool Hex(const std::string& text, std::size_t at, std::size_t n, std::uint32_t& out) {
    if (at + n > text.size() || n > 8) return false;
    std::string digits = text.substr(at, n);
    for (char& c : digits) c = Fold(c);
    std::uint64_t v = 0;
    if (!ParseLowerHex(digits, static_cast<int>(n), v)) return false;
    out = static_cast<std::uint32_t>(v);
    return true;
}

char Fold(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool Same(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Fold(a[i]) != Fold(b[i])) return false;
    return true;
}

// A key path as Windows takes it: no empty part, no leading or trailing "\".
bool GoodPath(const std::string& key) {
    if (key.empty() || key.front() == '\\' || key.back() == '\\') return false;
    return key.find("\\\\") == std::string::npos && key.size() <= 255;
}

RegistryHive Hive = RegistryUser;

std::string FilePath(RegistryHive hive) {
    const char* c = StandInDriveFolder('C');
    if (c == nullptr) return std::string();
    return std::string(c) + (hive == RegistryMachine ? "/registry/HKLM.reg" : "/registry/HKCU.reg");
}

// Whether the hive takes writes from this run.
bool Writable(RegistryHive hive) { return hive == RegistryUser || RunsAsAdministrator(); }

// Escapes quotes, backslashes and control characters, so a value stays on one line whatever it
// holds: a newline is written as \x0A. Unquote undoes exactly this. Bytes from 0x80 up pass
// unchanged.
std::string Quote(const std::string& s) {
    std::string out = "\"";
    for (char ch : s) {
        unsigned char c = static_cast<unsigned char>(ch);
        if (ch == '\\' || ch == '"') out += '\\', out += ch;
        else if (c < 0x20) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        } else out += ch;
    }
    return out + '"';
}

// The quoted text at line[at], its end after the closing quote.
bool Unquote(const std::string& line, std::size_t& at, std::string& out) {
    out.clear();
    if (at >= line.size() || line[at] != '"') return false;
    for (++at; at < line.size(); ++at) {
        char ch = line[at];
        if (ch == '"') return ++at, true;
        if (ch != '\\') {
            out += ch;
            continue;
        }
        if (++at >= line.size()) return false;
        if (line[at] == 'x') {
            std::uint32_t byte;
            if (!Hex(line, at + 1, 2, byte)) return false;
            out += static_cast<char>(byte);
            // Steps to the second digit; the loop's own increment then moves past it.
            at += 2;
        } else out += line[at];
    }
    return false;
}

// The keys of the file; none when it is missing. A file that is not one
// of ours reads as no keys, and is then replaced whole.
std::vector<Key> Load(RegistryHive hive = Hive) {
    std::vector<Key> keys;
    std::ifstream in(FilePath(hive), std::ios::binary);
    std::string line;
    if (!in || !std::getline(in, line) || line != Header) return keys;
    while (std::getline(in, line)) {
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            keys.push_back({line.substr(1, line.size() - 2), {}});
            continue;
        }
        if (keys.empty()) continue;
        Value v;
        std::size_t at = 0;
        if (!Unquote(line, at, v.name) || at >= line.size() || line[at] != '=') continue;
        ++at;
        if (line.compare(at, 6, "dword:") == 0) {
            if (line.size() != at + 14 || !Hex(line, at + 6, 8, v.dword)) continue;
            v.number = true;
        } else if (!Unquote(line, at, v.text)) continue;
        keys.back().values.push_back(v);
    }
    return keys;
}

bool Save(const std::vector<Key>& keys, RegistryHive hive = Hive) {
    std::string path = FilePath(hive);
    if (path.empty()) return false;
    std::string folder = path.substr(0, path.rfind('/'));
    ::mkdir(folder.c_str(), 0777);
    std::string text = std::string(Header) + "\n";
    for (const Key& k : keys) {
        text += "[" + k.path + "]\n";
        for (const Value& v : k.values) {
            text += Quote(v.name) + "=";
            if (v.number) {
                char hex[16];
                std::snprintf(hex, sizeof hex, "dword:%08x", v.dword);
                text += hex;
            } else text += Quote(v.text);
            text += "\n";
        }
    }
    // Whole or not at all: written beside it, then moved over it.
    std::string temp = path + ".new";
    std::FILE* f = std::fopen(temp.c_str(), "wb");
    if (f == nullptr) return false;
    bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    ok = std::fclose(f) == 0 && ok;
    if (ok) ok = std::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) ::unlink(temp.c_str());
    return ok;
}

Key* Find(std::vector<Key>& keys, const std::string& path) {
    for (Key& k : keys)
        if (Same(k.path, path)) return &k;
    return nullptr;
}

bool Set(const std::string& key, const Value& value, RegistryHive hive = Hive) {
    if (!GoodPath(key) || !Writable(hive)) return false;
    std::vector<Key> keys = Load(hive);
    Key* k = Find(keys, key);
    if (k == nullptr) {
        keys.push_back({key, {}});
        k = &keys.back();
    }
    for (Value& v : k->values) {
        if (Same(v.name, value.name)) {
            v = value;
            return Save(keys, hive);
        }
    }
    k->values.push_back(value);
    return Save(keys, hive);
}

// The result points into keys, so the caller must hold that vector while using it.
const Value* Get(const std::vector<Key>& keys, const std::string& key, const std::string& name) {
    for (const Key& k : keys) {
        if (!Same(k.path, key)) continue;
        for (const Value& v : k.values)
            if (Same(v.name, name)) return &v;
    }
    return nullptr;
}

// True for a strict descendant only. With key "Software\Foo" (12 characters), "Software\Foo\Bar"
// has its backslash at index 12 and matches; "Software\Foobar" has a "b" there and doesn't.
bool Below(const std::string& path, const std::string& key) {
    return path.size() > key.size() + 1 && path[key.size()] == '\\' && Same(path.substr(0, key.size()), key);
}

}  // namespace

bool RegistrySetString(const std::string& key, const std::string& name, const std::string& value) {
    Value v;
    v.name = name;
    v.text = value;
    return Set(key, v);
}

bool RegistrySetNumber(const std::string& key, const std::string& name, std::uint32_t value) {
    Value v;
    v.name = name;
    v.number = true;
    v.dword = value;
    return Set(key, v);
}

// On failure value is left as the caller had it.
bool RegistryGetString(const std::string& key, const std::string& name, std::string& value) {
    std::vector<Key> keys = Load();
    const Value* v = Get(keys, key, name);
    if (v == nullptr || v->number) return false;
    value = v->text;
    return true;
}

bool RegistryGetNumber(const std::string& key, const std::string& name, std::uint32_t& value) {
    std::vector<Key> keys = Load();
    const Value* v = Get(keys, key, name);
    if (v == nullptr || !v->number) return false;
    value = v->dword;
    return true;
}

// Setting a value stores no entries for parent keys, so a parent counts as existing when some key
// lies below it.
bool RegistryKeyExists(const std::string& key) {
    for (const Key& k : Load())
        if (Same(k.path, key) || Below(k.path, key)) return true;
    return false;
}

bool RegistryDeleteKey(const std::string& key) {
    std::vector<Key> keys = Load();
    std::vector<Key> kept;
    bool found = false;
    for (const Key& k : keys) {
        if (Below(k.path, key)) return false;
        if (Same(k.path, key)) found = true;
        else kept.push_back(k);
    }
    // A key that is not there is gone for anyone; one that is needs the
    // right to write.
    return !found || (Writable(Hive) && Save(kept));
}

void UseRegistryHive(RegistryHive hive) { Hive = hive; }
RegistryHive CurrentRegistryHive() { return Hive; }

namespace {

const char* const SessionManager = "System\\CurrentControlSet\\Control\\Session Manager";
const char* const PendingRenames = "PendingFileRenameOperations";

// A full Windows path ("C:\..."), "/" taken as "\", as the system's list
// holds it after "\??\"; false for another name or one with a control byte,
// which could not be a file's and would break the list.
bool FullPath(const std::string& name, std::string& out) {
    out = name;
    for (char& c : out)
        if (c == '/') c = '\\';
    bool letter = out.size() >= 3 && ((out[0] >= 'A' && out[0] <= 'Z') || (out[0] >= 'a' && out[0] <= 'z'));
    if (!letter || out[1] != ':' || out[2] != '\\') return false;
    for (char c : out)
        if (static_cast<unsigned char>(c) < 0x20) return false;
    return true;
}

}  // namespace

// The list is the REG_MULTI_SZ of Windows in a string: each entry ends with
// a byte 0; a rename is "\??\FROM" then "!\??\TO" (replacing what is
// there), a removal "\??\FROM" then an empty entry.
bool ReplaceFileAtRestart(const std::string& from, const std::string& to) {
    std::string source, target;
    if (!RunsAsAdministrator() || !FullPath(from, source)) return false;
    if (!to.empty() && !FullPath(to, target)) return false;
    std::vector<Key> keys = Load(RegistryMachine);
    const Value* old = Get(keys, SessionManager, PendingRenames);
    std::string list = old != nullptr && !old->number ? old->text : std::string();
    list += "\\??\\" + source + '\0';
    list += (target.empty() ? std::string() : "!\\??\\" + target) + '\0';
    Value v;
    v.name = PendingRenames;
    v.text = list;
    return Set(SessionManager, v, RegistryMachine);
}

void ResetRegistry() { Hive = RegistryUser; }
