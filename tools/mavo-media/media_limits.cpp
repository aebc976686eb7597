#include "tools/mavo-media/media_limits.h"

#include "codec/checksum_list.h"
#include "platform/short_string.h"
#include "tools/mavo-media/media_tool.h"

namespace mm {

namespace {

ChecksumList PlannedList(const std::vector<PlannedFile>& files) {
    ChecksumList list;
    for (const PlannedFile& f : files)
        list.entries.push_back({f.packed, f.name, static_cast<std::int32_t>(f.size), 0, std::string(64, '0')});
    return list;
}

}  // namespace

std::size_t ChecksumListBytes(const std::vector<PlannedFile>& files) { return FormatChecksumList(PlannedList(files)).size(); }

std::vector<std::string> MediaLimitProblems(const std::vector<PlannedFile>& files, const std::string& folder) {
    std::vector<std::string> problems;
    // UnpackFile installs into folder + "\" + the stored name, a path of
    // at most 255 bytes, and leaves out a file past it.
    const std::size_t into = folder.empty() || folder.back() == '\\' ? folder.size() : folder.size() + 1;
    for (const PlannedFile& f : files)
        if (into + f.name.size() > MaxShortString)
            problems.push_back("\"" + Shown(f.name) + "\": " + std::to_string(f.name.size()) +
                               " bytes, over 255 with the default folder " + Shown(folder) + " (" +
                               std::to_string(folder.size()) + " bytes) and its \\: Setup leaves it out");
    const std::size_t bytes = ChecksumListBytes(files);
    if (bytes > ChecksumListMost) {
        // The first file whose line ends past the limit: each line is its
        // share of the whole list.
        const std::size_t empty = FormatChecksumList(ChecksumList()).size();
        const std::size_t endLine = std::string("end 0 00000000\r\n").size();
        std::size_t at = empty - endLine, i = 0;
        for (; i < files.size(); ++i) {
            at += ChecksumListBytes({files[i]}) - empty;
            if (at + endLine - 1 + std::to_string(i + 1).size() > ChecksumListMost) break;
        }
        problems.push_back("\"" + Shown(files[i < files.size() ? i : files.size() - 1].name) + "\" (file " +
                           std::to_string(i + 1) + " of " + std::to_string(files.size()) + ") takes " +
                           ChecksumListName + " past the " + std::to_string(ChecksumListMost) +
                           " bytes (16 MiB) the installer reads of it: it would be " + std::to_string(bytes) +
                           " bytes, damaged media to Setup; fewer files or shorter names");
    }
    return problems;
}

}  // namespace mm
