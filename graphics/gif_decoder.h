// The GIF decoder: the first image of a GIF file (87a or 89a) decoded into
// a picture that the caller owns, its rows and its colours; drawing it is
// a step of its own. Palette entries are turned into Color16 by a
// conversion table that keeps its colours from one picture to the next.
#pragma once

#include "platform/surface.h"

#include <cstdint>
#include <string>
#include <vector>

enum GifStatus : std::int32_t {
    GifOk = 0,              // the LZW end code was reached
    GifBadFile = 1,         // no GIF signature, short header, or no data after the descriptor
    GifBadRead = 2,         // a colour table or the image descriptor is cut short
    GifUnexpectedEnd = 3,   // a data sub-block is empty or cut short while codes are expected
    GifBadLzwCode = 4,      // a code beyond the next free dictionary slot
    GifBadFirstCode = 5,    // the next free slot's code with no previous code
    GifFileNotFound = 6,    // the file cannot be opened
    GifBadSymbolSize = 7,   // LZW minimum code size outside 2 .. 8
    GifTooLarge = 8,        // more pixels than the caller takes (nothing decoded)
};

// "Ok", "Bad File", "Bad Read", ...
const char* GifStatusName(GifStatus status);

// The palette index that DrawGifKeyed leaves undrawn.
constexpr std::int16_t GifKeyIndex = 23;

// A decoded picture: its size from the image descriptor (0 x 0 when the
// decode found none), the palette index of each pixel of every row the
// decode completed (rows[y] is empty for a row it did not), and the
// colours of the indexes.
struct GifPicture {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::vector<std::uint8_t>> rows;
    Color16 colors[256] = {};
};

// The most pixels a picture of the installer's has: more than any screen.
constexpr std::uint64_t GifInstallerMaxPixels = std::uint64_t{1} << 24;

// Decodes the first image of the file into picture, whatever it held
// before. A picture of more than maxPixels pixels is GifTooLarge and no
// row of it is decoded. A file that ends inside a part read strictly ends
// the program with a run-time I/O error, as every strict read does.
GifStatus ReadGifPicture(const std::string& fileName, GifPicture& picture,
                         std::uint64_t maxPixels = GifInstallerMaxPixels);

// Draws the complete rows of a picture through PutPixel, its top-left
// pixel at (x, y); transparentIndex -1 draws every index (gif_drawing.cpp).
void DrawGifPicture(const GifPicture& picture, std::int16_t x, std::int16_t y, std::int16_t transparentIndex);

// A file decoded and drawn: the status is discarded, so a broken picture
// leaves whatever rows were complete before the fault.
void DrawGif(std::int16_t x, std::int16_t y, const std::string& fileName);
void DrawGifKeyed(std::int16_t x, std::int16_t y, const std::string& fileName);
// What both of them run, with the picture's size.
GifStatus DecodeGif(std::int16_t x, std::int16_t y, std::int16_t transparentIndex, const std::string& fileName,
                    std::int32_t* width = nullptr, std::int32_t* height = nullptr);

// The name that is opened: slashes become backslashes, and a name whose
// base has no extension gets ".GIF".
std::string GifFileName(const std::string& name);

// The decoder as at program start, its colour table among it: the next
// picture without a table of its own is drawn in colour 0.
void ResetGifDecoder();
