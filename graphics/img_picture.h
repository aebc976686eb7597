// Raw .img pictures: width x height RGB565 pixels, row by row from the top,
// two bytes each, low byte first, no header. The size is known to the code
// that draws a picture; bytes past width x height x 2 are never read.
#pragma once

#include "platform/files.h"
#include "platform/surface.h"

#include <cstddef>
#include <cstdint>
#include <string>

// n pixels from their stored bytes (2 x n, low byte first), whatever the
// host's byte order; bytes and pixels may be the same memory.
void DecodeImgPixels(const void* bytes, Color16* pixels, std::size_t n);
// n pixels to their stored bytes (2 x n).
void EncodeImgPixels(const Color16* pixels, std::uint8_t* bytes, std::size_t n);
// The next n pixels of an open picture, read strictly: a file that ends
// first ends the program with a run-time I/O error.
void ReadImgPixels(FileHandle& f, Color16* pixels, std::size_t n);
// The first n pixels of the named picture, opened, read and closed
// strictly: a missing or short file ends the program with a run-time I/O
// error.
void ReadImgPicture(const std::string& name, Color16* pixels, std::size_t n);

// Draws width x height pixels (rows top first, no gap) through PutPixel. A
// negative key draws every pixel, the top-left one at (x + 1, y + 1); a key
// of 0 or more skips the values equal to it and puts the top-left pixel at
// (x + 1, y + 5). The offset is added to every drawn pixel (modulo 65536)
// (img_drawing.cpp).
void DrawImgPixels(std::int16_t x, std::int16_t y, std::int16_t width, std::int16_t height, const Color16* pixels,
                   std::uint16_t colorOffset, std::int32_t transparentKey);
// The named picture read whole (ReadImgPicture) and drawn (DrawImgPixels):
// a missing file or one shorter than the picture ends the program with a
// run-time I/O error, and nothing of it is drawn.
void DrawImgFile(std::int16_t x, std::int16_t y, std::int16_t width, std::int16_t height,
                 const std::string& fileName, std::uint16_t colorOffset, std::int32_t transparentKey);
