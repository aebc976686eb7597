// Drawing a decoded GIF picture into the frame, and the pages' calls that
// decode a file and draw it in the installer's colour table.
#include "graphics/drawing.h"
#include "graphics/gif_decoder.h"
#include "platform/files.h"

#include <algorithm>

namespace {

// Kept from one picture to the next: a file without any colour table is
// drawn in the colours the previous one left.
GifColourTable InstallerColours;

}  // namespace

void DrawGifPicture(const GifPicture& picture, std::int16_t x, std::int16_t y, std::int16_t transparentIndex) {
    const std::int32_t rows = std::min<std::int32_t>(picture.height, static_cast<std::int32_t>(picture.rows.size()));
    for (std::int32_t r = 0; r < rows; ++r) {
        const std::vector<std::uint8_t>& row = picture.rows[static_cast<std::size_t>(r)];
        const std::int32_t sy = y + r;
        if (row.empty() || sy < 0 || sy > DrawingState.clipMaxY) continue;
        // Columns off the screen are skipped here, which also keeps x + c
        // from wrapping round in 16 bits for very wide pictures.
        const std::int32_t from = std::max<std::int32_t>(0, -x);
        const std::int32_t to = std::min<std::int32_t>(static_cast<std::int32_t>(row.size()), DrawingState.clipMaxX + 1 - x);
        for (std::int32_t c = from; c < to; ++c) {
            const std::uint8_t v = row[static_cast<std::size_t>(c)];
            if (v == transparentIndex) continue;
            PutPixel(static_cast<std::int16_t>(x + c), static_cast<std::int16_t>(sy), picture.colors[v]);
        }
    }
}

GifStatus DecodeGif(std::int16_t x, std::int16_t y, std::int16_t transparentIndex, const std::string& fileName,
                    std::int32_t* width, std::int32_t* height) {
    GifPicture picture;
    const GifStatus status = ReadGifPicture(fileName, InstallerColours, picture);
    // The installer has always read these parts strictly: their end, or a
    // disk that fails, ends the run with the read's run-time error.
    if (status == GifCutShort || status == GifReadFailed) RunTimeIOError(IoReadError, "read", GifFileName(fileName));
    DrawGifPicture(picture, x, y, transparentIndex);
    if (width != nullptr) *width = picture.width;
    if (height != nullptr) *height = picture.height;
    return status;
}

void DrawGif(std::int16_t x, std::int16_t y, const std::string& fileName) { DecodeGif(x, y, -1, fileName); }

void DrawGifKeyed(std::int16_t x, std::int16_t y, const std::string& fileName) {
    DecodeGif(x, y, GifKeyIndex, fileName);
}

void ResetGifDrawing() { InstallerColours = GifColourTable{}; }
