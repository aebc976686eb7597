/*
 * Makes seeded palettes and pixels, turns them into GIF files by two routes, and reads results
 * back as RGB565 pixels for comparison. One route hands a description to giflib; the other joins
 * raw bytes, where LzwEncode packs codes through CodeWriter and SimpleGif wraps the stream in
 * header, colour table, descriptor and sub-blocks. The giflib and ImageMagick readers both fill a
 * Canvas, which CompareFrame then holds against the frame buffer pixel by pixel. Problems are
 * reported as gtest failures, so the helpers must run inside a test.
 */
#include "tests/gif/gif_support.h"

#include "graphics/drawing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <sstream>

// The same seed gives the same palette, since mt19937's output is fixed by the standard. Colours
// stay distinct only up to 8 bits, because just two index bits go into red. Index 200 gives red
// 0xC0 plus noise (200 >> 6 is 3) and green 32 to 35 (200 & 0x3F is 8, shifted by 2).
Palette MakePalette(int bits, unsigned seed) {
    std::mt19937 rng(seed);
    Palette p(static_cast<std::size_t>(1) << bits);
    for (std::size_t i = 0; i < p.size(); ++i) {
        // Distinct after RgbToColor16: the index sits in the top bits of
        // green and red, the rest is noise.
        p[i].Red = static_cast<GifByteType>(((i >> 6) << 6) | (rng() & 0x3F));
        p[i].Green = static_cast<GifByteType>(((i & 0x3F) << 2) | (rng() & 0x03));
        p[i].Blue = static_cast<GifByteType>(rng());
    }
    return p;
}

// Stretches of 1 to 40 pixels, the last one cut at the end of the picture. `colors` must be 1 to
// 256: it is a divisor, and each index is stored in one byte.
Indexes MakeIndexes(int width, int height, int colors, unsigned seed) {
    std::mt19937 rng(seed);
    Indexes out(static_cast<std::size_t>(width) * height);
    std::size_t i = 0;
    while (i < out.size()) {
        // Runs (which build long dictionary strings) mixed with noise.
        std::size_t n = 1 + rng() % 40;
        bool run = rng() % 2 == 0;
        auto c = static_cast<std::uint8_t>(rng() % colors);
        for (std::size_t k = 0; k < n && i < out.size(); ++k, ++i)
            out[i] = run ? c : static_cast<std::uint8_t>(rng() % colors);
    }
    return out;
}

namespace {

ColorMapObject* MakeMap(const Palette& p) {
    // A null map tells giflib to write no colour table. Otherwise the caller owns the map and
    // frees it; giflib makes one only for a power-of-two count.
    if (p.empty()) return nullptr;
    return GifMakeMapObject(static_cast<int>(p.size()), p.data());
}

}  // namespace

// The four bytes are flags, a two-byte delay and the transparent index. Index 5 gives 01 00 00 05;
// a negative index leaves all four zero, so the flag bit says there is no transparency.
GiflibExtension GraphicControl(int transparentIndex) {
    std::string b(4, '\0');
    b[0] = static_cast<char>(transparentIndex >= 0 ? 1 : 0);
    b[3] = static_cast<char>(transparentIndex >= 0 ? transparentIndex : 0);
    return {GRAPHICS_EXT_FUNC_CODE, {b}};
}

// ASSERT_ macros need a void function and leave only this one, so a test that must stop on failure
// has to check for it after the call.
void WriteWithGiflib(const std::string& path, const GiflibFile& file) {
    int error = 0;
    GifFileType* g = EGifOpenFileName(path.c_str(), false, &error);
    ASSERT_NE(g, nullptr) << "giflib cannot create " << path << ": " << GifErrorString(error);
    // Must come before the screen descriptor, as giflib writes the signature along with it.
    EGifSetGifVersion(g, file.gif89);
    int sw = file.screenWidth ? file.screenWidth : file.images.at(0).width;
    int sh = file.screenHeight ? file.screenHeight : file.images.at(0).height;
    ColorMapObject* global = MakeMap(file.global);
    ASSERT_EQ(EGifPutScreenDesc(g, sw, sh, 8, 0, global), GIF_OK);
    // giflib keeps its own copy of the map, so ours can go at once.
    GifFreeMapObject(global);
    for (const GiflibImage& im : file.images) {
        for (const GiflibExtension& e : im.before) {
            ASSERT_EQ(EGifPutExtensionLeader(g, e.code), GIF_OK);
            for (const std::string& b : e.blocks)
                ASSERT_EQ(EGifPutExtensionBlock(g, static_cast<int>(b.size()), b.data()), GIF_OK);
            ASSERT_EQ(EGifPutExtensionTrailer(g), GIF_OK);
        }
        ColorMapObject* local = MakeMap(im.local);
        ASSERT_EQ(EGifPutImageDesc(g, im.left, im.top, im.width, im.height, im.interlace, local), GIF_OK);
        GifFreeMapObject(local);
        // giflib writes rows in the order given: interlaced pictures go
        // out pass by pass.
        std::vector<int> order;
        // A height of 10 gives the row order 0 8, 4, 2 6, 1 3 5 7 9.
        if (im.interlace) {
            const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
            for (int p = 0; p < 4; ++p)
                for (int r = start[p]; r < im.height; r += step[p]) order.push_back(r);
        } else {
            for (int r = 0; r < im.height; ++r) order.push_back(r);
        }
        // EGifPutLine takes a writable line, while the picture is const, so each row goes through
        // this copy.
        Indexes row(static_cast<std::size_t>(im.width));
        for (int r : order) {
            std::copy_n(im.pixels.begin() + static_cast<std::ptrdiff_t>(r) * im.width, im.width, row.begin());
            ASSERT_EQ(EGifPutLine(g, row.data(), im.width), GIF_OK);
        }
    }
    ASSERT_EQ(EGifCloseFile(g, &error), GIF_OK) << GifErrorString(error);
}

// Low byte first, as GIF stores its numbers: 300 becomes 2C 01. Bits above the sixteenth are
// dropped.
std::string U16(int v) {
    return std::string{static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)};
}

Bytes ColorTableBytes(const Palette& palette) {
    Bytes b;
    for (const GifColorType& c : palette) {
        b += static_cast<char>(c.Red);
        b += static_cast<char>(c.Green);
        b += static_cast<char>(c.Blue);
    }
    return b;
}

Bytes GifHeader(int width, int height, int tableBits, const char* version) {
    Bytes b = version;
    b += U16(width) + U16(height);
    // The top bit announces a global table and the low three bits hold its size less one, so 8
    // table bits give 0xF7.
    b += static_cast<char>(tableBits > 0 ? (0x80 | 0x70 | (tableBits - 1)) : 0x70);
    b += '\0';
    b += '\0';
    return b;
}

Bytes ImageDescriptor(int left, int top, int width, int height, int localBits, bool interlace) {
    Bytes b = ",";
    b += U16(left) + U16(top) + U16(width) + U16(height);
    // Size is stored less one here too: 3 local bits with interlace give 0x80 | 2 | 0x40 = 0xC2.
    // Zero or negative localBits mean no local table.
    int packed = (localBits > 0 ? 0x80 | (localBits - 1) : 0) | (interlace ? 0x40 : 0);
    b += static_cast<char>(packed);
    return b;
}

// blockSize must be 1 to 255, because each length is a single byte and the loop advances by it.
// 600 bytes at 255 become blocks of 255, 255 and 90; empty data gives just the terminator.
Bytes SubBlocks(const Bytes& data, int blockSize) {
    Bytes b;
    for (std::size_t at = 0; at < data.size(); at += static_cast<std::size_t>(blockSize)) {
        std::size_t n = std::min(data.size() - at, static_cast<std::size_t>(blockSize));
        b += static_cast<char>(n);
        b += data.substr(at, n);
    }
    b += '\0';
    return b;
}

// Fewer than 8 bits are left over between calls, so a 12-bit code fits the accumulator easily. The
// code must fit its width, as nothing masks it. Codes 4, 5 and 1 at width 3 build 0x6C, which goes
// out, and leave one zero bit waiting.
void CodeWriter::Put(int code, int width) {
    acc |= static_cast<std::uint32_t>(code) << bits;
    bits += width;
    while (bits >= 8) {
        out += static_cast<char>(acc & 0xFF);
        acc >>= 8;
        bits -= 8;
    }
}

Bytes CodeWriter::Finish() {
    // The last partial byte is padded with zero bits at the top.
    if (bits > 0) out += static_cast<char>(acc & 0xFF);
    acc = 0;
    bits = 0;
    return out;
}

// Indexes must be below 1 << minCodeSize, since an index serves directly as the code for its
// one-pixel string. Empty input gives only the clear and end codes that the options ask for.
Bytes LzwEncode(const Indexes& indexes, int minCodeSize, const LzwOptions& options) {
    const int clear = 1 << minCodeSize, end = clear + 1;
    CodeWriter w;
    // The decoder's next free slot decides the width it reads with; the
    // decoder adds an entry for every code but the first after a clear.
    int decoderNext = clear + 2, sinceClear = 0;
    auto width = [&] {
        // With minCodeSize 2 the first free slot is 6, so codes start at 3 bits. Three codes later
        // the slot is 8 and the fourth is written with 4 bits. The cap keeps a full table at 12
        // bits.
        int bitsNeeded = 0;
        while ((1 << bitsNeeded) <= decoderNext) ++bitsNeeded;
        return std::min(12, std::max(minCodeSize + 1, bitsNeeded));
    };
    // Maps a string's code and the next index to the longer string's code; -1 means not in the
    // dictionary.
    std::vector<int> table(4096 * 256, -1);
    int encoderNext = clear + 2;
    auto emit = [&](int code) {
        w.Put(code, width());
        if (code == clear) {
            decoderNext = clear + 2;
            sinceClear = 0;
            return;
        }
        // The width for this code was taken before the slot moves on, matching a decoder that adds
        // its entry after reading the code.
        if (sinceClear > 0 && decoderNext < 4096) ++decoderNext;
        ++sinceClear;
    };
    auto reset = [&] {
        std::fill(table.begin(), table.end(), -1);
        encoderNext = clear + 2;
    };
    if (options.clearAtStart) emit(clear);
    if (!indexes.empty()) {
        int current = indexes[0];
        for (std::size_t i = 1; i < indexes.size(); ++i) {
            int c = indexes[i];
            // A reference, so that a miss can be filled in below without a second lookup.
            int& slot = table[static_cast<std::size_t>(current) * 256 + c];
            if (slot >= 0) {
                current = slot;
                continue;
            }
            emit(current);
            if (encoderNext < 4096) {
                slot = encoderNext++;
                // The encoder is one entry ahead of the decoder here, so the clear still goes out
                // with 12 bits. Without clearWhenFull the dictionary stays frozen and its strings
                // remain in use.
                if (encoderNext == 4096 && options.clearWhenFull) {
                    emit(clear);
                    reset();
                }
            }
            current = c;
        }
        // The loop sends a string only when the next index breaks it, so the last one is still
        // pending.
        emit(current);
    }
    if (options.endCode) emit(end);
    return w.Finish();
}

Bytes SimpleGif(int width, int height, const Palette& palette, int minCodeSize, const Bytes& codeStream,
                bool interlace) {
    // Ends as the smallest power of two that holds the palette: 16 colours give 4.
    int bits = 0;
    while ((static_cast<std::size_t>(1) << bits) < palette.size()) ++bits;
    Bytes b = GifHeader(width, height, bits) + ColorTableBytes(palette);
    b += ImageDescriptor(0, 0, width, height, -1, interlace);
    b += static_cast<char>(minCodeSize);
    b += SubBlocks(codeStream);
    b += ';';
    return b;
}

bool GiflibFirstImage(const std::string& path, int keyIndex, Color16 fill, Canvas& out) {
    int error = 0;
    GifFileType* g = DGifOpenFileName(path.c_str(), &error);
    if (g == nullptr) {
        ADD_FAILURE() << "giflib cannot open " << path << ": " << GifErrorString(error);
        return false;
    }
    bool ok = DGifSlurp(g) == GIF_OK && g->ImageCount > 0;
    if (!ok) {
        ADD_FAILURE() << "giflib cannot read " << path << ": " << GifErrorString(g->Error);
    } else {
        const SavedImage& im = g->SavedImages[0];
        // An image's own table takes precedence over the global one.
        const ColorMapObject* map = im.ImageDesc.ColorMap ? im.ImageDesc.ColorMap : g->SColorMap;
        out.width = im.ImageDesc.Width;
        out.height = im.ImageDesc.Height;
        out.pixels.assign(static_cast<std::size_t>(out.width) * out.height, fill);
        for (std::size_t i = 0; i < out.pixels.size(); ++i) {
            int v = im.RasterBits[i];
            // Tested before the range check, so the key index may lie outside the colour table. A
            // negative keyIndex matches no pixel.
            if (v == keyIndex) continue;
            if (map == nullptr || v >= map->ColorCount) {
                ADD_FAILURE() << path << ": index " << v << " outside the colour table";
                ok = false;
                break;
            }
            const GifColorType& c = map->Colors[v];
            out.pixels[i] = RgbToColor16(c.Red, c.Green, c.Blue);
        }
    }
    DGifCloseFile(g, &error);
    return ok;
}

bool RunCommand(const std::string& command) { return std::system(command.c_str()) == 0; }

bool HaveImageMagick() {
    // Static, so the program is looked for once per test process.
    static const bool have = RunCommand("convert -version >/dev/null 2>&1");
    return have;
}

bool ImageMagickFirstFrame(const std::string& path, Canvas& out) {
    std::string raw = path + ".rgb";
    std::string cmd = "convert '" + path + "[0]' -depth 8 rgb:'" + raw + "' 2>&1";
    // The size is asked for separately because the raw rgb output has no header to carry it.
    std::string size;
    {
        std::FILE* p = popen(("identify -format '%w %h' '" + path + "[0]' 2>/dev/null").c_str(), "r");
        if (p == nullptr) return false;
        char buf[64] = {};
        std::size_t got = std::fread(buf, 1, sizeof buf - 1, p);
        pclose(p);
        size.assign(buf, got);
    }
    std::istringstream in(size);
    if (!(in >> out.width >> out.height) || !RunCommand(cmd)) {
        ADD_FAILURE() << "ImageMagick cannot read " << path;
        return false;
    }
    std::FILE* f = std::fopen(raw.c_str(), "rb");
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(out.width) * out.height * 3);
    bool ok = f != nullptr && std::fread(rgb.data(), 1, rgb.size(), f) == rgb.size();
    if (f) std::fclose(f);
    if (!ok) {
        ADD_FAILURE() << "short ImageMagick output for " << path;
        return false;
    }
    out.pixels.resize(static_cast<std::size_t>(out.width) * out.height);
    for (std::size_t i = 0; i < out.pixels.size(); ++i)
        out.pixels[i] = RgbToColor16(rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]);
    return true;
}

void FillFrame(Color16 c) { FillBoxColor(0, 0, ScreenMaxX(), ScreenMaxY(), c); }

// The picture may hang over any edge: at x = -3, screen column 0 is checked against picture column
// 3, and hidden columns are not compared.
std::string CompareFrame(const Canvas& picture, int x, int y) {
    std::ostringstream report;
    int wrong = 0;
    for (int sy = 0; sy <= 599; ++sy) {
        for (int sx = 0; sx <= 799; ++sx) {
            int px = sx - x, py = sy - y;
            bool inside = px >= 0 && py >= 0 && px < picture.width && py < picture.height;
            Color16 want = inside ? picture.At(px, py) : Background;
            auto got = static_cast<Color16>(FrameGetPixel(sx, sy));
            if (got == want) continue;
            // Only the first five differences are spelled out, but all are counted. The stream
            // returns to decimal after each, or later coordinates would print in hex.
            if (wrong < 5) {
                report << "(" << sx << "," << sy << ")" << (inside ? " picture" : " outside") << " got 0x"
                       << std::hex << got << " want 0x" << want << std::dec << "; ";
            }
            ++wrong;
        }
    }
    if (wrong > 0) report << wrong << " pixels differ";
    return report.str();
}
