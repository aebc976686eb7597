#include "installer/media_checksums.h"

#include "codec/checksum_list.h"
#include "gui/message_box.h"
#include "platform/short_string.h"
#include "installer/install_list.h"

#include <vector>

namespace {

bool Loaded = false;
ChecksumList Sums;

}  // namespace

bool LoadMediaChecksums() {
    std::string why;
    ChecksumListState state = ReadChecksumList(ChecksumListName, Sums, why);
    Loaded = state == ChecksumListRead;
    if (state == ChecksumListAbsent) return true;
    // The two lists are written together and name the same files. A file
    // of the install list that the checksums do not know could be
    // anything; one the install list lacks is a file the user would not
    // get: either way the media are damaged as surely as with a bad list.
    if (Loaded) {
        std::vector<bool> named(Sums.entries.size(), false);
        InstallList list;
        OpenInstallList(list);
        std::string entry;
        while (Loaded && NextListEntry(list, entry)) {
            const ChecksumEntry* e = FindChecksum(Sums, entry);
            Loaded = e != nullptr;
            if (Loaded) named[static_cast<std::size_t>(e - Sums.entries.data())] = true;
        }
        CloseInstallList(list);
        for (bool n : named) Loaded = Loaded && n;
    }
    if (Loaded) return true;
    MessageBox(100, 100, Join255({"file damaged: ", ChecksumListName}), "in", BoxOk);
    return false;
}

void ExpectChecksumOf(const std::string& entry) {
    NextUnpackCheck = UnpackCheck();
    const ChecksumEntry* e = Loaded ? FindChecksum(Sums, entry) : nullptr;
    if (e != nullptr) NextUnpackCheck = {true, e->stored, e->size, e->crc};
}

void ResetMediaChecksums() {
    Loaded = false;
    Sums = ChecksumList{};
}
