// mavo-media list: each packed file of the install list with the size it
// unpacks to, its packed size and the ratio ("stored" for a file stored as
// it is), and the totals.
#include "codec/packed_file.h"
#include "tools/mavo-media/media_tool.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

namespace mm {

namespace {

// Gives packed as a percentage of unpacked, to one decimal: 512 of 2048 bytes gives "25.0%", and a
// file that grew gives more than 100. An unpacked size of 0 gives "-", which avoids the division
// by zero.
std::string Ratio(std::int64_t packed, std::int64_t unpacked) {
    if (unpacked <= 0) return "-";
    char b[32];
    std::snprintf(b, sizeof b, "%.1f%%", 100.0 * static_cast<double>(packed) / static_cast<double>(unpacked));
    return b;
}

}  // namespace

int ListMain(const std::vector<std::string>& args) {
    if (args.size() != 1 || args[0].empty() || args[0][0] == '-') {
        std::fputs("usage: mavo-media list MEDIA\n", stderr);
        return ExitUsage;
    }
    const std::string& media = args[0];
    InstallEntries list = ReadInstallEntries(media);
    if (!list.problem.empty()) Die(media + "/" + list.problem);
    // The entries are opened relative to the media folder from here on. A relative MEDIA no longer
    // resolves after this, so the install list has to be read first.
    if (::chdir(media.c_str()) != 0) Die(media + ": cannot enter the folder");
    bool failed = false;
    std::int64_t unpacked = 0, packed = 0;
    std::printf("%-24s %12s %12s %7s  %s\n", "packed file", "unpacked", "packed", "ratio", "installs as");
    for (const std::string& e : list.entries) {
        std::string stored;
        std::int32_t size = 0;
        bool isStored = false;
        struct stat st;
        // The order matters: a name that fails the first check is never opened, and size is tested
        // only once the header has been read.
        if (!IsSafeStoredName(e) || ReadPackedHeader(e, stored, size, &isStored) != PackedHeaderOk || size < 0 ||
            ::stat(DiskPath(e).c_str(), &st) != 0) {
            // A bad entry gets its own line and the listing goes on; only the exit code remembers
            // it.
            std::printf("%-24s %s\n", Shown(e).c_str(), "missing or not a packed file");
            failed = true;
            continue;
        }
        unpacked += size;
        packed += st.st_size;
        std::printf("%-24s %12ld %12lld %7s  %s\n", Shown(e).c_str(), static_cast<long>(size),
                    static_cast<long long>(st.st_size), isStored ? "stored" : Ratio(st.st_size, size).c_str(),
                    Shown(stored).c_str());
    }
    // The count includes bad entries but the sums do not: with one of three missing, it says 3
    // files and adds up two.
    std::printf("%-24s %12lld %12lld %7s\n", ("total: " + std::to_string(list.entries.size()) + " files").c_str(),
                static_cast<long long>(unpacked), static_cast<long long>(packed), Ratio(packed, unpacked).c_str());
    return failed ? ExitFailed : ExitDone;
}

}  // namespace mm
