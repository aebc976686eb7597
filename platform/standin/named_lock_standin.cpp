// Named locks on Linux: an exclusive flock on a file named by the
// simulated drive C: and the lock, <temp>/mavo-locks-<uid>/<drive's
// hash>-<Local|Global>-<name>.lock, held by an open descriptor until the
// process ends or ResetNamedLocks. Two runs on one drive (two processes)
// then exclude each other as two Setup.exe would; the lock goes with its
// process, however that ends. The file lies outside the drive, which
// holds only what the program itself writes. Where the device has no
// drive C:, a lock is the process's own.
#include "platform/named_lock.h"
#include "platform/standin/win32_standin.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

namespace {

// By the file's name: a mutex's name is matched as written, as Windows does.
std::map<std::string, int> Held;
// The process they are this one's for: a child made by fork is another
// process, which holds none of them (as a started program inherits no
// mutex), though it has copies of their descriptors.
pid_t Owner = 0;

// Leaves room in a file name for the namespace and ".lock".
constexpr std::size_t MaxName = 200;

bool GoodName(const std::string& name) {
    if (name.empty() || name.size() > MaxName) return false;
    for (char c : name) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                  c == '-' || c == '_';
        if (!ok) return false;
    }
    return true;
}

}  // namespace

bool TakeNamedLock(const std::string& name, bool machine) {
    if (!GoodName(name)) return false;
    if (Owner != ::getpid()) {
        // Closing the copies leaves the parent's locks as they are.
        ResetNamedLocks();
        Owner = ::getpid();
    }
    std::string leaf = std::string(machine ? "Global-" : "Local-") + name + ".lock";
    if (Held.count(leaf) != 0) return true;
    // Without a drive C: no other run shares the machine: the lock is this
    // process's alone.
    const char* c = StandInDriveFolder('C');
    if (c == nullptr) {
        Held[leaf] = -1;
        return true;
    }
    char* real = ::realpath(c, nullptr);
    std::string drive = real != nullptr ? real : c;
    std::free(real);
    std::uint64_t hash = 1469598103934665603ull;  // FNV-1a of the drive's folder
    for (char ch : drive) hash = (hash ^ static_cast<unsigned char>(ch)) * 1099511628211ull;
    const char* tmp = std::getenv("TMPDIR");
    std::string folder = std::string(tmp != nullptr && *tmp != 0 ? tmp : "/tmp") + "/mavo-locks-" + std::to_string(::getuid());
    ::mkdir(folder.c_str(), 0700);
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
    std::string path = folder + "/" + hex + "-" + leaf;
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    Held[leaf] = fd;
    return true;
}

void ResetNamedLocks() {
    for (auto& [leaf, fd] : Held)
        if (fd >= 0) ::close(fd);
    Held.clear();
}
