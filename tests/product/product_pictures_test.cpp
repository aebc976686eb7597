// mavo-media's check of a product's pictures decodes each GIF in this
// process: a slide or a logo cut or damaged anywhere is a message, and the
// checking goes on to the next file.
#include "tools/mavo-media/product_pictures.h"

#include "tests/support/sim_world.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ProductPictures, ACutOrDamagedGifIsAMessageAndTheCheckGoesOn) {
    const std::string dir = FreshFolder("product-pictures");
    const std::string slide = ReadWholeFile(std::string(MAVO_SOURCE_DIR) + "/assets/media/mavo.gif");
    // mavo.gif: header, a table of 256 colours (13 .. 781), a graphic
    // control extension (781 .. 789), the image descriptor (789 .. 799),
    // the code size (799), then data blocks from 800.
    ASSERT_EQ(slide.size(), 9040u);
    ASSERT_EQ(slide.substr(781, 2), "\x21\xF9");
    ASSERT_EQ(slide[789], '\x2C');
    const auto firstBlock = static_cast<unsigned char>(slide[800]);
    struct Case {
        const char* what;
        std::string bytes;
        const char* says;  // "" for a picture that passes
    } cases[] = {
        {"whole", slide, ""},
        {"cut in its colour table", slide.substr(0, 400), "does not decode as the installer reads GIFs (Bad Read)"},
        {"cut in its graphic control extension", slide.substr(0, 785), "is cut short: the installer's reader"},
        {"cut where its image's introducer is due", slide.substr(0, 789), "is cut short: the installer's reader"},
        {"cut in its image descriptor", slide.substr(0, 794), "(Bad Read)"},
        {"cut where its second block's size is due", slide.substr(0, 801 + firstBlock), "is cut short"},
        {"cut inside a data block", slide.substr(0, 801 + firstBlock + 10), "(Unexpected End)"},
        {"its trailer missing", slide.substr(0, slide.size() - 1), ""},
        {"a damaged code size", std::string(slide).replace(799, 1, "\x0C"), "(Bad Symbol Size)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir + "/slide.gif";
        WriteWholeFile(path, c.bytes);
        const std::string problem = mm::PictureProblem(path, mm::PictureKind::Slide);
        if (*c.says == 0) {
            EXPECT_EQ(problem, "");
        } else {
            EXPECT_NE(problem.find(c.says), std::string::npos) << problem;
        }
    }
}

}  // namespace
