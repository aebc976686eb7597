// mavo-img: makes and checks the installer's pictures and fonts.
//   png2img   PNG to the raw RGB565 .img format
//   img2png   .img (of a given size) to PNG, for looking at
//   gif2img   a GIF decoded by the installer's own decoder, saved as .img
//   font2png  a sheet of the 256 glyphs of a font file, for checking by eye
// It decodes and draws by itself: no engine, no frame buffer, no device.
#include "graphics/fonts.h"
#include "graphics/gif_decoder.h"
#include "graphics/img_picture.h"
#include "platform/files.h"
#include "platform/rgb565.h"
#include "platform/staged_file.h"
#include "platform/surface.h"
#include "tools/common/png_writer.h"

#include <png.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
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
    "      to its top bits. Prints the width and height. At most 32767 x 32767\n"
    "      pixels, the most an .img picture can be.\n"
    "  img2png IN.img WIDTH HEIGHT OUT.png\n"
    "      .img of the given size (1 to 32767 each way) to an 8-bit RGB PNG;\n"
    "      only the bytes the size needs are read.\n"
    "  gif2img [--keyed] [--fill 0xRRRR] IN.gif OUT.img\n"
    "      Decodes the GIF with the installer's decoder onto a canvas of the\n"
    "      picture's size (any the format allows) filled with the fill value\n"
    "      (default 0x0000), writes the canvas as .img and prints\n"
    "      'WIDTH HEIGHT STATUS', e.g. '200 60 Ok'. --keyed leaves palette\n"
    "      index 23 undrawn, as the installer does for its logo. A name\n"
    "      without an extension gets .GIF, as in the installer.\n"
    "  font2png [--scale N] IN.bin|--builtin OUT.png\n"
    "      A sheet of all 256 glyphs, 16 to a row, byte 0 at the top left,\n"
    "      on a grid; --builtin, in the place of IN.bin, shows the program's\n"
    "      own VGA font. N is 1..8 (default 2).\n"
    "\n"
    "Names are taken as the installer takes them: \\ and / both separate\n"
    "folders. An output is written under a temporary name beside it and takes\n"
    "its name only once it is complete: a failure leaves an earlier file as\n"
    "it was.\n"
    "\n"
    "Exit codes: 0 done; 1 bad arguments or a file that cannot be read or\n"
    "written (nothing is written then); 2 gif2img decoded the picture with a\n"
    "status other than Ok (the canvas is still written). A GIF that ends\n"
    "where the installer reads on without a check is 'Cut Short', and a line\n"
    "on standard error says that Setup.exe would stop on it.\n";

constexpr int ExitDone = 0;
constexpr int ExitError = 1;
constexpr int ExitGifStatus = 2;

// The readers of .img pictures take their sizes as 16-bit signed numbers.
constexpr std::uint32_t MaxImgSide = 32767;

// The output being written: staged beside its target, so that a full
// disk or a failure never leaves a cut-off file under the real name.
StagedFile Output;

[[noreturn]] void Fail(const std::string& message) {
    DropStaged(Output);
    std::fflush(stdout);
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

// Names are taken as the installer takes them (platform/files.h): "\" and
// "/" both separate folders, and the check and the use of a file go
// through the same name.
void OpenInput(FileHandle& f, const std::string& name) {
    if (!TryOpenForRead(f, name)) Fail("cannot open '" + name + "': " + FileErrorText());
}

std::FILE* BeginOutput(const std::string& name) {
    if (!BeginStaged(Output, name)) Fail("cannot create '" + name + "': " + FileErrorText());
    return Output.file.fp;
}

void WriteOutput(const void* data, std::size_t size) {
    if (size != 0 && std::fwrite(data, 1, size, Output.file.fp) != size)
        Fail("cannot write '" + Output.target + "': " + SystemError());
}

// Closed here rather than by the strict close, for the tool's own message.
void FinishOutput() {
    std::FILE* f = Output.file.fp;
    errno = 0;
    bool ok = std::fflush(f) == 0 && std::ferror(f) == 0;
    int err = errno;
    Output.file.fp = nullptr;
    if (std::fclose(f) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        errno = err != 0 ? err : EIO;
        Fail("cannot write '" + Output.target + "': " + SystemError());
    }
    if (!PlaceStaged(Output)) Fail("cannot create '" + Output.target + "': " + Output.failText);
}

// An RGB picture, 8 bits a channel, rows top to bottom.
struct Rgb {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> bytes;
};

// What libpng said: its warnings (which name the faults of a header it
// then refuses) and its error, after which it jumps back to setjmp.
struct PngMessages {
    std::string warnings;
    std::string error;
};

void PngError(png_structp png, png_const_charp message) {
    static_cast<PngMessages*>(png_get_error_ptr(png))->error = message;
    png_longjmp(png, 1);
}

void PngWarning(png_structp png, png_const_charp message) {
    static_cast<PngMessages*>(png_get_error_ptr(png))->warnings += std::string(message) + "; ";
}

// A PNG as 8-bit RGB rows. A row's memory is taken only once its data
// is being decoded, so a small file that claims a large picture ends
// before it costs much.
struct PngRows {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::vector<std::uint8_t>> rows;
};

PngRows ReadPng(const std::string& path) {
    FileHandle in;
    OpenInput(in, path);
    std::uint8_t signature[8];
    if (std::fread(signature, 1, 8, in.fp) != 8 || png_sig_cmp(signature, 0, 8) != 0) {
        DiscardFile(in);
        Fail("'" + path + "' is not a PNG file");
    }
    PngMessages said;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &said, PngError, PngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (png == nullptr || info == nullptr) Fail("out of memory");
    PngRows image;
    std::vector<std::uint8_t> skipped;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        DiscardFile(in);
        if (said.warnings.find("exceeds user limit") != std::string::npos)
            Fail("'" + path + "' is larger than an .img picture can be: at most " + std::to_string(MaxImgSide) +
                 " x " + std::to_string(MaxImgSide) + " pixels");
        Fail("'" + path + "' is damaged or not a PNG libpng can read (" + said.warnings + said.error + ")");
    }
    // Refused in the header, before any pixel memory is taken.
    png_set_user_limits(png, MaxImgSide, MaxImgSide);
    png_init_io(png, in.fp);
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
    int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    image.width = png_get_image_width(png, info);
    image.height = png_get_image_height(png, info);
    std::size_t rowBytes = static_cast<std::size_t>(image.width) * 3;
    if (png_get_rowbytes(png, info) != rowBytes) png_error(png, "unexpected row layout");
    image.rows.resize(image.height);
    skipped.resize(rowBytes);
    // Interlaced pictures come in passes over every row; a row outside
    // the current pass is not written, so it needs no memory yet.
    for (int pass = 0; pass < passes; ++pass) {
        for (std::uint32_t y = 0; y < image.height; ++y) {
            int current = png_get_current_pass_number(png);
            bool inPass = passes == 1 || PNG_ROW_IN_INTERLACE_PASS(y, current);
            std::vector<std::uint8_t>& row = image.rows[y];
            if (inPass && row.empty()) row.assign(rowBytes, 0);
            png_read_row(png, inPass ? row.data() : skipped.data(), nullptr);
        }
    }
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    DiscardFile(in);
    for (std::vector<std::uint8_t>& row : image.rows)
        if (row.empty()) row.assign(rowBytes, 0);
    return image;
}

// Writes a PNG whose rows the caller fills in, one at a time.
void WritePngRows(const std::string& path, std::uint32_t width, std::uint32_t height, const PngRowFill& fillRow) {
    std::FILE* f = BeginOutput(path);
    std::string error;
    if (!WriteRgbPng(f, width, height, fillRow, error)) {
        if (error == PngNoMemory) Fail("out of memory");
        // A failed write leaves the system's reason in errno.
        std::string why = error == "Write Error" && errno != 0 ? SystemError() : error;
        Fail("cannot write '" + path + "': " + why);
    }
    FinishOutput();
}

void WritePng(const std::string& path, const Rgb& image) {
    WritePngRows(path, image.width, image.height, [&](std::uint32_t y, std::uint8_t* rgb) {
        std::memcpy(rgb, image.bytes.data() + static_cast<std::size_t>(y) * image.width * 3,
                    static_cast<std::size_t>(image.width) * 3);
    });
}

void PutRgb(std::uint8_t* rgb, std::size_t i, Color16 c) {
    // Each channel widened by repeating its top bits, so that png2img gives
    // the same pixel back.
    Rgb888 v = WidenRgb565(c);
    rgb[i * 3] = v.r;
    rgb[i * 3 + 1] = v.g;
    rgb[i * 3 + 2] = v.b;
}

void WriteImgPixels(const std::vector<Color16>& pixels) {
    std::vector<std::uint8_t> bytes(pixels.size() * 2);
    EncodeImgPixels(pixels.data(), bytes.data(), pixels.size());
    WriteOutput(bytes.data(), bytes.size());
}

// The size of a regular file, or -1 for a pipe, a device and the like.
std::int64_t RegularFileSize(FileHandle& f) {
    struct stat st;
    if (::fstat(::fileno(f.fp), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    return st.st_size;
}

int Png2Img(const std::vector<std::string>& args) {
    if (args.size() != 2) Fail("png2img needs IN.png OUT.img (see --help)");
    PngRows image = ReadPng(args[0]);
    BeginOutput(args[1]);
    std::vector<Color16> line(image.width);
    for (std::vector<std::uint8_t>& row : image.rows) {
        for (std::uint32_t x = 0; x < image.width; ++x)
            line[x] = RgbToColor16(row[3 * x], row[3 * x + 1], row[3 * x + 2]);
        WriteImgPixels(line);
        std::vector<std::uint8_t>().swap(row);
    }
    FinishOutput();
    std::printf("%u %u\n", image.width, image.height);
    return ExitDone;
}

int Img2Png(const std::vector<std::string>& args) {
    if (args.size() != 4) Fail("img2png needs IN.img WIDTH HEIGHT OUT.png (see --help)");
    const std::string side = std::to_string(MaxImgSide);
    long width, height;
    if (!ParseInt(args[1], 1, MaxImgSide, width))
        Fail("WIDTH must be a number from 1 to " + side + ", not '" + args[1] + "'");
    if (!ParseInt(args[2], 1, MaxImgSide, height))
        Fail("HEIGHT must be a number from 1 to " + side + ", not '" + args[2] + "'");
    FileHandle in;
    OpenInput(in, args[0]);
    std::int64_t needed = static_cast<std::int64_t>(width) * height * 2;
    std::string picture = "a " + args[1] + " x " + args[2] + " picture needs " + std::to_string(needed);
    std::int64_t size = RegularFileSize(in);
    if (size >= 0 && size < needed) Fail("'" + args[0] + "' holds " + std::to_string(size) + " bytes; " + picture);
    // Read a row at a time, only as much as the picture needs: a longer
    // file (or an endless one) is not read further.
    std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * 2);
    std::vector<Color16> pixels(static_cast<std::size_t>(width));
    std::int64_t got = 0;
    WritePngRows(args[3], static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height),
                 [&](std::uint32_t, std::uint8_t* rgb) {
                     std::size_t n = std::fread(row.data(), 1, row.size(), in.fp);
                     got += static_cast<std::int64_t>(n);
                     if (n != row.size())
                         Fail("'" + args[0] + "' ends after " + std::to_string(got) + " bytes; " + picture);
                     DecodeImgPixels(row.data(), pixels.data(), pixels.size());
                     for (std::size_t x = 0; x < pixels.size(); ++x) PutRgb(rgb, x, pixels[x]);
                 });
    DiscardFile(in);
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
    // The file the decoder will open, under the name it will use.
    std::string gifName = GifFileName(names[0]);
    std::string shownName = names[0] + (gifName.size() > names[0].size() ? ".GIF" : "");
    FileHandle in;
    if (!TryOpenForRead(in, gifName)) Fail("cannot open '" + shownName + "': " + FileErrorText());
    GifFileSource source(in);
    GifColourTable colours;  // a picture without a table comes out in colour 0
    GifPicture picture;
    GifStatus status = ReadGifPicture(source, colours, picture, UINT64_MAX);
    if (status == GifReadFailed) {
        const std::string why = FileErrorText();
        DiscardFile(in);
        Fail("cannot read '" + shownName + "': " + why);
    }
    DiscardFile(in);
    // The canvas a row at a time: the rows the decode completed over the
    // fill, the key's index left as the fill where it is kept out.
    BeginOutput(names[1]);
    std::vector<Color16> line(static_cast<std::size_t>(picture.width));
    for (std::int32_t y = 0; y < picture.height; ++y) {
        std::fill(line.begin(), line.end(), static_cast<Color16>(fill));
        const std::vector<std::uint8_t>& row = picture.rows[static_cast<std::size_t>(y)];
        for (std::size_t x = 0; x < row.size(); ++x)
            if (!keyed || row[x] != GifKeyIndex) line[x] = picture.colors[row[x]];
        WriteImgPixels(line);
        std::vector<std::uint8_t>().swap(picture.rows[static_cast<std::size_t>(y)]);
    }
    FinishOutput();
    std::printf("%d %d %s\n", picture.width, picture.height, GifStatusName(status));
    if (status == GifCutShort) {
        std::fflush(stdout);
        std::fprintf(stderr,
                     "mavo-img: '%s' ends where the installer reads on without a check: Setup.exe would stop on it "
                     "with run-time error 100\n",
                     shownName.c_str());
    }
    return status == GifOk ? ExitDone : ExitGifStatus;
}

int Font2Png(const std::vector<std::string>& args) {
    long scale = 2;
    bool builtin = false;
    std::vector<std::string> names;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--scale") {
            if (i + 1 == args.size() || !ParseInt(args[i + 1], 1, 8, scale)) Fail("--scale needs a number from 1 to 8");
            ++i;
        } else if (args[i] == "--builtin") {
            // It stands where IN.bin would: after a name it would make that
            // name the output.
            if (!names.empty()) Fail("--builtin takes the place of IN.bin: font2png [--scale N] --builtin OUT.png");
            builtin = true;
        } else if (args[i].size() > 1 && args[i][0] == '-') {
            Fail("font2png: unknown option '" + args[i] + "'");
        } else {
            names.push_back(args[i]);
        }
    }
    if (names.size() != (builtin ? 1u : 2u)) Fail("font2png needs IN.bin (or --builtin) and OUT.png (see --help)");
    if (builtin) names.insert(names.begin(), "--builtin");
    // The first 4096 bytes, checked and then used as they are: LoadFont
    // would stop the program on a short file, and would read the file
    // again.
    std::uint8_t font[FontBytes] = {};
    if (!builtin) {
        FileHandle in;
        OpenInput(in, names[0]);
        std::size_t got = std::fread(font, 1, sizeof font, in.fp);
        DiscardFile(in);
        if (got < sizeof font)
            Fail("'" + names[0] + "' holds " + std::to_string(got) + " bytes; a font needs " +
                 std::to_string(FontBytes));
    }
    if (builtin) std::memcpy(font, BuiltinFont, sizeof font);
    // 16 x 16 cells of 8 x 16 pixels with a one-pixel grid between them,
    // each glyph's rows from the top, bit 7 the leftmost pixel, as the
    // installer draws them.
    constexpr int CellW = GlyphWidth + 1, CellH = GlyphHeight + 1;
    constexpr int SheetW = 16 * CellW + 1, SheetH = 16 * CellH + 1;
    const Color16 paper = 0xFFFF, grid = RgbToColor16(160, 160, 160), ink = 0x0000;
    std::vector<Color16> sheet(static_cast<std::size_t>(SheetW) * SheetH, grid);
    for (int b = 0; b < 256; ++b) {
        const int x = 1 + (b % 16) * CellW, y = 1 + (b / 16) * CellH;
        for (int r = 0; r < GlyphHeight; ++r) {
            const std::uint8_t bits = font[b * GlyphHeight + r];
            for (int c = 0; c < GlyphWidth; ++c)
                sheet[static_cast<std::size_t>(y + r) * SheetW + x + c] = (bits & (0x80 >> c)) ? ink : paper;
        }
    }
    Rgb image;
    image.width = static_cast<std::uint32_t>(SheetW * scale);
    image.height = static_cast<std::uint32_t>(SheetH * scale);
    image.bytes.resize(static_cast<std::size_t>(image.width) * image.height * 3);
    for (std::uint32_t y = 0; y < image.height; ++y)
        for (std::uint32_t x = 0; x < image.width; ++x)
            PutRgb(image.bytes.data(), static_cast<std::size_t>(y) * image.width + x,
                   sheet[static_cast<std::size_t>(y / scale) * SheetW + x / scale]);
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
    // The parts it links as the installer starts them (ResetForRun would
    // bring in every room, the window among them).
    ResetFiles();
    ResetStagedFiles();
    // Pictures and fonts may come from a pipe or a device ("-" is
    // /dev/stdin), read only as far as needed.
    RegularFilesOnly = false;
    try {
        if (command == "png2img") return Png2Img(args);
        if (command == "img2png") return Img2Png(args);
        if (command == "gif2img") return Gif2Img(args);
        if (command == "font2png") return Font2Png(args);
    } catch (const std::bad_alloc&) {
        Fail("out of memory");
    }
    Fail("unknown command '" + command + "' (see --help)");
}
