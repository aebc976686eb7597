// The tools' PNG writer, read back by libpng's own reader.
#include "tools/common/png_writer.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cerrno>
#include <cstdio>
#include <vector>

namespace {

// Writes small PNGs with the tools' writer into a temporary file and decodes the same open stream
// with libpng, so the writer is judged by an independent reader. ReadBack rewinds the stream and
// leaves it open, and the caller closes it. The last test covers the failure path, with a stream
// that refuses all writes.
struct Read {
    bool ok = false;
    std::uint32_t width = 0, height = 0;
    std::vector<std::uint8_t> rgb;
};

Read ReadBack(std::FILE* f) {
    std::rewind(f);
    Read r;
    // libpng's simplified reader requires the structure zeroed and its version set before the
    // first call.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_stdio(&image, f)) return r;
    r.width = image.width;
    r.height = image.height;
    // The format must be chosen before the buffer is sized, because PNG_IMAGE_SIZE depends on it:
    // 4 x 2 pixels of RGB take 24 bytes.
    image.format = PNG_FORMAT_RGB;
    r.rgb.resize(PNG_IMAGE_SIZE(image));
    // A row stride of 0 means tightly packed rows, which the index arithmetic in the tests relies
    // on.
    r.ok = png_image_finish_read(&image, nullptr, r.rgb.data(), 0, nullptr) != 0;
    return r;
}

TEST(PngWriter, Rgb565PixelsComeBackWidenedRowByRow) {
    // Each pixel against its 8-bit channels worked out by hand.
    struct Case {
        std::uint16_t pixel;
        std::uint8_t r, g, b;
    };
    // Widening repeats a channel's top bits below it: in 0x8410 red is 16, giving 128 + 4 = 132,
    // and green is 32, giving 128 + 2 = 130.
    const Case cases[] = {{0x0000, 0, 0, 0},       {0xFFFF, 255, 255, 255}, {0xF800, 255, 0, 0},
                          {0x07E0, 0, 255, 0},     {0x001F, 0, 0, 255},     {0x8410, 132, 130, 132},
                          {0x0821, 8, 4, 8},       {0x3B74, 57, 109, 165}};
    const std::uint32_t w = 4, h = 2;  // the cases in two rows: a row mix-up shows
    std::vector<std::uint16_t> pixels;
    for (const Case& c : cases) pixels.push_back(c.pixel);
    std::FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    std::string error;
    ASSERT_TRUE(WriteRgb565Png(f, pixels.data(), w, h, error)) << error;
    Read r = ReadBack(f);
    std::fclose(f);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.width, w);
    EXPECT_EQ(r.height, h);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        EXPECT_EQ(r.rgb[3 * i], cases[i].r) << std::hex << cases[i].pixel;
        EXPECT_EQ(r.rgb[3 * i + 1], cases[i].g) << std::hex << cases[i].pixel;
        EXPECT_EQ(r.rgb[3 * i + 2], cases[i].b) << std::hex << cases[i].pixel;
    }
}

TEST(PngWriter, RowsAreAskedForFromTheTopAndWrittenAsGiven) {
    std::FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    std::vector<std::uint32_t> asked;
    std::string error;
    ASSERT_TRUE(WriteRgbPng(
        f, 3, 5,
        [&](std::uint32_t y, std::uint8_t* rgb) {
            asked.push_back(y);
            // Three pixels of three bytes. Rows start 40 apart and span 9 values, so no two rows
            // share a byte value, and the largest, 4 * 40 + 8 = 168, fits in a byte.
            for (int i = 0; i < 9; ++i) rgb[i] = static_cast<std::uint8_t>(y * 40 + i);
        },
        error));
    Read r = ReadBack(f);
    std::fclose(f);
    ASSERT_TRUE(r.ok);
    // Comparing the whole list shows that the rows were requested in order and once each.
    EXPECT_EQ(asked, (std::vector<std::uint32_t>{0, 1, 2, 3, 4}));
    for (std::uint32_t y = 0; y < 5; ++y)
        for (int i = 0; i < 9; ++i) EXPECT_EQ(r.rgb[y * 9 + i], y * 40 + i);
}

TEST(PngWriter, FileThatTakesNoBytesGivesLibpngsWriteError) {
    // The stream is opened for reading, so writes to it fail.
    std::FILE* f = std::fopen("/dev/null", "rb");
    ASSERT_NE(f, nullptr);
    std::setvbuf(f, nullptr, _IONBF, 0);
    const std::uint16_t pixel = 0x1234;
    std::string error;
    EXPECT_FALSE(WriteRgb565Png(f, &pixel, 1, 1, error));
    // Saved at once, since fclose and the checks may change errno.
    int why = errno;
    std::fclose(f);
    EXPECT_EQ(error, "Write Error");
    EXPECT_NE(why, 0);
}

}  // namespace
