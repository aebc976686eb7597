#include "tools/mavo-media/verify_setup.h"

#include "codec/product_block.h"
#include "installer/install_record.h"
#include "platform/pe_resources.h"

namespace mm {

std::vector<CheckLine> CheckSetupProgram(const std::string& bytes) {
    std::vector<CheckLine> lines;
    auto bad = [&](const std::string& text) { lines.push_back({"BAD", "Setup.exe", text}); };
    PeImage image;
    std::string why;
    if (!ReadPeImage(bytes, image, why)) return bad("not a whole program: " + why), lines;
    const PeResource* version = FindPeResource(image, PeKey{PeTypeVersion, ""}, PeKey{1, ""});
    PeVersionInfo info;
    if (version == nullptr) return bad("no version resource: not a Setup.exe of ours"), lines;
    if (!IsOurVersionResource(version->data, info, why)) return bad(why), lines;
    std::string text = info.Value("FileDescription") + " " + info.Value("ProductVersion");
    if (const PeResource* block = FindPeResource(image, PeTypeRcData, ProductBlockResource)) {
        ProductInfo product;
        if (!ParseProductBlock(block->data, product, why))
            return bad("its product block does not read (" + why + "): the installer installs nothing"), lines;
        // The key names the record's folder and the registry key: a
        // product without one has no record and no uninstaller, and the
        // installer refuses it. (A block written before keys, keyed by a
        // name such as "Học Toán", names a folder and installs.)
        std::string keyWhy = product.id == product.name && IsPlainName(product.id) ? "" : ProductIdProblem(product.id);
        if (!keyWhy.empty())
            return bad("the product's key \"" + product.id + "\" cannot name a folder (" + keyWhy +
                       "): the install leaves no record and no uninstaller, and the product cannot be removed"),
                   lines;
        text += ", the product block of " + product.name;
    }
    lines.push_back({"ok", "Setup.exe", text});
    return lines;
}

}  // namespace mm
