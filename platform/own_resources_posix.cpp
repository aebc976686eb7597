#include "platform/own_resources.h"

#include "platform/files.h"
#include "platform/pe_resources.h"
#include "platform/program_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

// Far more than any Setup.exe of ours, without the media it may carry.
constexpr off_t MaxProgramBytes = 64 << 20;

// What the stand-in writes for an uninstaller where it has no program to
// copy (program_file_posix.cpp): no program, and no resources.
constexpr char StandInNote[] = "MAVO uninstaller (the simulator";

bool ReadProgram(std::string& bytes) {
    // The program's own file: the media's Setup.exe, or the Uninstall.exe
    // a removal runs. Never waits on a FIFO or a device under its name.
    int fd = ::open(HostPath(OwnProgramPath()).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    // A program that carries its media is larger: the program itself, its
    // headers, sections and resources, lies within the first bytes.
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (ok) bytes.resize(static_cast<std::size_t>(st.st_size < MaxProgramBytes ? st.st_size : MaxProgramBytes));
    for (std::size_t done = 0; ok && done < bytes.size();) {
        ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return ok;
}

}  // namespace

bool ReadOwnResource(const char* name, std::string& bytes) {
    bytes.clear();
    std::string program, why;
    PeImage image;
    if (!ReadProgram(program) || !ReadPeImage(program, image, why)) return false;
    const PeResource* r = FindPeResource(image, PeTypeRcData, name);
    if (r == nullptr) return false;
    bytes = r->data;
    return true;
}

bool OwnProgramDamaged(std::string& why) {
    why.clear();
    struct stat st;
    if (::stat(HostPath(OwnProgramPath()).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    std::string program;
    PeImage image;
    if (!ReadProgram(program)) return why = "it does not read", true;
    if (program.compare(0, sizeof StandInNote - 1, StandInNote) == 0) return false;
    if (!ReadPeImage(program, image, why)) return true;
    // As verify judges it: a program without our version resource is not
    // the installer that was shipped.
    const PeResource* version = FindPeResource(image, PeKey{PeTypeVersion, ""}, PeKey{1, ""});
    if (version == nullptr) return why = "no version resource: not a Setup.exe of ours", true;
    PeVersionInfo info;
    return !IsOurVersionResource(version->data, info, why);
}
