// The GIF decoder: draws the first image of a GIF file (87a or 89a) at a
// screen position, one complete row at a time through PutPixel, palette
// entries turned into Color16 by a conversion table that keeps its colours
// from one picture to the next.
#pragma once

#include <cstdint>
#include <string>

enum GifStatus : std::int32_t {
    GifOk = 0,              // the LZW end code was reached
    GifBadFile = 1,         // no GIF signature, short header, or no data after the descriptor
    GifBadRead = 2,         // a colour table or the image descriptor is cut short
    GifUnexpectedEnd = 3,   // a data sub-block is empty or cut short while codes are expected
    GifBadLzwCode = 4,      // a code beyond the next free dictionary slot
    GifBadFirstCode = 5,    // the next free slot's code with no previous code
    GifFileNotFound = 6,    // the file cannot be opened
    GifBadSymbolSize = 7,   // LZW minimum code size outside 2 .. 8
};

// "Ok", "Bad File", "Bad Read", ...
const char* GifStatusName(GifStatus status);

// The palette index that DrawGifKeyed leaves undrawn.
constexpr std::int16_t GifKeyIndex = 23;

// Top-left pixel at (x, y); the status is discarded, so a broken picture
// leaves whatever rows were complete before the fault.
void DrawGif(std::int16_t x, std::int16_t y, const std::string& fileName);
void DrawGifKeyed(std::int16_t x, std::int16_t y, const std::string& fileName);

// What both of them run: transparentIndex -1 draws every index.
GifStatus DecodeGif(std::int16_t x, std::int16_t y, std::int16_t transparentIndex,
                    const std::string& fileName);

// The name that is opened: slashes become backslashes, and a name whose
// base has no extension gets ".GIF".
std::string GifFileName(const std::string& name);

// Width and height from the image descriptor of the last decode; 0 x 0
// when it found none.
extern std::int32_t GifPictureWidth;
extern std::int32_t GifPictureHeight;

// The decoder as at program start, its colour table among it: the next
// picture without a table of its own is drawn in colour 0.
void ResetGifDecoder();
