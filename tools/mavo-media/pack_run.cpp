// The packing run (pack_run.h).
#include "tools/mavo-media/pack_run.h"

#include "codec/checksum_list.h"
#include "codec/packed_file.h"
#include "codec/stored_path.h"
#include "platform/sha256.h"
#include "tools/mavo-media/media_tool.h"
#include "tools/mavo-media/media_transaction.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace mm {

namespace {

// The progress line on a terminal goes before a line is said.
void ClearProgressLine(bool& showing) {
    if (!showing) return;
    std::fputs("\r\x1b[K", stderr);
    std::fflush(stderr);
    showing = false;
}

// In a worker, what the codec's callbacks reach: they are plain functions
// without an argument of ours, and a worker packs one file, so these two
// are the worker's own.
WorkerSlot* ChildSlot = nullptr;
std::string ChildReason;

bool CountRead() {
    ChildSlot->progress = PackedBytesRead();
    return false;  // never a reason to stop
}

void ChildFailed(WorkerSlot& slot, const std::string& why) {
    std::snprintf(slot.message, sizeof slot.message, "%s", why.c_str());
}

void ChildFatal(int, const std::string&, const std::string&) { ChildReason = PackedFailureReason; }

// The length, CRC-32 and SHA-256 of a file, read in blocks: a worker's
// memory does not grow with the file.
bool DigestFile(const std::string& path, std::int64_t& size, std::uint32_t& crc, std::string& sha256) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    Sha256State sha;
    Sha256Begin(sha);
    std::vector<char> block(1 << 20);
    ssize_t n;
    while ((n = ::read(fd, block.data(), block.size())) > 0 || (n < 0 && errno == EINTR)) {
        if (n <= 0) continue;
        size += n;
        crc = Crc32Update(crc, block.data(), static_cast<std::size_t>(n));
        Sha256Add(sha, block.data(), static_cast<std::size_t>(n));
    }
    const int error = errno;
    ::close(fd);
    sha256 = Sha256End(sha);
    errno = error;
    return n == 0;
}

// In a worker: packs one file with PackFile in a work folder of its own,
// through a link under the file's plain name, so that the packed file
// lands in that folder and stores exactly that name; then decodes it and
// takes the CRC-32 of the source, which must agree.
void PackInWorker(const Payload& p, const std::string& source, const std::string& work, bool mayStore, WorkerSlot& slot) {
    if (::mkdir(work.c_str(), 0777) != 0) return ChildFailed(slot, work + ": " + std::strerror(errno));
    if (::chdir(work.c_str()) != 0) return ChildFailed(slot, work + ": " + std::strerror(errno));
    std::string why;
    if (!MakeParents(".", p.path, why)) return ChildFailed(slot, why);
    if (::symlink(source.c_str(), p.path.c_str()) != 0) return ChildFailed(slot, std::strerror(errno));
    // PackFile's "Compress:" lines are for a person packing by hand.
    if (std::freopen("/dev/null", "w", stdout) == nullptr) return ChildFailed(slot, "cannot silence PackFile");
    ChildSlot = &slot;
    PackedFileStop = CountRead;
    PackedFileFatal = ChildFatal;
    PackedFileMayStore = mayStore;
    PackFile(p.name, "");
    PackedFileStop = nullptr;
    if (!ChildReason.empty()) return ChildFailed(slot, ChildReason);
    PackedCheck check;
    if (!CheckPackedFile(p.packed, check)) return ChildFailed(slot, "the packed file does not read back: " + check.problem);
    std::int64_t size = 0;
    std::uint32_t crc = 0;
    std::string sha256;
    if (!DigestFile(p.path, size, crc, sha256)) return ChildFailed(slot, std::string("cannot read it again: ") + std::strerror(errno));
    if (size != check.size || crc != check.crc || sha256 != check.sha256)
        return ChildFailed(slot, "the file changed while it was packed");
    if (check.sha256.empty()) return ChildFailed(slot, "no SHA-256 could be taken");
    std::snprintf(slot.sha256, sizeof slot.sha256, "%s", check.sha256.c_str());
    ::unlink(p.path.c_str());
    slot.crc = check.crc;
    slot.size = check.size;
    slot.packedSize = check.packedSize;
    slot.isStored = check.isStored;
}

}  // namespace

void PackAll(BuildRun& run, std::vector<Payload>& files, const std::string& payload, int jobs) {
    std::int64_t total = 0;
    for (const Payload& p : files) total += p.size;
    std::printf("mavo-media: packing %zu files (%lld bytes) in %d process%s\n", files.size(),
                static_cast<long long>(total), jobs, jobs == 1 ? "" : "es");
    std::fflush(stdout);
    std::size_t done = 0;
    std::int64_t bytesDone = 0;
    std::string failure;
    const int width = static_cast<int>(std::to_string(files.size()).size());
    int shownPercent = -1;
    bool progressShowing = false;
    auto work = [&](std::size_t i, WorkerSlot& slot) {
        PackInWorker(files[i], Absolute(payload + "/" + files[i].path), run.stage + "/:work" + std::to_string(i), !run.noStore,
                     slot);
    };
    auto finished = [&](std::size_t i, bool ok, WorkerSlot& slot) {
        Payload& p = files[i];
        std::string workDir = run.stage + "/:work" + std::to_string(i);
        std::string from = workDir + "/" + DiskPath(p.packed), why;
        ok = ok && MakeParents(run.stage, DiskPath(p.packed), why) &&
             ::rename(from.c_str(), (run.stage + "/" + DiskPath(p.packed)).c_str()) == 0;
        RemoveTree(workDir);
        ++done;
        ClearProgressLine(progressShowing);
        if (!ok) {
            Say(stderr, "mavo-media: packing \"" + p.name + "\" failed: " + slot.message);
            if (failure.empty()) failure = p.name;
            return;
        }
        if (slot.size != p.size) {
            Say(stderr, "mavo-media: packing \"" + p.name + "\" failed: it changed while the run packed (" +
                            std::to_string(p.size) + " bytes, then " + std::to_string(slot.size) + ")");
            if (failure.empty()) failure = p.name;
            return;
        }
        p.crc = slot.crc;
        p.sha256 = slot.sha256;
        p.packedSize = slot.packedSize;
        bytesDone += p.size;
        char count[64];
        std::snprintf(count, sizeof count, "[%*zu/%zu] %3d%%  ", width, done, files.size(),
                      total > 0 ? static_cast<int>(bytesDone * 100 / total) : 100);
        Say(stdout, count + p.name + " -> " + p.packed + " (" + std::to_string(p.size) + " -> " +
                        std::to_string(p.packedSize) + " bytes" + (slot.isStored ? ", stored" : "") + ")");
        std::fflush(stdout);
    };
    // Within a long file too, on a terminal only: the share of all bytes read.
    auto tick = [&](const std::vector<WorkerSlot*>& busy) {
        if (!run.progressOnTerminal || total <= 0) return;
        std::int64_t now = bytesDone;
        for (const WorkerSlot* s : busy) now += s->progress;
        int percent = static_cast<int>(std::min<std::int64_t>(now, total) * 100 / total);
        if (percent == shownPercent && progressShowing) return;
        shownPercent = percent;
        std::fprintf(stderr, "\r\x1b[Kpacking: %3d%% of %lld bytes", percent, static_cast<long long>(total));
        std::fflush(stderr);
        progressShowing = true;
    };
    bool whole = RunWorkers(files.size(), jobs, work, finished, tick);
    ClearProgressLine(progressShowing);
    if (!whole) Stopped(run);
    if (!failure.empty()) Fail(run, "failed: " + run.media + " is as it was (packing \"" + Shown(failure) + "\" failed)");
}

std::string InstallListText(const std::vector<Payload>& files) {
    // Names beyond ASCII are UTF-8, and line 2 says so; other media are
    // as they always were.
    bool utf8 = false;
    for (const Payload& p : files) utf8 = utf8 || !IsAsciiName(p.name);
    std::string text = std::string(ListHeader1) + "\r\none packed payload file a line, up to [end]" +
                       (utf8 ? "; names in UTF-8" : "") + "\r\n";
    for (const Payload& p : files) text += p.packed + "\r\n";
    return text + "[end]\r\n";
}

// Every payload file as it was found before packing, or the run fails,
// naming what changed: the media must hold what the list says.
void CheckPayloadUnchanged(BuildRun& run, const std::vector<Payload>& files, const std::string& payload) {
    for (const Payload& p : files) {
        struct stat st;
        if (::lstat((payload + "/" + p.path).c_str(), &st) != 0)
            Fail(run, "payload \"" + Shown(p.name) + "\" went while the run packed: " + std::strerror(errno));
        if (st.st_size != p.size || st.st_mtim.tv_sec != p.modified.tv_sec || st.st_mtim.tv_nsec != p.modified.tv_nsec)
            Fail(run, "payload \"" + Shown(p.name) + "\" changed while the run packed; nothing was changed in " + run.media);
    }
}

}  // namespace mm
