// The .img reader proper: bytes to pixels, nothing drawn (img_drawing.cpp
// draws them).
#include "graphics/img_picture.h"

#include "platform/files.h"
#include "formats/le_bytes.h"

void DecodeImgPixels(const void* bytes, Color16* pixels, std::size_t n) {
    const auto* b = static_cast<const std::uint8_t*>(bytes);
    // Front to back: pixel i's bytes are read before anything at or past
    // them is written, so the two may share memory.
    for (std::size_t i = 0; i < n; ++i) {
        pixels[i] = static_cast<Color16>(ReadLe16(b + 2 * i));
    }
}

void EncodeImgPixels(const Color16* pixels, std::uint8_t* bytes, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        StoreLe16(bytes + 2 * i, pixels[i]);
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
