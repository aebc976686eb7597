#include "tools/mavo-media/single_file.h"

#include "platform/media_archive.h"
#include "platform/sha256.h"
#include "tools/mavo-media/media_tool.h"
#include "tools/mavo-media/setup_resources.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace mm {

std::int64_t SingleFileLimit() {
    const char* forced = std::getenv("MAVO_MEDIA_SINGLE_FILE_LIMIT");
    if (forced != nullptr && *forced != '\0') {
        char* end = nullptr;
        long long n = std::strtoll(forced, &end, 10);
        if (end != forced && *end == '\0' && n > 0 && n < MaxSingleFileBytes) return n;
    }
    return MaxSingleFileBytes;
}

std::string SingleFileTooLarge(std::int64_t bytes) {
    const std::int64_t limit = SingleFileLimit();
    if (bytes <= limit) return "";
    return "a single file of these media would take " + std::to_string(bytes) + " bytes (with " +
           std::to_string(SingleFileSignatureRoom) + " kept for the signature), more than the " + std::to_string(limit) +
           " a single Setup.exe can hold (the 32-bit installer's file offsets and the signature's certificate table "
           "end there); make folder media (--out MEDIA) for this payload";
}

std::vector<std::string> SingleFileMembers(const std::vector<std::string>& packed, std::vector<std::string> own) {
    std::vector<std::string> members = {ListName, "setup.crc"};
    members.insert(members.end(), packed.begin(), packed.end());
    std::sort(own.begin(), own.end());
    members.insert(members.end(), own.begin(), own.end());
    return members;
}

namespace {

bool WriteAllTo(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

bool WriteSingleFile(const std::string& sealedSetup, const std::string& seal, const std::string& stage,
                     const std::vector<std::string>& members, std::size_t payloadFiles, const std::string& out,
                     std::int64_t& bytes, std::string& why) {
    // The packed files follow the two lists.
    std::size_t index = 0;
    auto payload = [&](const std::string&) { return index >= 2 && index < 2 + payloadFiles; };
    std::vector<MediaMember> listed;
    std::uint64_t at = 0;
    for (const std::string& m : members) {
        struct stat st;
        if (::lstat((stage + "/" + DiskPath(m)).c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            return why = "the media's " + Shown(m) + " is missing", false;
        MediaMember member{m, at, static_cast<std::uint64_t>(st.st_size), std::string()};
        // What no checksum list covers carries its digest, checked at start.
        if (!payload(m)) {
            std::string content;
            if (!ReadAll(stage + "/" + DiskPath(m), content)) return why = "the media's " + Shown(m) + " does not read", false;
            member.sha256 = Sha256Hex(content.data(), content.size());
        }
        listed.push_back(member);
        at += static_cast<std::uint64_t>(st.st_size);
        ++index;
    }
    const std::string directory = FormatMediaDirectory(listed);
    const std::string tail = FormatMediaTrailer(at, directory);
    const std::uint64_t archiveBytes = at + directory.size() + tail.size();
    SetupEdits edits;
    edits.seal = seal;
    edits.mediaRecord = FormatMediaRecord(archiveBytes, Sha256Hex(directory.data(), directory.size()));
    std::string program;
    if (!EditSetupBytes(sealedSetup, edits, program, why)) return why = "Setup.exe cannot take its media: " + why, false;
    bytes = static_cast<std::int64_t>(program.size() + archiveBytes);
    const std::string tooLarge = SingleFileTooLarge(bytes + SingleFileSignatureRoom);
    if (!tooLarge.empty()) return why = tooLarge, false;

    int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0777);
    if (fd < 0) return why = out + ": " + std::strerror(errno), false;
    bool ok = WriteAllTo(fd, program.data(), program.size());
    std::vector<char> block(1 << 20);
    for (std::size_t i = 0; ok && i < members.size(); ++i) {
        int in = ::open((stage + "/" + DiskPath(members[i])).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        ok = in >= 0;
        std::uint64_t copied = 0;
        while (ok) {
            ssize_t n = ::read(in, block.data(), block.size());
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                ok = n == 0;
                break;
            }
            copied += static_cast<std::uint64_t>(n);
            ok = WriteAllTo(fd, block.data(), static_cast<std::size_t>(n));
        }
        if (in >= 0) ::close(in);
        // What the directory says of it, or the file changed meanwhile.
        ok = ok && copied == listed[i].size;
    }
    ok = ok && WriteAllTo(fd, directory.data(), directory.size()) && WriteAllTo(fd, tail.data(), tail.size());
    const int error = errno;
    ok = ::close(fd) == 0 && ok;
    if (!ok) {
        why = out + ": " + std::strerror(error != 0 ? error : EIO);
        ::unlink(out.c_str());
    }
    return ok;
}

}  // namespace mm
