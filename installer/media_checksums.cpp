#include "installer/media_checksums.h"
#include "installer/installer_box.h"

#include "codec/checksum_list.h"
#include "codec/media_seal.h"
#include "gui/message_box.h"
#include "installer/media_list.h"
#include "platform/own_resources.h"
#include "platform/short_string.h"

namespace {

bool Loaded = false;
ChecksumList Sums;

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
    if (state != ChecksumListDamaged) return true;
    InstallerBox(100, 100, Join255({"file damaged: ", ChecksumListName}), "in", BoxOk);
    return false;
}

bool MediaChecked() { return Loaded; }

void ExpectChecksumOf(const std::string& entry) {
    NextUnpackCheck = UnpackCheck();
    const ChecksumEntry* e = Loaded ? FindChecksum(Sums, entry) : nullptr;
    if (e != nullptr) NextUnpackCheck = CheckOf(Sums, *e);
}

void ResetMediaChecksums() {
    Loaded = false;
    Sums = ChecksumList{};
}
