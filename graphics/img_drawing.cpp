// Drawing .img pixels into the frame, and the call that reads a picture
// file and draws it.
#include "graphics/img_picture.h"

#include "graphics/pixel_plot.h"

#include <algorithm>
#include <vector>

void DrawImgPixels(std::int16_t x, std::int16_t y, std::int16_t width, std::int16_t height, const Color16* pixels,
                   std::uint16_t colorOffset, std::int32_t transparentKey) {
    const bool keyed = transparentKey >= 0;
    // Keyed pictures sit four rows lower than opaque ones.
    const std::int32_t top = y + (keyed ? 5 : 1);
    const std::int32_t left = x + 1;
    const std::int32_t w = std::max<std::int32_t>(width, 0), h = std::max<std::int32_t>(height, 0);
    for (std::int32_t r = 0; r < h; ++r) {
        const Color16* row = pixels + static_cast<std::size_t>(r) * static_cast<std::size_t>(w);
        for (std::int32_t c = 0; c < w; ++c) {
            const std::uint16_t v = row[c];
            if (keyed && v == transparentKey) continue;
            PlotPixel(left + c, top + r, static_cast<Color16>(v + colorOffset));
        }
    }
}

void DrawImgFile(std::int16_t x, std::int16_t y, std::int16_t width, std::int16_t height,
                 const std::string& fileName, std::uint16_t colorOffset, std::int32_t transparentKey) {
    // Negative sizes draw nothing, like zero ones; the file is opened all
    // the same.
    const std::size_t w = static_cast<std::size_t>(std::max<std::int16_t>(width, 0));
    const std::size_t h = static_cast<std::size_t>(std::max<std::int16_t>(height, 0));
    std::vector<Color16> pixels(w * h);
    ReadImgPicture(fileName, pixels.data(), pixels.size());
    DrawImgPixels(x, y, width, height, pixels.data(), colorOffset, transparentKey);
}
