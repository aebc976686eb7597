#include "installer/media_list.h"

#include "installer/install_list.h"

#include "platform/files.h"

#include <unordered_map>
#include <vector>

ChecksumListState ReadMediaChecksums(ChecksumList& sums, std::string& why) {
    ChecksumListState state = ReadChecksumList(ChecksumListName, sums, why);
    if (state != ChecksumListRead) return state;
    // The two lists are written together and name the same files. A file
    // of the install list that the checksums do not know could be
    // anything; one the install list lacks is a file the user would not
    // get: either way the media are damaged as surely as with a bad list.
    std::vector<bool> named(sums.entries.size(), false);
    // By name, the first of those that compare the same: a scan for each
    // entry grew as the square of the files.
    std::unordered_map<std::string, std::size_t> byName;
    byName.reserve(sums.entries.size());
    for (std::size_t i = 0; i < sums.entries.size(); ++i) byName.emplace(FoldedName(sums.entries[i].name), i);
    InstallList list;
    OpenInstallList(list);
    std::string entry;
    bool matched = true;
    while (matched && NextListEntry(list, entry)) {
        auto it = byName.find(FoldedName(entry));
        if (it == byName.end()) why = "it does not list " + entry + ", which setup.inf lists";
        else named[it->second] = true;
        matched = it != byName.end();
    }
    CloseInstallList(list);
    for (std::size_t i = 0; matched && i < named.size(); ++i) {
        if (!named[i]) why = "it lists " + sums.entries[i].name + ", which setup.inf does not";
        matched = named[i];
    }
    if (matched) return ChecksumListRead;
    sums.entries.clear();
    return ChecksumListDamaged;
}
