// Editing the resources of a built Setup.exe without a compiler: the
// product block, the version resource that follows it, Setup's own icon
// and the seal. The resource section is written anew, as the program's
// last section; the same inputs give the same bytes. A signed program is
// refused: edits come before signing.
#pragma once

#include "codec/product_block.h"

#include <cstdint>
#include <string>

struct SetupEdits {
    const ProductInfo* product = nullptr;  // MAVOPRODUCT, and the version resource from it
    std::string icon;                      // .ico file bytes: Setup's own icon; "" keeps it
    std::string seal;                      // MAVOSEAL bytes (FormatSeal, codec/media_seal.h); "" writes none,
                                           // and removes one there
    std::string mediaRecord;               // MAVOMEDIA bytes (FormatMediaRecord, platform/media_archive.h):
                                           // the program carries its media; "" writes none, and removes one
    bool productBlock = true;              // false: the version resource alone, as the build's own Setup.exe has it
};

// The most images an icon may hold, in an .ico file and in Setup.exe.
inline constexpr std::uint32_t MaxIconImages = 64;

// Why an .ico file is not one Windows shows ("" when it is): 1 to 64
// images, each within the file and after its list of images, of 1 to 256
// pixels a side (the list's 0 means 256), and a PNG or a bitmap whose own
// header gives the sizes the list gives. The reason names the image
// ("image 2 is a PNG of 0 x 0 pixels; ...").
std::string IconFileProblem(const std::string& ico);

// Edits the program in place (through a new file moved over it); false
// with why in one line, the file as it was.
bool EditSetupResources(const std::string& exePath, const SetupEdits& edits, std::string& why);

// The same on the bytes of a program.
bool EditSetupBytes(const std::string& exe, const SetupEdits& edits, std::string& out, std::string& why);

// What a signature names the program (the description Windows shows when
// it asks to run it): the version resource's FileDescription ("MAVO
// Setup", or "NAME Setup" of the product), "MAVO Setup" if it has none.
std::string SetupDescription(const std::string& exe);

// The version resource of a product: ProductName, FileDescription ("NAME
// Setup"), CompanyName, LegalCopyright, FileVersion and ProductVersion,
// and the fixed numbers from its version ("1.2" is 1.2.0.0). False with
// why for a version that is not one to four numbers up to 65535.
bool BuildVersionResource(const ProductInfo& product, std::string& out, std::string& why);
