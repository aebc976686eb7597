// Named locks on Windows: a named mutex, kept open for the rest of the
// process. Whoever created it first holds the name; its mere existence is
// the lock, so a process that ends (or crashes) lets go by ending.
#include "platform/named_lock.h"

#include "platform/utf8_win32.h"
#include "platform/win32api.h"

#include <string>
#include <vector>

namespace {

struct HeldLock {
    std::string name;
    bool machine;
    HANDLE mutex;
};

std::vector<HeldLock> Held;

bool PlainName(const std::string& name) {
    if (name.empty() || name.size() > 200) return false;
    for (char c : name) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                  c == '-' || c == '_';
        if (!ok) return false;
    }
    return true;
}

}  // namespace

bool TakeNamedLock(const std::string& name, bool machine) {
    if (!PlainName(name)) return false;
    for (const HeldLock& lock : Held)
        if (lock.machine == machine && lock.name == name) return true;
    std::wstring wide;
    if (!WideFromUtf8((machine ? "Global\\" : "Local\\") + name, wide)) return false;
    HANDLE mutex = CreateMutexW(nullptr, FALSE, wide.c_str());
    // A mutex of another account's process may not even be opened by us:
    // that too is a lock someone else holds.
    DWORD error = GetLastError();
    if (mutex == nullptr) return false;
    if (error == ERROR_ALREADY_EXISTS || error == ERROR_ACCESS_DENIED) {
        CloseHandle(mutex);
        return false;
    }
    Held.push_back({name, machine, mutex});
    return true;
}

void ResetNamedLocks() {
    for (const HeldLock& lock : Held) CloseHandle(lock.mutex);
    Held.clear();
}
