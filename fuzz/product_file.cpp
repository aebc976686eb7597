// The product file on any bytes: read, refused with reasons or taken; what
// it takes, the installer's reader of the product block takes back as it
// was. The converter to the font on the same bytes: a refusal names a
// letter that is in the text, and a text it takes has a byte a letter.
#include "codec/product_block.h"
#include "codec/vn_codepage.h"
#include "fuzz/fuzz_support.h"
#include "tools/mavo-media/product_file.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string bytes, bad;
    if (Utf8ToFontBytes(text, bytes, bad)) {
        if (bytes.size() > text.size() || !bad.empty()) std::abort();
    } else if (bad.empty() || text.find(bad) == std::string::npos || !bytes.empty()) {
        std::abort();
    }

    static const std::string path = FuzzScratchFile("product") + ".toml";
    { std::ofstream(path, std::ios::binary | std::ios::trunc) << text; }
    ProductFile file;
    std::vector<std::string> problems;
    bool taken = LoadProductFile(path, MAVO_ASSETS_DIR, file, problems);
    if (taken != problems.empty()) std::abort();
    if (!taken) return 0;
    ProductInfo back;
    std::string why;
    if (!ParseProductBlock(FormatProductBlock(file.product), back, why)) std::abort();
    if (FormatProductBlock(back) != FormatProductBlock(file.product)) std::abort();
    return 0;
}
