#include "tools/mavo-media/product_pictures.h"

#include "graphics/gif_decoder.h"
#include "installer/product.h"
#include "platform/pe_resources.h"
#include "tools/mavo-media/media_tool.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <map>

namespace mm {

namespace {

// Where the installer draws each picture, and so the size it must have:
// the slides at (50, 50) inside the copy page's frame, the logo at (599,
// 539) in the corner, the welcome picture into the welcome form.
constexpr int SlideWidth = 496, SlideHeight = 296;
constexpr int LogoWidth = 200, LogoHeight = 60;
constexpr int WelcomeSide = 48;

// What the decode tells: the decoder's status, the picture's size,
// whether every row came, the highest palette index of a pixel.
struct Decoded {
    GifStatus status = GifOk;
    std::int32_t width = 0, height = 0;
    std::int32_t rowsDone = 0;
    std::int32_t maxIndex = -1;
};

// The entries of the colour table the picture is drawn with (its own,
// else the file's; 0 for none), walking the blocks as the decoder does.
// False when no image comes.
bool ColourTableEntries(const std::string& b, int& entries) {
    if (b.size() < 13) return false;
    std::size_t at = 13;
    const auto packed = static_cast<unsigned char>(b[10]);
    const int global = (packed & 0x80) != 0 ? 2 << (packed & 7) : 0;
    at += static_cast<std::size_t>(3 * global);
    auto subBlocks = [&] {
        while (at < b.size()) {
            const auto n = static_cast<unsigned char>(b[at++]);
            if (n == 0) return;
            at += n;
        }
    };
    while (at < b.size()) {
        const auto introducer = static_cast<unsigned char>(b[at++]);
        if (introducer == 0x00) continue;
        if (introducer == 0x21) {
            if (at >= b.size()) return false;
            const auto label = static_cast<unsigned char>(b[at++]);
            if (label == 0xF9) at += 6;
            else if (label == 0xFF) at += 12, subBlocks();
            else if (label == 0x01) at += 13, subBlocks();
            else subBlocks();
            continue;
        }
        if (introducer != 0x2C || at + 9 > b.size()) return false;
        const auto local = static_cast<unsigned char>(b[at + 8]);
        entries = (local & 0x80) != 0 ? 2 << (local & 7) : global;
        return true;
    }
    return false;
}

// The installer's decoder over the file's bytes, in a colour table of its
// own (the installer's would hold the pictures before it; a picture
// without a table is refused below).
Decoded Decode(const std::string& bytes) {
    GifMemorySource source(bytes);
    GifColourTable colours;
    GifPicture picture;
    Decoded d;
    d.status = ReadGifPicture(source, colours, picture);
    d.width = picture.width;
    d.height = picture.height;
    for (const auto& row : picture.rows) {
        if (row.empty()) continue;
        ++d.rowsDone;
        for (std::uint8_t v : row) d.maxIndex = v > d.maxIndex ? v : d.maxIndex;
    }
    return d;
}

std::string SizeText(int w, int h) { return std::to_string(w) + " x " + std::to_string(h); }

std::string GifProblem(const std::string& bytes, PictureKind kind) {
    if (bytes.compare(0, 6, "GIF87a") != 0 && bytes.compare(0, 6, "GIF89a") != 0) return "is not a GIF picture";
    const Decoded d = Decode(bytes);
    if (d.status == GifCutShort)
        return "is cut short: the installer's reader meets its end where it reads on (a run-time error at install)";
    if (d.status != GifOk)
        return std::string("does not decode as the installer reads GIFs (") + GifStatusName(d.status) +
               ")";
    if (d.rowsDone != d.height) return "ends before its last row: the installer would show part of it";
    const bool slide = kind == PictureKind::Slide;
    const int w = slide ? SlideWidth : LogoWidth, h = slide ? SlideHeight : LogoHeight;
    if (d.width != w || d.height != h)
        return "is " + SizeText(d.width, d.height) + " pixels; " +
               (slide ? "the copy page shows slides of " : "the logo's corner takes ") + SizeText(w, h);
    int entries = 0;
    if (!ColourTableEntries(bytes, entries)) return "holds no image";
    if (entries == 0) return "has no colour table: the installer would draw it in the colours of the picture before it";
    if (d.maxIndex >= entries)
        return "uses palette index " + std::to_string(d.maxIndex) + ", past its colour table of " +
               std::to_string(entries) + " colours: the installer would show such pixels in any colour";
    return "";
}

std::string ImgProblem(const std::string& bytes) {
    const std::size_t want = 2u * WelcomeSide * WelcomeSide;
    if (bytes.compare(0, 3, "GIF") == 0 || bytes.compare(0, 8, "\x89PNG\r\n\x1A\n") == 0)
        return std::string("is a ") + (bytes[0] == 'G' ? "GIF" : "PNG") +
               " picture, not the raw .img the welcome page draws (mavo-img png2img makes one)";
    if (bytes.size() != want)
        return std::to_string(bytes.size()) + " bytes: the welcome page draws a raw .img of 48 x 48 pixels, " +
               std::to_string(want) + " bytes (mavo-img png2img of a 48 x 48 PNG)";
    return "";
}

}  // namespace

std::vector<ShownPicture> PicturesShown(const ProductInfo& p) {
    std::vector<ShownPicture> out;
    for (std::size_t i = 0; i < p.slides.size(); ++i)
        out.push_back({"pages.slides picture " + std::to_string(i + 1), p.slides[i], PictureKind::Slide});
    out.push_back({"pages.logo", p.logo, PictureKind::Logo});
    out.push_back({"pages.welcome_picture", p.welcomePicture, PictureKind::WelcomePicture});
    return out;
}

std::vector<std::string> BuiltInPictures() {
    ProductInfo saved = Product;
    ResetProduct();
    std::vector<std::string> names = Product.slides;
    names.push_back(Product.logo);
    names.push_back(Product.welcomePicture);
    Product = saved;
    return names;
}

std::string PictureProblem(const std::string& path, PictureKind kind) {
    std::string bytes;
    if (!ReadAll(path, bytes)) return std::string("cannot be read: ") + std::strerror(errno);
    if (kind == PictureKind::WelcomePicture) return ImgProblem(bytes);
    // A picture judged once in this process is not decoded again (preview
    // and the fuzz target read the same file many times).
    static std::map<std::string, std::string> judged;
    const std::string key = std::to_string(static_cast<int>(kind)) + "\n" + path + "\n" + bytes;
    auto it = judged.find(key);
    if (it != judged.end()) return it->second;
    std::string problem = GifProblem(bytes, kind);
    if (judged.size() < 64) judged.emplace(key, problem);
    return problem;
}

bool MediaProduct(const std::string& media, ProductInfo& product, std::string& why) {
    ProductInfo saved = Product;
    ResetProduct();
    product = Product;
    Product = saved;
    std::string bytes;
    if (!ReadAll(media + "/Setup.exe", bytes)) return true;
    PeImage image;
    if (!ReadPeImage(bytes, image, why)) return false;
    const PeResource* block = FindPeResource(image, PeTypeRcData, ProductBlockResource);
    if (block == nullptr) return true;
    ProductInfo read;
    if (!ParseProductBlock(block->data, read, why)) return false;
    product = read;
    return true;
}

}  // namespace mm
