// The pictures a product shows: its slides, its logo and its welcome
// picture, each judged as the installer draws it (the size its place has,
// the format its reader takes, a colour table that covers every pixel).
// The build checks the product file's, verify the product block's.
#pragma once

#include "codec/product_block.h"

#include <string>
#include <vector>

namespace mm {

enum class PictureKind { Slide, Logo, WelcomePicture };

struct ShownPicture {
    std::string key;   // the product file's key: "pages.slides picture 2", "pages.logo"
    std::string name;  // its name in the media folder
    PictureKind kind;
};

// In the order the product file's keys come: the slides, the logo, the
// welcome picture.
std::vector<ShownPicture> PicturesShown(const ProductInfo& product);

// The built-in product's pictures: the slides, logo.gif, setup.img.
std::vector<std::string> BuiltInPictures();

// "" when the file is what its place needs, else what is wrong, in words
// that follow its name. A GIF is decoded from its bytes by the
// installer's own decoder, here in this process: a file cut where the
// installer ends its run is a problem like any other.
std::string PictureProblem(const std::string& path, PictureKind kind);

// The product of the media's Setup.exe: its product block, else the
// built-in one (also when there is no Setup.exe). False, with why, when
// Setup.exe or its block does not read.
bool MediaProduct(const std::string& media, ProductInfo& product, std::string& why);

}  // namespace mm
