// The .img reader proper: bytes to pixels, nothing drawn (img_drawing.cpp
// draws them).
#include "graphics/img_picture.h"

#include "platform/files.h"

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
