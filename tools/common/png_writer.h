// PNG files for the tools and the tests: 8-bit RGB, not interlaced,
// libpng's default compression and filters, so that one picture always
// gives the same bytes.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

// Fills row y (width x 3 bytes: red, green, blue) of the picture.
using PngRowFill = std::function<void(std::uint32_t y, std::uint8_t* rgb)>;

// What WriteRgbPng gives as the error when libpng could not start at all.
extern const char* const PngNoMemory;

// Writes a width x height picture to f, asking for its rows from the top;
// f stays open. False on failure: error is libpng's message ("Write
// Error" for a write that failed, errno then telling why) or PngNoMemory.
bool WriteRgbPng(std::FILE* f, std::uint32_t width, std::uint32_t height, const PngRowFill& fillRow,
                 std::string& error);

// An RGB565 picture, rows from the top, each channel widened as
// WidenRgb565 does.
bool WriteRgb565Png(std::FILE* f, const std::uint16_t* pixels, std::uint32_t width, std::uint32_t height,
                    std::string& error);
