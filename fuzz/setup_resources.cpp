// Our PE reader and resource editor on any bytes: the reader reads within
// them; a program it reads takes a seal, and the edited program reads
// again with every resource it had and the seal; a product block or a
// seal that reads is the writer's text of what was read.
#include "codec/media_seal.h"
#include "codec/product_block.h"
#include "platform/pe_resources.h"
#include "tools/mavo-media/setup_resources.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

bool SameResource(const PeResource& a, const PeResource& b) {
    return SamePeKey(a.type, b.type) && SamePeKey(a.name, b.name) && a.language == b.language && a.data == b.data;
}

bool IsSeal(const PeResource& r) { return r.type.text.empty() && r.type.id == PeTypeRcData && SamePeKey(r.name, PeKey{0, SealResource}); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    PeImage image;
    std::string why;
    if (!ReadPeImage(bytes, image, why)) return 0;
    for (const PeResource& r : image.resources) {
        if (r.data.size() > bytes.size()) std::abort();
        ProductInfo p;
        if (ParseProductBlock(r.data, p, why) && FormatProductBlock(p) != r.data) std::abort();
        std::string digest;
        if (ParseSeal(r.data, digest) && r.data != "MAVO seal 1\r\nsetup.crc " + digest + "\r\n") std::abort();
        PeVersionInfo v;
        ReadPeVersion(r.data, v, why);
    }
    SetupEdits edits;
    edits.seal = FormatSeal(bytes.substr(0, 64));
    std::string out;
    if (!EditSetupBytes(bytes, edits, out, why)) return 0;
    PeImage edited;
    if (!ReadPeImage(out, edited, why)) std::abort();
    if (edited.checksum != PeChecksum(out, edited.optionalOffset + 64)) std::abort();
    std::size_t kept = 0, seals = 0;
    for (const PeResource& r : edited.resources) {
        if (IsSeal(r)) {
            if (r.data != edits.seal) std::abort();
            ++seals;
            continue;
        }
        bool found = false;
        for (const PeResource& o : image.resources) found = found || SameResource(r, o);
        if (!found) std::abort();
        ++kept;
    }
    std::size_t had = 0;
    for (const PeResource& o : image.resources) had += IsSeal(o) ? 0 : 1;
    if (seals != 1 || kept != had) std::abort();
    // The same edit of the edited program changes nothing.
    std::string again;
    if (!EditSetupBytes(out, edits, again, why) || again != out) std::abort();
    return 0;
}
