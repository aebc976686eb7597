#include "installer/media_checksums.h"
#include "installer/installer_box.h"

#include "codec/checksum_list.h"
#include "codec/media_seal.h"
#include "gui/message_box.h"
#include "installer/media_list.h"
#include "platform/files.h"
#include "platform/own_resources.h"
#include "platform/short_string.h"

#include <unordered_map>

namespace {

bool Loaded = false;
ChecksumList Sums;
// The list's entries by name, folded as SameNameIgnoringCase compares
// (ASCII letters only): a lookup for each file installed, so a scan of
// the list made an install's cost grow as the square of its files.
std::unordered_map<std::string, std::size_t> ByName;

void IndexSums() {
    ByName.clear();
    ByName.reserve(Sums.entries.size());
    // The first of names that compare the same, as a scan would find it.
    for (std::size_t i = 0; i < Sums.entries.size(); ++i) ByName.emplace(FoldedName(Sums.entries[i].name), i);
}

}  // namespace

bool LoadMediaChecksums() {
    std::string why, seal;
    // A sealed Setup.exe installs from the list it was made with or not
    // at all: no list, or another one, is as damaged as a bad list.
    ReadOwnResource(SealResource, seal);
    const SealState sealed = CheckSeal(seal, why);
    ChecksumListState state = sealed == SealBroken ? ChecksumListDamaged : ReadMediaChecksums(Sums, why);
    // A seal vouches for SHA-256 digests: a sealed program never takes a
    // list of CRC-32s, which anyone can make match.
    if (state == ChecksumListRead && sealed == SealKept && Sums.version != ChecksumListVersion)
        state = ChecksumListDamaged;
    Loaded = state == ChecksumListRead;
    if (Loaded) IndexSums();
    if (state != ChecksumListDamaged) return true;
    InstallerBox(100, 100, Join255({"file damaged: ", ChecksumListName}), "in", BoxOk);
    return false;
}

bool MediaChecked() { return Loaded; }

void ExpectChecksumOf(const std::string& entry) {
    NextUnpackCheck = UnpackCheck();
    if (!Loaded) return;
    auto it = ByName.find(FoldedName(entry));
    if (it != ByName.end()) NextUnpackCheck = CheckOf(Sums, Sums.entries[it->second]);
}

void ResetMediaChecksums() {
    Loaded = false;
    Sums = ChecksumList{};
    ByName.clear();
}
