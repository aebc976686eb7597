// The decoder against giflib and ImageMagick on files they wrote: every
// pixel of the frame must be what the outside decoder makes of the file,
// put through RgbToColor16, with the rest of the frame untouched, whether
// the installer's call reads the file or the bytes come from memory.
#include "tests/gif/gif_support.h"

#include "graphics/gif_decoder.h"
#include "tests/support/sim_world.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Draws GIF files with the decoder and checks the frame against what an outside decoder makes of
// the same file. Most tests fill in a GiflibFile, let giflib write it and hand the path to
// ExpectLikeGiflib, which decodes it at each Placement, the screen position of the picture's top
// left corner. Others call DrawGif or DrawGifKeyed, which are judged by the frame alone. The frame
// is shared by all draws, so FillFrame has to come before each one that is compared.
struct Placement {
    int x, y;
};

// Draws the file at each placement and compares with giflib's decode.
void ExpectLikeGiflib(const std::string& path, std::initializer_list<Placement> at = {{0, 0}},
                      bool keyed = false) {
    Canvas want;
    ASSERT_TRUE(GiflibFirstImage(path, keyed ? GifKeyIndex : -1, Background, want));
    for (Placement p : at) {
        FillFrame();
        std::int32_t before = TrackedBytes;
        std::int32_t width = -1, height = -1;
        GifStatus s = DecodeGif(static_cast<std::int16_t>(p.x), static_cast<std::int16_t>(p.y),
                                keyed ? GifKeyIndex : -1, path, &width, &height);
        EXPECT_EQ(s, GifOk) << path << " at " << p.x << "," << p.y << ": " << GifStatusName(s);
        EXPECT_EQ(TrackedBytes, before) << "work areas left allocated";
        EXPECT_EQ(width, want.width);
        EXPECT_EQ(height, want.height);
        EXPECT_EQ(CompareFrame(want, p.x, p.y), "") << path << " at " << p.x << "," << p.y;
        // The same bytes from memory, in a colour table of the caller's.
        FillFrame();
        const std::string bytes = ReadWholeFile(path);
        GifMemorySource source(bytes);
        GifColourTable colours;
        GifPicture picture;
        EXPECT_EQ(ReadGifPicture(source, colours, picture), GifOk) << path << " from memory";
        DrawGifPicture(picture, static_cast<std::int16_t>(p.x), static_cast<std::int16_t>(p.y),
                       keyed ? GifKeyIndex : -1);
        EXPECT_EQ(CompareFrame(want, p.x, p.y), "") << path << " from memory at " << p.x << "," << p.y;
    }
}

class GifOracle : public ::testing::Test {
protected:
    void SetUp() override {
        StartEngineForTest();
        // A folder named after the running test keeps equal file names in different tests apart.
        dir = FreshFolder(std::string("gif-oracle-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    }
    std::string Path(const std::string& name) const { return dir + "/" + name; }
    std::string dir;
};

// Leaves offset, interlacing, local table and extensions at their defaults for the caller to set.
// The number of colours has to fit the table used with it, as 1 << bits fits MakePalette(bits).
GiflibImage Image(int w, int h, int colors, unsigned seed) {
    GiflibImage im;
    im.width = w;
    im.height = h;
    im.pixels = MakeIndexes(w, h, colors, seed);
    return im;
}

TEST_F(GifOracle, EveryMinimumCodeSizeWithGlobalAndLocalTables) {
    // giflib picks the code size from the table: 2 for 2 and 4 colours,
    // then one per bit up to 8.
    for (int bits = 1; bits <= 8; ++bits) {
        for (bool local : {false, true}) {
            GiflibFile f;
            // Asks for the older signature, which the test checks before decoding so that this
            // form of header is known to be covered.
            f.gif89 = false;
            // The conditional picks which of the two tables is assigned; the other stays empty, so
            // the colours can come from one place only.
            GiflibImage im = Image(61, 37, 1 << bits, 100u + bits);
            (local ? im.local : f.global) = MakePalette(bits, 7u * bits);
            f.images.push_back(im);
            std::string path = Path("bits" + std::to_string(bits) + (local ? "-local.gif" : "-global.gif"));
            WriteWithGiflib(path, f);
            ASSERT_EQ(ReadWholeFile(path).substr(0, 6), "GIF87a");
            ExpectLikeGiflib(path, {{0, 0}, {370, 290}});
        }
    }
}

TEST_F(GifOracle, InterlacedPicturesOfEveryHeightUpToSeventeen) {
    // The heights pass through the points where an interlace pass gains its first row: one row
    // uses only the first pass, the pass that starts at row 4 is empty until height 5, and height
    // 17 gives the first pass a third row (0, 8, 16).
    for (int h = 1; h <= 17; ++h) {
        GiflibFile f;
        f.global = MakePalette(4, 3);
        GiflibImage im = Image(7, h, 16, 40u + h);
        im.interlace = true;
        f.images.push_back(im);
        std::string path = Path("interlaced" + std::to_string(h) + ".gif");
        WriteWithGiflib(path, f);
        ExpectLikeGiflib(path, {{3, 5}});
    }
}

TEST_F(GifOracle, ExtensionsBeforeTheImageAreSkipped) {
    GiflibFile f;
    f.global = MakePalette(5, 11);
    GiflibImage im = Image(40, 30, 32, 12);
    // The length is given because the data holds zero bytes, at which a plain literal would end.
    im.before.push_back({APPLICATION_EXT_FUNC_CODE, {"NETSCAPE2.0", std::string("\x01\x00\x00", 3)}});
    // 255 is the longest sub-block its one-byte size can describe, here between two short ones.
    im.before.push_back({COMMENT_EXT_FUNC_CODE, {"made for a test", std::string(255, 'c'), "end"}});
    im.before.push_back(GraphicControl(-1));
    im.before.push_back({PLAINTEXT_EXT_FUNC_CODE, {std::string(12, '\x05'), "some text"}});
    // A label the decoder does not know, with more than one sub-block.
    im.before.push_back({0x42, {"first", "second", "third"}});
    // push_back copies the image, so the extensions must all have been added by now.
    f.images.push_back(im);
    std::string path = Path("extensions.gif");
    WriteWithGiflib(path, f);
    ASSERT_EQ(ReadWholeFile(path).substr(0, 6), "GIF89a");
    ExpectLikeGiflib(path, {{10, 10}});
}

TEST_F(GifOracle, KeyedDrawingLeavesIndex23AndTransparencyIsNotUsed) {
    GiflibFile f;
    f.global = MakePalette(5, 21);
    GiflibImage im = Image(50, 20, 32, 22);
    // Puts the key index at every third pixel, 334 of the 1000, so that it surely occurs. The
    // table needs its 32 entries for 23 to be a valid index.
    for (std::size_t i = 0; i < im.pixels.size(); i += 3) im.pixels[i] = 23;
    // The file's own transparent index (5) is ignored by both entry points.
    im.before.push_back(GraphicControl(5));
    f.images.push_back(im);
    std::string path = Path("keyed.gif");
    WriteWithGiflib(path, f);
    ExpectLikeGiflib(path, {{599, 539}}, /*keyed=*/true);
    // The same file without the key: pixels of index 23 must now be drawn in their own colour.
    ExpectLikeGiflib(path, {{599, 539}}, /*keyed=*/false);

    // And through the installer's entry points.
    Canvas keyed;
    ASSERT_TRUE(GiflibFirstImage(path, GifKeyIndex, Background, keyed));
    // The picture was just drawn at this position, so without the fill a call that draws nothing
    // could pass.
    FillFrame();
    DrawGifKeyed(599, 539, path);
    EXPECT_EQ(CompareFrame(keyed, 599, 539), "");
    Canvas plain;
    ASSERT_TRUE(GiflibFirstImage(path, -1, Background, plain));
    FillFrame();
    DrawGif(599, 539, path);
    EXPECT_EQ(CompareFrame(plain, 599, 539), "");
}

TEST_F(GifOracle, OnlyTheFirstImageIsDrawnAtTheTargetWhateverItsOffset) {
    GiflibFile f;
    f.screenWidth = 120;
    f.screenHeight = 90;
    f.global = MakePalette(3, 31);
    GiflibImage first = Image(30, 20, 8, 32);
    // With this offset added, the picture would land at (60, 70) instead of (50, 50).
    first.left = 10;
    first.top = 20;
    // Larger than the first image, so drawing it too would show beyond the 30 x 20 pixels that are
    // expected.
    GiflibImage second = Image(50, 50, 16, 33);
    second.local = MakePalette(4, 34);
    second.before.push_back(GraphicControl(-1));
    f.images = {first, second};
    std::string path = Path("two-images.gif");
    WriteWithGiflib(path, f);
    ExpectLikeGiflib(path, {{50, 50}});
}

TEST_F(GifOracle, LocalTableOverridesTheGlobalOne) {
    GiflibFile f;
    // Both tables have 16 entries and differ in their seeds, so using the wrong one shows as wrong
    // colours and not as an index out of range.
    f.global = MakePalette(4, 41);
    GiflibImage im = Image(33, 17, 16, 42);
    im.local = MakePalette(4, 43);
    f.images.push_back(im);
    std::string path = Path("local-over-global.gif");
    WriteWithGiflib(path, f);
    ExpectLikeGiflib(path, {{0, 0}});
}

TEST_F(GifOracle, LargePicturesFillTheDictionaryAndAreClippedAtTheEdges) {
    // Noise in 256 colours: the dictionary fills and is cleared many times.
    GiflibFile f;
    f.global = MakePalette(8, 51);
    f.images.push_back(Image(500, 300, 256, 52));
    std::string path = Path("large.gif");
    WriteWithGiflib(path, f);
    // Drawn whole, then cut at the left and top, then cut at the right and bottom, where 200
    // columns and 150 rows remain.
    ExpectLikeGiflib(path, {{50, 50}, {-100, -40}, {600, 450}});

    // Wider than the screen and than 2048 pixels.
    GiflibFile wide;
    wide.global = MakePalette(2, 53);
    wide.images.push_back(Image(2100, 4, 4, 54));
    std::string widePath = Path("wide.gif");
    WriteWithGiflib(widePath, wide);
    // The second placement shows the far end of the rows: columns 1500 to 2099 land at x 0 to 599,
    // on the last four lines of the screen.
    ExpectLikeGiflib(widePath, {{0, 0}, {-1500, 596}});
}

// ImageMagick's encoder is another writer of GIFs; both outside decoders
// judge the result.
TEST_F(GifOracle, ImageMagickPicturesMatchGiflibAndImageMagick) {
    if (!HaveImageMagick()) GTEST_SKIP() << "ImageMagick's convert is not installed";
    struct Case {
        const char* name;
        const char* options;
    } cases[] = {
        {"plasma256.gif", "-size 160x120 plasma:fractal -colors 256"},
        {"plasma256i.gif", "-size 160x120 plasma:fractal -colors 256 -interlace GIF"},
        {"plasma16.gif", "-size 97x45 plasma:fractal +dither -colors 16 -comment 'a comment'"},
        {"gray4.gif", "-size 64x33 gradient:black-white -colors 4"},
        {"two.gif", "-size 31x9 pattern:checkerboard -monochrome"},
        {"transparent.gif", "-size 40x40 plasma:fractal -colors 64 -transparent-color white -fuzz 30% "
                            "-transparent white"},
    };
    for (const Case& c : cases) {
        std::string path = Path(c.name);
        // The fixed seed makes the plasma pictures repeatable. The path is quoted because the
        // command goes through a shell.
        ASSERT_TRUE(RunCommand("convert -seed 7 " + std::string(c.options) + " '" + path + "'")) << c.name;
        ExpectLikeGiflib(path, {{5, 7}});
        Canvas im;
        ASSERT_TRUE(ImageMagickFirstFrame(path, im));
        // ExpectLikeGiflib has left the right picture at this very spot, so it must be wiped
        // before DrawGif is judged.
        FillFrame();
        DrawGif(5, 7, path);
        EXPECT_EQ(CompareFrame(im, 5, 7), "") << c.name << " against ImageMagick";
    }
}

TEST_F(GifOracle, FilesOfOtherWritersAgreeWithImageMagickToo) {
    // giflib-written files read by ImageMagick: the two oracles agree and
    // so does our decoder.
    if (!HaveImageMagick()) GTEST_SKIP() << "ImageMagick's convert is not installed";
    GiflibFile f;
    f.global = MakePalette(6, 61);
    GiflibImage im = Image(70, 23, 64, 62);
    im.interlace = true;
    f.images.push_back(im);
    std::string path = Path("giflib-interlaced.gif");
    WriteWithGiflib(path, f);
    // giflib only writes the file here; the canvas that is compared comes from ImageMagick.
    Canvas magick;
    ASSERT_TRUE(ImageMagickFirstFrame(path, magick));
    FillFrame();
    DrawGif(0, 0, path);
    EXPECT_EQ(CompareFrame(magick, 0, 0), "");
}

}  // namespace
