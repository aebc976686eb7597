// The product file (docs/product.md): a UTF-8 TOML file that makes the
// media one product's own. Read and checked whole before anything is
// written; every problem is named, with the file's line.
#pragma once

#include "codec/product_block.h"

#include <string>
#include <vector>

// A picture the product shows and the file the build takes it from.
struct PictureSource {
    std::string key;   // "pages.logo"
    std::string name;  // its name in the media folder
    std::string path;  // the file, found beside the product file or in the assets folder
};

struct ProductFile {
    ProductInfo product;   // texts the installer draws already in the font's code page
    std::string icon;      // Setup's own icon, the .ico file's bytes; "" keeps Setup's own
    std::string iconPath;  // as found, for messages
    bool idFromName = false;  // no product.id: the key is the name
    // Every picture the product shows (its slides, logo and welcome
    // picture, the build's own for a key left out), each checked for its
    // place; the media carry exactly these.
    std::vector<PictureSource> pictures;
};

// Reads path; keys the file leaves out keep the build's own settings.
// A path the file gives (a picture, the icon) is taken beside the file,
// else in the assets folder. False with every
// problem, one line each ("FILE:LINE: KEY: what is wrong").
bool LoadProductFile(const std::string& path, const std::string& assets, ProductFile& out,
                     std::vector<std::string>& problems);
