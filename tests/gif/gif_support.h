// Helpers for the GIF tests: files written through giflib, files built byte
// by byte with our own LZW code writer, and the outside decoders (giflib,
// ImageMagick) that the decoder is compared with.
#pragma once

#include "platform/surface.h"

#include <gif_lib.h>

#include <cstdint>
#include <string>
#include <vector>

using Bytes = std::string;
using Indexes = std::vector<std::uint8_t>;
using Palette = std::vector<GifColorType>;

// A palette of 2^bits distinct colours, different for each seed.
Palette MakePalette(int bits, unsigned seed);
// width x height indexes below `colors`: a mix of runs and noise.
Indexes MakeIndexes(int width, int height, int colors, unsigned seed);

// ---- Writing through giflib ----

struct GiflibExtension {
    int code;                         // label
    std::vector<std::string> blocks;  // its data sub-blocks
};

struct GiflibImage {
    int left = 0, top = 0, width = 0, height = 0;
    bool interlace = false;
    Palette local;  // empty: none
    Indexes pixels;  // display order, width x height
    std::vector<GiflibExtension> before;
};

struct GiflibFile {
    bool gif89 = true;
    int screenWidth = 0, screenHeight = 0;  // 0: the first image's size
    Palette global;                         // empty: none
    std::vector<GiflibImage> images;
};

void WriteWithGiflib(const std::string& path, const GiflibFile& file);

// A graphic control extension with the given transparent index (or none).
GiflibExtension GraphicControl(int transparentIndex);

// ---- Building files byte by byte ----

std::string U16(int v);
// Signature, screen descriptor and global table (tableBits < 0: none).
Bytes GifHeader(int width, int height, int tableBits, const char* version = "GIF89a");
Bytes ColorTableBytes(const Palette& palette);
// Introducer 0x2C and the descriptor; localBits < 0: no local table.
Bytes ImageDescriptor(int left, int top, int width, int height, int localBits, bool interlace);
// Data bytes in sub-blocks of at most blockSize bytes, then a 0 terminator.
Bytes SubBlocks(const Bytes& data, int blockSize = 255);

// Codes of explicit widths packed least significant bit first.
struct CodeWriter {
    Bytes out;
    std::uint32_t acc = 0;
    int bits = 0;
    void Put(int code, int width);
    Bytes Finish();
};

struct LzwOptions {
    bool clearAtStart = true;
    bool clearWhenFull = true;  // false: keep sending 12-bit codes (a deferred clear)
    bool endCode = true;
};
// An LZW code stream (without sub-blocks) of the indexes, laid out as a GIF
// decoder reads it back.
Bytes LzwEncode(const Indexes& indexes, int minCodeSize, const LzwOptions& options = {});

// A whole one-image file built from bytes.
Bytes SimpleGif(int width, int height, const Palette& palette, int minCodeSize, const Bytes& codeStream,
                bool interlace = false);

// ---- Outside decoders ----

struct Canvas {
    int width = 0, height = 0;
    std::vector<Color16> pixels;  // RGB565 by RgbToColor16
    Color16 At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// The first image as giflib decodes it, each pixel put through
// RgbToColor16; pixels of keyIndex (>= 0) become `fill`. Fails the test
// when giflib cannot read the file.
bool GiflibFirstImage(const std::string& path, int keyIndex, Color16 fill, Canvas& out);
// The first frame as ImageMagick reads it (its whole canvas).
bool ImageMagickFirstFrame(const std::string& path, Canvas& out);
bool HaveImageMagick();
// Runs a shell command; true when it exits with 0.
bool RunCommand(const std::string& command);

// ---- Our decoder on the frame buffer ----

constexpr Color16 Background = 0x1234;  // the frame's fill before a test draws
void FillFrame(Color16 c = Background);
// Compares the whole frame with `picture` placed at (x, y) and clipped,
// the rest of the frame still Background. Returns a description of the
// first differences, empty when the frame is as expected.
std::string CompareFrame(const Canvas& picture, int x, int y);
