#include "tools/common/png_writer.h"

#include "platform/rgb565.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <vector>

const char* const PngNoMemory = "out of memory";

namespace {

void PngError(png_structp png, png_const_charp message) {
    *static_cast<std::string*>(png_get_error_ptr(png)) = message;
    png_longjmp(png, 1);
}

// Nothing the writer is given can draw a warning worth showing.
void PngWarning(png_structp, png_const_charp) {}

}  // namespace

bool WriteRgbPng(std::FILE* f, std::uint32_t width, std::uint32_t height, const PngRowFill& fillRow,
                 std::string& error) {
    error.clear();
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &error, PngError, PngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (png == nullptr || info == nullptr) {
        png_destroy_write_struct(&png, &info);
        error = PngNoMemory;
        return false;
    }
    std::vector<png_byte> row(static_cast<std::size_t>(width) * 3);
    errno = 0;
    if (setjmp(png_jmpbuf(png))) {
        int why = errno;
        png_destroy_write_struct(&png, &info);
        errno = why;
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (std::uint32_t y = 0; y < height; ++y) {
        fillRow(y, row.data());
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

bool WriteRgb565Png(std::FILE* f, const std::uint16_t* pixels, std::uint32_t width, std::uint32_t height,
                    std::string& error) {
    return WriteRgbPng(
        f, width, height,
        [&](std::uint32_t y, std::uint8_t* rgb) {
            const std::uint16_t* line = pixels + static_cast<std::size_t>(y) * width;
            for (std::uint32_t x = 0; x < width; ++x) {
                Rgb888 c = WidenRgb565(line[x]);
                rgb[3 * x] = c.r;
                rgb[3 * x + 1] = c.g;
                rgb[3 * x + 2] = c.b;
            }
        },
        error);
}
