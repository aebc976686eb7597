#include "installer/product_load.h"

#include "platform/engine.h"
#include "platform/media_archive.h"
#include "platform/own_resources.h"
#include "installer/product.h"

void LoadProduct() {
    std::string block, why;
    // A sealed program whose resources cannot be read must not pass for
    // one without a seal.
    if (OwnProgramDamaged(why))
        FatalError("Setup", "file damaged: Setup.exe\rIt does not read as a program: " + why + ".\rNothing was installed.");
    if (ReadOwnResource(ProductBlockResource, block)) {
        ProductInfo read;
        if (!ParseProductBlock(block, read, why))
            FatalError("Setup", "file damaged: Setup.exe\rIts product block does not read: " + why + ".\rNothing was installed.");
        Product = read;
    }
    FrameTitle = Product.title;
}

void LoadOwnMedia() {
    std::string why;
    if (!MountOwnMedia(why))
        FatalError("Setup", "file damaged: Setup.exe\rThe media inside it do not read: " + why + ".\rNothing was installed.");
}
