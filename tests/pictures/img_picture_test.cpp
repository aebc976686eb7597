// DrawImgFile on the frame buffer: placement, key, offset, clipping, wide
// rows, and the strict reads; the pixel reader the widgets share.
#include "graphics/img_picture.h"
#include "platform/files.h"
#include "tests/support/sim_world.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr Color16 Background = 0x4321;

std::string ImgBytes(const std::vector<Color16>& pixels) {
    std::string b;
    for (Color16 v : pixels) {
        b += static_cast<char>(v & 0xFF);
        b += static_cast<char>(v >> 8);
    }
    return b;
}

// A picture with black (0) pixels sprinkled in and every value distinct
// enough to show a pixel out of place.
std::vector<Color16> Picture(int w, int h) {
    std::vector<Color16> p(static_cast<std::size_t>(w) * h);
    for (std::size_t i = 0; i < p.size(); ++i) p[i] = i % 7 == 3 ? 0 : static_cast<Color16>(0x0100 + i * 37);
    return p;
}

class ImgPicture : public ::testing::Test {
protected:
    void SetUp() override {
        StartEngineForTest();
        FillBoxColor(0, 0, ScreenMaxX(), ScreenMaxY(), Background);
        dir = FreshFolder(std::string("img-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    }
    std::string Write(const std::string& name, const std::string& bytes) {
        WriteWholeFile(dir + "/" + name, bytes);
        return dir + "/" + name;
    }
    // The frame must show `pic` (w x h) with its top-left pixel at (left,
    // top), pixel values mapped by `draw` (nullopt: not drawn), and the
    // background everywhere else.
    template <class Map>
    void ExpectFrame(const std::vector<Color16>& pic, int w, int h, int left, int top, Map draw) {
        int wrong = 0;
        for (int y = 0; y < FrameHeight; ++y)
            for (int x = 0; x < FrameWidth; ++x) {
                int c = x - left, r = y - top;
                std::int32_t want = Background;
                if (c >= 0 && r >= 0 && c < w && r < h) {
                    std::int32_t v = draw(pic[static_cast<std::size_t>(r) * w + c]);
                    if (v >= 0) want = v;
                }
                if (static_cast<std::int32_t>(FrameGetPixel(x, y)) != want && wrong++ < 5)
                    ADD_FAILURE() << "pixel (" << x << "," << y << ") is 0x" << std::hex << FrameGetPixel(x, y)
                                  << ", want 0x" << want;
            }
        EXPECT_EQ(wrong, 0);
    }
    std::string dir;
};

TEST_F(ImgPicture, KeyedPlacementSitsFourRowsLowerThanOpaque) {
    std::vector<Color16> pic = Picture(48, 48);
    std::string path = Write("setup.img", ImgBytes(pic));
    // Key 0: black stays transparent, top-left at (21, 45).
    DrawImgFile(20, 40, 48, 48, path, 0, 0);
    ExpectFrame(pic, 48, 48, 21, 45, [](Color16 v) { return v == 0 ? -1 : v; });
    // Key -1: every pixel, top-left at (21, 41).
    FillBoxColor(0, 0, ScreenMaxX(), ScreenMaxY(), Background);
    DrawImgFile(20, 40, 48, 48, path, 0, -1);
    ExpectFrame(pic, 48, 48, 21, 41, [](Color16 v) { return v; });
}

TEST_F(ImgPicture, OffsetIsAddedAfterTheKeyIsCompared) {
    std::vector<Color16> pic = {0x001F, 0xFFFF, 0x001E, 0x0000};
    std::string path = Write("four.img", ImgBytes(pic));
    struct Case {
        std::uint16_t offset;
        std::int32_t key;
        std::vector<std::int32_t> drawn;  // -1: left alone
        int top;
    } cases[] = {
        {0x0010, -1, {0x002F, 0x000F, 0x002E, 0x0010}, 1},
        {1, 0x001F, {-1, 0x0000, 0x001F, 0x0001}, 5},
        {0, 0, {0x001F, 0xFFFF, 0x001E, -1}, 5},
        // A key no pixel can equal still moves the picture down.
        {0, 65536, {0x001F, 0xFFFF, 0x001E, 0x0000}, 5},
        {0, 0x7FFFFFFF, {0x001F, 0xFFFF, 0x001E, 0x0000}, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        FillBoxColor(0, 0, ScreenMaxX(), ScreenMaxY(), Background);
        DrawImgFile(100, 200, 2, 2, path, c.offset, c.key);
        for (int i = 0; i < 4; ++i) {
            std::int32_t want = c.drawn[i] < 0 ? Background : c.drawn[i];
            EXPECT_EQ(static_cast<std::int32_t>(FrameGetPixel(101 + i % 2, 200 + c.top + i / 2)), want) << i;
        }
    }
}

TEST_F(ImgPicture, PicturesAreClippedAtEveryEdge) {
    std::vector<Color16> pic = Picture(30, 20);
    std::string path = Write("clip.img", ImgBytes(pic));
    for (auto [x, y] : {std::pair{-11, -7}, std::pair{780, 590}, std::pair{-29, 300}, std::pair{400, -20}}) {
        SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
        FillBoxColor(0, 0, ScreenMaxX(), ScreenMaxY(), Background);
        DrawImgFile(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), 30, 20, path, 0, -1);
        ExpectFrame(pic, 30, 20, x + 1, y + 1, [](Color16 v) { return v; });
    }
}

TEST_F(ImgPicture, RowsWiderThanTheBufferAreDrawnWhole) {
    // 2 100 columns: each row is read in pieces of the 1 026-pixel buffer.
    const int w = 2100, h = 3;
    std::vector<Color16> pic = Picture(w, h);
    std::string path = Write("wide.img", ImgBytes(pic));
    for (int x : {-1, -1100, -1500}) {
        SCOPED_TRACE(x);
        FillBoxColor(0, 0, ScreenMaxX(), ScreenMaxY(), Background);
        DrawImgFile(static_cast<std::int16_t>(x), 10, w, h, path, 0, 0);
        ExpectFrame(pic, w, h, x + 1, 15, [](Color16 v) { return v == 0 ? -1 : v; });
    }
    // Columns beyond 32767 would wrap round to the screen in 16 bits.
    const int huge = 32767;
    std::string far = Write("far.img", std::string(static_cast<std::size_t>(huge) * 2, '\x55'));
    FillBoxColor(0, 0, ScreenMaxX(), ScreenMaxY(), Background);
    DrawImgFile(FrameWidth, 0, huge, 1, far, 0, -1);
    ExpectFrame({}, 0, 0, 0, 0, [](Color16 v) { return v; });
}

TEST_F(ImgPicture, LongerFilesDrawAndEmptySizesOpenTheFileOnly) {
    std::vector<Color16> pic = Picture(5, 4);
    std::string bytes = ImgBytes(pic);
    std::string path = Write("long.img", bytes + "trailing bytes never read");
    DrawImgFile(0, 0, 5, 4, path, 0, -1);
    ExpectFrame(pic, 5, 4, 1, 1, [](Color16 v) { return v; });
    FillBoxColor(0, 0, ScreenMaxX(), ScreenMaxY(), Background);
    for (auto [w, h] : {std::pair{0, 4}, std::pair{5, 0}, std::pair{-3, 4}, std::pair{5, -1}}) {
        DrawImgFile(0, 0, static_cast<std::int16_t>(w), static_cast<std::int16_t>(h), path, 0, -1);
        DrawImgFile(0, 0, static_cast<std::int16_t>(w), static_cast<std::int16_t>(h), Write("empty.img", ""), 0, 0);
    }
    ExpectFrame({}, 0, 0, 0, 0, [](Color16 v) { return v; });
}

TEST_F(ImgPicture, MissingOrShortFilesEndTheProgram) {
    std::string path = Write("short.img", ImgBytes(Picture(48, 48)).substr(1));
    EXPECT_EXIT(DrawImgFile(0, 0, 48, 48, path, 0, 0), ::testing::ExitedWithCode(IoReadError),
                "Runtime error 100: read .*short.img");
    // A picture one byte shorter is still fine for one row less.
    DrawImgFile(0, 0, 48, 47, path, 0, 0);
    EXPECT_EXIT(DrawImgFile(0, 0, 48, 48, dir + "/none.img", 0, 0), ::testing::ExitedWithCode(IoFileNotFound),
                "Runtime error 2");
    // Even a picture of no pixels opens its file.
    EXPECT_EXIT(DrawImgFile(0, 0, 0, 0, dir + "/none.img", 0, 0), ::testing::ExitedWithCode(IoFileNotFound), "");
}

// Stored bytes against the values they stand for, written out by hand.
TEST_F(ImgPicture, ReaderTakesTheLowByteFirstAndReadsOnlyWhatIsAsked) {
    const std::string bytes("\x34\x12\xFF\x00\x00\xFF\x1F\xF8\xAA\xBB", 10);
    const std::vector<Color16> values = {0x1234, 0x00FF, 0xFF00, 0xF81F};
    std::string path = Write("four.img", bytes);
    std::vector<Color16> got(4, 0x5555);
    ReadImgPicture(path, got.data(), 4);  // the fifth pixel is never read
    EXPECT_EQ(got, values);
    std::vector<std::uint8_t> back(8);
    EncodeImgPixels(values.data(), back.data(), values.size());
    EXPECT_EQ(std::string(back.begin(), back.end()), bytes.substr(0, 8));

    FileHandle f;
    OpenForRead(f, path);
    Color16 first = 0, rest[3] = {};
    ReadImgPixels(f, &first, 1);
    ReadImgPixels(f, rest, 3);
    CloseFile(f);
    EXPECT_EQ(first, 0x1234);
    EXPECT_EQ(std::vector<Color16>(rest, rest + 3), std::vector<Color16>(values.begin() + 1, values.end()));

    Color16 six[6];
    EXPECT_EXIT(ReadImgPicture(path, six, 6), ::testing::ExitedWithCode(IoReadError), "Runtime error 100: read .*four.img");
    EXPECT_EXIT(ReadImgPicture(dir + "/none.img", six, 1), ::testing::ExitedWithCode(IoFileNotFound), "Runtime error 2");
}

}  // namespace
