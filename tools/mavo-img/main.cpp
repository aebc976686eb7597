// mavo-img: makes and checks the installer's pictures and fonts.
//   png2img   PNG to the raw RGB565 .img format
//   img2png   .img (of a given size) to PNG, for looking at
//   gif2img   a GIF drawn by the installer's own decoder, saved as .img
//   font2png  a sheet of the 256 glyphs of a font file, for checking by eye
#include "graphics/drawing.h"
#include "graphics/fonts.h"
#include "graphics/gif_decoder.h"
#include "platform/engine.h"
#include "platform/files.h"
#include "platform/rgb565.h"
#include "platform/standin/sim_device.h"
#include "platform/surface.h"

#include <png.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

const char* const Usage =
    "usage: mavo-img COMMAND ARGS\n"
    "Makes and checks the installer's pictures (.img: headerless RGB565 rows,\n"
    "low byte first) and fonts (256 glyphs of 8 x 16 pixels, 4096 bytes).\n"
    "\n"
    "  png2img IN.png OUT.img\n"
    "      PNG (any colour type; alpha is ignored) to .img, each channel cut\n"
    "      to its top bits. Prints the width and height.\n"
    "  img2png IN.img WIDTH HEIGHT OUT.png\n"
    "      .img of the given size to an 8-bit RGB PNG.\n"
    "  gif2img [--keyed] [--fill 0xRRRR] IN.gif OUT.img\n"
    "      Draws the GIF with the installer's decoder on a canvas of the\n"
    "      picture's size (at most 800 x 600) filled with the fill value\n"
    "      (default 0x0000), writes the canvas as .img and prints\n"
    "      'WIDTH HEIGHT STATUS', e.g. '200 60 Ok'. --keyed leaves palette\n"
    "      index 23 undrawn, as the installer does for its logo. A name\n"
    "      without an extension gets .GIF, as in the installer.\n"
    "  font2png [--scale N] IN.bin|--builtin OUT.png\n"
    "      A sheet of all 256 glyphs, 16 to a row, byte 0 at the top left,\n"
    "      on a grid; --builtin shows the program's own VGA font. N is 1..8\n"
    "      (default 2).\n"
    "\n"
    "Exit codes: 0 done; 1 bad arguments or a file that cannot be read or\n"
    "written; 2 gif2img decoded the picture with a status other than Ok (the\n"
    "canvas is still written). A GIF that ends inside a part the installer\n"
    "reads strictly stops the tool with the installer's run-time I/O error\n"
    "(its line on standard error, exit code 100), as it would stop Setup.exe.\n";

constexpr int ExitDone = 0;
constexpr int ExitError = 1;
constexpr int ExitGifStatus = 2;

[[noreturn]] void Fail(const std::string& message) {
    std::fprintf(stderr, "mavo-img: %s\n", message.c_str());
    std::exit(ExitError);
}

std::string SystemError() { return std::strerror(errno); }

bool ParseInt(const std::string& text, long min, long max, long& value) {
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(text.c_str(), &end, 0);
    if (errno != 0 || *end != '\0' || v < min || v > max) return false;
    value = v;
    return true;
}

// An RGB picture, 8 bits a channel, rows top to bottom.
struct Rgb {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> bytes;
};

Rgb ReadPng(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) Fail("cannot open '" + path + "': " + SystemError());
    std::uint8_t signature[8];
    if (std::fread(signature, 1, 8, f) != 8 || png_sig_cmp(signature, 0, 8) != 0) {
        std::fclose(f);
        Fail("'" + path + "' is not a PNG file");
    }
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (png == nullptr || info == nullptr) Fail("out of memory");
    Rgb image;
    std::vector<png_bytep> rows;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(f);
        Fail("'" + path + "' is damaged or not a PNG libpng can read");
    }
    png_init_io(png, f);
    png_set_sig_bytes(png, 8);
    png_read_info(png, info);
    // Whatever the file holds becomes 8-bit RGB, with the stored values
    // kept as they are (no gamma or colour handling).
    png_set_strip_16(png);
    png_set_packing(png);
    png_set_palette_to_rgb(png);
    png_set_expand_gray_1_2_4_to_8(png);
    png_set_gray_to_rgb(png);
    png_set_strip_alpha(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    image.width = png_get_image_width(png, info);
    image.height = png_get_image_height(png, info);
    if (png_get_rowbytes(png, info) != static_cast<std::size_t>(image.width) * 3)
        png_error(png, "unexpected row layout");
    image.bytes.resize(static_cast<std::size_t>(image.width) * image.height * 3);
    rows.resize(image.height);
    for (std::uint32_t y = 0; y < image.height; ++y)
        rows[y] = image.bytes.data() + static_cast<std::size_t>(y) * image.width * 3;
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return image;
}

void WritePng(const std::string& path, const Rgb& image) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) Fail("cannot create '" + path + "': " + SystemError());
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (png == nullptr || info == nullptr) Fail("out of memory");
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        Fail("cannot write '" + path + "'");
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, image.width, image.height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (std::uint32_t y = 0; y < image.height; ++y)
        png_write_row(png, image.bytes.data() + static_cast<std::size_t>(y) * image.width * 3);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    if (std::fclose(f) != 0) Fail("cannot write '" + path + "': " + SystemError());
}

void PutRgb(Rgb& image, std::size_t i, Color16 c) {
    // Each channel widened by repeating its top bits, so that png2img gives
    // the same pixel back.
    Rgb888 v = WidenRgb565(c);
    image.bytes[i * 3] = v.r;
    image.bytes[i * 3 + 1] = v.g;
    image.bytes[i * 3 + 2] = v.b;
}

void WriteImg(const std::string& path, const std::vector<Color16>& pixels) {
    std::vector<std::uint8_t> bytes(pixels.size() * 2);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        bytes[2 * i] = static_cast<std::uint8_t>(pixels[i] & 0xFF);
        bytes[2 * i + 1] = static_cast<std::uint8_t>(pixels[i] >> 8);
    }
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) Fail("cannot create '" + path + "': " + SystemError());
    bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    if (std::fclose(f) != 0 || !ok) Fail("cannot write '" + path + "': " + SystemError());
}

std::vector<std::uint8_t> ReadWhole(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) Fail("cannot open '" + path + "': " + SystemError());
    std::vector<std::uint8_t> bytes;
    std::uint8_t chunk[65536];
    std::size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes.insert(bytes.end(), chunk, chunk + got);
    bool bad = std::ferror(f) != 0;
    std::fclose(f);
    if (bad) Fail("cannot read '" + path + "'");
    return bytes;
}

// The decoder and the text operations draw into the frame buffer: start
// the engine on the sim device, which needs no display.
void StartFrame() {
    sim::Reset();
    InitRuntime();
    SetReadOnlyOpening();
    StartGraphics();
    InitFontUnit();
}

int Png2Img(const std::vector<std::string>& args) {
    if (args.size() != 2) Fail("png2img needs IN.png OUT.img (see --help)");
    Rgb image = ReadPng(args[0]);
    std::vector<Color16> pixels(static_cast<std::size_t>(image.width) * image.height);
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = RgbToColor16(image.bytes[3 * i], image.bytes[3 * i + 1], image.bytes[3 * i + 2]);
    WriteImg(args[1], pixels);
    std::printf("%u %u\n", image.width, image.height);
    return ExitDone;
}

int Img2Png(const std::vector<std::string>& args) {
    if (args.size() != 4) Fail("img2png needs IN.img WIDTH HEIGHT OUT.png (see --help)");
    long width, height;
    if (!ParseInt(args[1], 1, 65535, width)) Fail("WIDTH must be a number from 1 to 65535, not '" + args[1] + "'");
    if (!ParseInt(args[2], 1, 65535, height))
        Fail("HEIGHT must be a number from 1 to 65535, not '" + args[2] + "'");
    std::vector<std::uint8_t> bytes = ReadWhole(args[0]);
    std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    if (bytes.size() < count * 2)
        Fail("'" + args[0] + "' holds " + std::to_string(bytes.size()) + " bytes; a " + args[1] + " x " +
             args[2] + " picture needs " + std::to_string(count * 2));
    Rgb image;
    image.width = static_cast<std::uint32_t>(width);
    image.height = static_cast<std::uint32_t>(height);
    image.bytes.resize(count * 3);
    for (std::size_t i = 0; i < count; ++i)
        PutRgb(image, i, static_cast<Color16>(bytes[2 * i] | (bytes[2 * i + 1] << 8)));
    WritePng(args[3], image);
    return ExitDone;
}

int Gif2Img(const std::vector<std::string>& args) {
    bool keyed = false;
    long fill = 0;
    std::vector<std::string> names;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--keyed") {
            keyed = true;
        } else if (args[i] == "--fill") {
            if (i + 1 == args.size() || !ParseInt(args[i + 1], 0, 0xFFFF, fill))
                Fail("--fill needs a pixel value from 0x0000 to 0xFFFF");
            ++i;
        } else if (args[i].size() > 1 && args[i][0] == '-') {
            Fail("gif2img: unknown option '" + args[i] + "'");
        } else {
            names.push_back(args[i]);
        }
    }
    if (names.size() != 2) Fail("gif2img needs IN.gif OUT.img (see --help)");
    StartFrame();
    FillBoxColor(0, 0, ScreenMaxX(), ScreenMaxY(), static_cast<Color16>(fill));
    GifStatus status = DecodeGif(0, 0, keyed ? GifKeyIndex : -1, names[0]);
    std::int32_t w = std::min(GifPictureWidth, FrameWidth), h = std::min(GifPictureHeight, FrameHeight);
    std::vector<Color16> canvas(static_cast<std::size_t>(w) * h);
    for (std::int32_t y = 0; y < h; ++y)
        for (std::int32_t x = 0; x < w; ++x)
            canvas[static_cast<std::size_t>(y) * w + x] = static_cast<Color16>(FrameGetPixel(x, y));
    StopGraphics();
    WriteImg(names[1], canvas);
    std::printf("%d %d %s\n", GifPictureWidth, GifPictureHeight, GifStatusName(status));
    return status == GifOk ? ExitDone : ExitGifStatus;
}

int Font2Png(const std::vector<std::string>& args) {
    long scale = 2;
    std::vector<std::string> names;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--scale") {
            if (i + 1 == args.size() || !ParseInt(args[i + 1], 1, 8, scale)) Fail("--scale needs a number from 1 to 8");
            ++i;
        } else {
            names.push_back(args[i]);
        }
    }
    if (names.size() != 2) Fail("font2png needs IN.bin (or --builtin) and OUT.png (see --help)");
    bool builtin = names[0] == "--builtin";
    if (!builtin) {
        // LoadFont would stop the program on a short file; say why instead.
        std::vector<std::uint8_t> bytes = ReadWhole(names[0]);
        if (bytes.size() < static_cast<std::size_t>(FontBytes))
            Fail("'" + names[0] + "' holds " + std::to_string(bytes.size()) + " bytes; a font needs " +
                 std::to_string(FontBytes));
    }
    StartFrame();
    // 16 x 16 cells of 8 x 16 pixels with a one-pixel grid between them.
    constexpr int CellW = GlyphWidth + 1, CellH = GlyphHeight + 1;
    constexpr int SheetW = 16 * CellW + 1, SheetH = 16 * CellH + 1;
    const Color16 paper = 0xFFFF, grid = RgbToColor16(160, 160, 160), ink = 0x0000;
    FillBoxColor(0, 0, SheetW - 1, SheetH - 1, grid);
    if (!builtin) LoadFont(names[0]);
    for (int b = 0; b < 256; ++b) {
        auto x = static_cast<std::int16_t>(1 + (b % 16) * CellW), y = static_cast<std::int16_t>(1 + (b / 16) * CellH);
        FillBoxColor(x, y, static_cast<std::int16_t>(x + GlyphWidth - 1), static_cast<std::int16_t>(y + GlyphHeight - 1),
                     paper);
        std::string text(1, static_cast<char>(b));
        if (builtin)
            DrawTextBuiltin(x, y, text, ink);
        else
            DrawText(x, y, text, ink);
    }
    Rgb image;
    image.width = static_cast<std::uint32_t>(SheetW * scale);
    image.height = static_cast<std::uint32_t>(SheetH * scale);
    image.bytes.resize(static_cast<std::size_t>(image.width) * image.height * 3);
    for (std::uint32_t y = 0; y < image.height; ++y)
        for (std::uint32_t x = 0; x < image.width; ++x)
            PutRgb(image, static_cast<std::size_t>(y) * image.width + x,
                   static_cast<Color16>(FrameGetPixel(static_cast<std::int32_t>(x / scale),
                                                      static_cast<std::int32_t>(y / scale))));
    StopGraphics();
    WritePng(names[1], image);
    return ExitDone;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) {
        std::fputs(Usage, stderr);
        return ExitError;
    }
    if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        std::fputs(Usage, stdout);
        return ExitDone;
    }
    std::string command = args[0];
    args.erase(args.begin());
    if (command == "png2img") return Png2Img(args);
    if (command == "img2png") return Img2Png(args);
    if (command == "gif2img") return Gif2Img(args);
    if (command == "font2png") return Font2Png(args);
    Fail("unknown command '" + command + "' (see --help)");
}
