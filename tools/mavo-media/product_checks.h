// The product file's values checked against what the pages hold, and
// converted: the texts the installer draws into the font's code page.
#pragma once

#include "tools/mavo-media/product_file.h"

#include <map>
#include <string>
#include <vector>

struct ProductValue {
    bool given = false;
    int line = 0;                  // the key's line in the file
    std::string text;              // a string key
    std::vector<std::string> lines;  // an array key
    std::vector<int> lineNumbers;    // each element's line in the file
};
using ProductValues = std::map<std::string, ProductValue>;  // "table.key" -> value

// Fills out.product (and out.icon) from the values given, keeping what
// out.product holds for the rest; every problem goes to problems.
void CheckProductValues(const std::string& path, const std::string& assets, const ProductValues& values,
                        ProductFile& out, std::vector<std::string>& problems);
