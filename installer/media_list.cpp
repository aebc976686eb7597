#include "installer/media_list.h"

#include "installer/install_list.h"

#include <vector>

ChecksumListState ReadMediaChecksums(ChecksumList& sums, std::string& why) {
    ChecksumListState state = ReadChecksumList(ChecksumListName, sums, why);
    if (state != ChecksumListRead) return state;
    // The two lists are written together and name the same files. A file
    // of the install list that the checksums do not know could be
    // anything; one the install list lacks is a file the user would not
    // get: either way the media are damaged as surely as with a bad list.
    std::vector<bool> named(sums.entries.size(), false);
    InstallList list;
    OpenInstallList(list);
    std::string entry;
    bool matched = true;
    while (matched && NextListEntry(list, entry)) {
        const ChecksumEntry* e = FindChecksum(sums, entry);
        if (e == nullptr) why = "it does not list " + entry + ", which setup.inf lists";
        else named[static_cast<std::size_t>(e - sums.entries.data())] = true;
        matched = e != nullptr;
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
