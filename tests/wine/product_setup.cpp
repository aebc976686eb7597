// Writes a copy of Setup.exe made another product's with mavo-media's
// resource editor, for the Wine test that runs it: the product's title,
// name and version; "--damaged" spoils the product block's first line.
//
// Usage: product_setup IN OUT TITLE [--damaged]
#include "installer/product.h"
#include "tools/mavo-media/setup_resources.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

int main(int argc, char** argv) {
    if (argc < 4 || (argc == 5 && std::string(argv[4]) != "--damaged") || argc > 5) {
        std::fprintf(stderr, "usage: product_setup IN OUT TITLE [--damaged]\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    ResetProduct();
    ProductInfo p = Product;
    p.name = "Hoc Toan";
    p.version = "2.1.0.0";
    p.title = argv[3];
    p.welcomeName = "Hoc Toan";
    SetupEdits edits;
    edits.product = &p;
    std::string out, why;
    if (!EditSetupBytes(bytes.str(), edits, out, why)) {
        std::fprintf(stderr, "product_setup: %s\n", why.c_str());
        return 1;
    }
    if (argc == 5) {
        std::size_t at = out.find("MAVO product 1\r\n");
        if (at == std::string::npos) return 1;
        out[at + 13] = '9';
    }
    std::ofstream(argv[2], std::ios::binary | std::ios::trunc) << out;
    return 0;
}
