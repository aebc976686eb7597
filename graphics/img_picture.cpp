#include "graphics/img_picture.h"

#include "platform/files.h"
#include "graphics/drawing.h"
#include "graphics/pixel_plot.h"

#include <algorithm>

void DecodeImgPixels(const void* bytes, Color16* pixels, std::size_t n) {
    const auto* b = static_cast<const std::uint8_t*>(bytes);
    // Front to back: pixel i's bytes are read before anything at or past
    // them is written, so the two may share memory.
    for (std::size_t i = 0; i < n; ++i) {
        Color16 v = static_cast<Color16>(b[2 * i] | (b[2 * i + 1] << 8));
        pixels[i] = v;
    }
}

void EncodeImgPixels(const Color16* pixels, std::uint8_t* bytes, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        bytes[2 * i] = static_cast<std::uint8_t>(pixels[i] & 0xFF);
        bytes[2 * i + 1] = static_cast<std::uint8_t>(pixels[i] >> 8);
    }
}

void ReadImgPixels(FileHandle& f, Color16* pixels, std::size_t n) {
    // The bytes land in the pixels' own memory and are decoded there.
    ReadBlock(f, pixels, n * 2);
    DecodeImgPixels(pixels, pixels, n);
}

void ReadImgPicture(const std::string& name, Color16* pixels, std::size_t n) {
    FileHandle f;
    OpenForRead(f, name);
    ReadImgPixels(f, pixels, n);
    CloseFile(f);
}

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
                ReadImgPixels(f, row, static_cast<std::size_t>(count));
                for (std::int32_t c = 0; c < count; ++c) {
                    std::uint16_t v = row[c];
                    if (keyed && v == transparentKey) continue;
                    PlotPixel(left + start + c, top + r, static_cast<Color16>(v + colorOffset));
                }
            }
        }
    }
    CloseFile(f);
}
