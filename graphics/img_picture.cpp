#include "graphics/img_picture.h"

#include "platform/files.h"
#include "graphics/drawing.h"
#include "graphics/pixel_plot.h"

#include <algorithm>

void DrawImgFile(std::int16_t x, std::int16_t y, std::int16_t width, std::int16_t height,
                 const std::string& fileName, std::uint16_t colorOffset, std::int32_t transparentKey) {
    FileHandle f;
    OpenForRead(f, fileName);
    bool keyed = transparentKey >= 0;
    // Keyed pictures sit four rows lower than opaque ones.
    std::int32_t top = y + (keyed ? 5 : 1);
    std::int32_t left = x + 1;
    Color16 row[ImgRowBufferPixels];
    // Negative sizes draw nothing, like zero ones.
    std::int32_t w = std::max<std::int32_t>(width, 0), h = std::max<std::int32_t>(height, 0);
    if (w > 0) {
        for (std::int32_t r = 0; r < h; ++r) {
            for (std::int32_t start = 0; start < w; start += ImgRowBufferPixels) {
                std::int32_t count = std::min<std::int32_t>(w - start, ImgRowBufferPixels);
                ReadBlock(f, row, static_cast<std::size_t>(count) * 2);
                for (std::int32_t c = 0; c < count; ++c) {
                    // The file is little-endian whatever the host is.
                    const auto* b = reinterpret_cast<const std::uint8_t*>(&row[c]);
                    std::uint16_t v = static_cast<std::uint16_t>(b[0] | (b[1] << 8));
                    if (keyed && v == transparentKey) continue;
                    PlotPixel(left + start + c, top + r, static_cast<Color16>(v + colorOffset));
                }
            }
        }
    }
    CloseFile(f);
}
