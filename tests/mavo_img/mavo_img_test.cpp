// The mavo-img tool, run as a separate program.
#include "gif_support.h"
#include "tests/support/sim_world.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

namespace {

// Tests a command-line image tool from outside: a test builds its inputs in a fresh folder, starts
// the tool as a child process, then checks the exit code, the messages and the bytes of the
// output. Tool runs it through the shell and captures both streams; RunMeasured forks and execs it
// directly, so that the peak memory measured is the tool's own. Expected pixels come from giflib,
// ImageMagick or arithmetic in the test, while broken GIFs and PNGs are put together byte by byte.
// Tests that depend on ImageMagick are skipped where it is not installed.
struct Result {
    // Stays -1 when the command could not be started, and is set to -1 when the shell ended by a
    // signal, so it matches no real exit code.
    int exitCode = -1;
    std::string out;  // standard output
    std::string err;  // standard error
};

// Runs the tool in dir with args (shell words), after the shell commands
// of prefix.
Result Tool(const std::string& args, const std::string& dir, const std::string& prefix = "") {
    std::string errFile = dir + "/stderr.txt";
    // The prefix runs in the same shell as the tool, so limits and traps set there carry over to
    // it. args goes in unquoted: callers quote their own paths, and a path holding a single quote
    // would break the command. The redirection covers the tool alone, not the prefix.
    std::string cmd = "cd '" + dir + "' && " + prefix + "'" + MAVO_IMG_TOOL + "' " + args + " 2>'" + errFile + "'";
    Result r;
    std::FILE* p = popen(cmd.c_str(), "r");
    if (p == nullptr) return r;
    char buf[4096];
    std::size_t got;
    while ((got = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, got);
    int status = pclose(p);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // Read after pclose, when the tool has ended and its messages are complete.
    r.err = ReadWholeFile(errFile);
    return r;
}

// Joins byte pairs, low byte first: EF BE becomes 0xBEEF. The casts to an unsigned byte matter
// where char is signed, because a low byte of 0xEF would otherwise be sign-extended over the high
// one. An odd last byte is dropped.
std::vector<Color16> ImgPixels(const std::string& bytes) {
    std::vector<Color16> p(bytes.size() / 2);
    for (std::size_t i = 0; i < p.size(); ++i)
        p[i] = static_cast<Color16>(static_cast<std::uint8_t>(bytes[2 * i]) | (static_cast<std::uint8_t>(bytes[2 * i + 1]) << 8));
    return p;
}

class MavoImg : public ::testing::Test {
protected:
    void SetUp() override {
        // Naming the folder after the running test keeps the tests of this fixture from sharing
        // files.
        dir = FreshFolder(std::string("mavo-img-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    }
    // Tool uses these paths after it has changed into dir, so they resolve only if dir is
    // absolute.
    std::string Path(const std::string& name) const { return dir + "/" + name; }
    Result Run(const std::string& args) { return Tool(args, dir); }
    std::string dir;
};

TEST_F(MavoImg, HelpAndBadArguments) {
    Result help = Run("--help");
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("gif2img"), std::string::npos);
    // Several of these name input files that do not exist and still expect a complaint about a
    // number or an option, so the arguments have to be judged before the input is opened. 0x10000
    // is one more than a 16-bit pixel can hold.
    struct Case {
        const char* args;
        const char* message;
    } cases[] = {
        {"", "usage: mavo-img"},
        {"frobnicate", "unknown command 'frobnicate'"},
        {"png2img only-one.png", "png2img needs IN.png OUT.img"},
        {"png2img missing.png out.img", "cannot open 'missing.png'"},
        {"img2png x.img 0 5 out.png", "WIDTH must be a number"},
        {"img2png x.img 5 many out.png", "HEIGHT must be a number"},
        {"gif2img --fill 0x10000 a.gif b.img", "--fill needs a pixel value"},
        {"gif2img --sideways a.gif b.img", "unknown option '--sideways'"},
        {"font2png --scale 9 --builtin out.png", "--scale needs a number"},
    };
    for (const Case& c : cases) {
        Result r = Run(c.args);
        EXPECT_EQ(r.exitCode, 1) << c.args;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.args << ": " << r.err;
    }
    WriteWholeFile(Path("not.png"), "this is text");
    Result notPng = Run("png2img '" + Path("not.png") + "' '" + Path("o.img") + "'");
    EXPECT_EQ(notPng.exitCode, 1);
    EXPECT_NE(notPng.err.find("is not a PNG file"), std::string::npos);
    // One byte short: 2 x 3 pixels of two bytes each make 12.
    WriteWholeFile(Path("small.img"), std::string(11, '\0'));
    Result small = Run("img2png '" + Path("small.img") + "' 2 3 '" + Path("o.png") + "'");
    EXPECT_EQ(small.exitCode, 1);
    EXPECT_NE(small.err.find("holds 11 bytes; a 2 x 3 picture needs 12"), std::string::npos) << small.err;
}

TEST_F(MavoImg, Png2ImgTruncatesEachChannelAndImg2PngRoundTrips) {
    if (!HaveImageMagick()) GTEST_SKIP() << "ImageMagick's convert is not installed";
    // Pixels given exactly in a plain PPM, turned into PNGs of several kinds.
    const int rgb[6][3] = {{255, 255, 255}, {58, 110, 165}, {7, 3, 7}, {8, 4, 8}, {192, 192, 192}, {1, 254, 131}};
    // A text PPM: width 3, height 2, largest channel value 255. The pixels 7,3,7 and 8,4,8 lie on
    // either side of the first step of a 5-6-5 pixel: 7 >> 3 and 3 >> 2 give 0, while 8 >> 3 and 4
    // >> 2 give 1. Rounding instead of truncating would show in the first of them.
    std::string ppm = "P3 3 2 255\n";
    for (auto& p : rgb) ppm += std::to_string(p[0]) + " " + std::to_string(p[1]) + " " + std::to_string(p[2]) + "\n";
    WriteWholeFile(Path("in.ppm"), ppm);
    // The same picture as 8-bit RGB, 16-bit RGB, RGB with alpha and a palette; the tool must
    // reduce all four to the same pixels.
    for (const char* kind : {"PNG24:", "PNG48:", "PNG32:", "PNG8:"}) {
        SCOPED_TRACE(kind);
        ASSERT_TRUE(RunCommand("convert '" + Path("in.ppm") + "' " + kind + "'" + Path("in.png") + "'"));
        Result r = Run("png2img '" + Path("in.png") + "' '" + Path("out.img") + "'");
        ASSERT_EQ(r.exitCode, 0) << r.err;
        // The size goes to standard output because the .img holds bare pixels, and img2png has to
        // be told it.
        EXPECT_EQ(r.out, "3 2\n");
        std::vector<Color16> got = ImgPixels(ReadWholeFile(Path("out.img")));
        ASSERT_EQ(got.size(), 6u);
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(got[i], RgbToColor16(static_cast<std::uint8_t>(rgb[i][0]), static_cast<std::uint8_t>(rgb[i][1]),
                                           static_cast<std::uint8_t>(rgb[i][2])))
                << i;
    }
    // Back to PNG and in again: the same bytes.
    Result back = Run("img2png '" + Path("out.img") + "' 3 2 '" + Path("back.png") + "'");
    // Works on the out.img left by the last pass of the loop. The channels that were cut cannot
    // come back, but the 16-bit pixels must: 58,110,165 is stored as 0x3B74, which widens to
    // 57,109,165 and truncates to 0x3B74 again.
    ASSERT_EQ(back.exitCode, 0) << back.err;
    ASSERT_EQ(Run("png2img '" + Path("back.png") + "' '" + Path("again.img") + "'").exitCode, 0);
    EXPECT_EQ(ReadWholeFile(Path("again.img")), ReadWholeFile(Path("out.img")));
}

TEST_F(MavoImg, Gif2ImgDrawsWithTheDecoderAndReportsItsStatus) {
    GiflibFile f;
    f.global = MakePalette(5, 1);
    GiflibImage im;
    im.width = 200;
    im.height = 60;
    im.pixels = MakeIndexes(200, 60, 32, 2);
    // Puts index 23 at every fifth pixel, so that the keyed run surely has pixels to leave out.
    for (std::size_t i = 0; i < im.pixels.size(); i += 5) im.pixels[i] = 23;
    f.images.push_back(im);
    std::string gif = Path("logo.gif");
    WriteWithGiflib(gif, f);
    for (bool keyed : {false, true}) {
        SCOPED_TRACE(keyed);
        Canvas want;
        // The expected picture treats index 23 as transparent over a 0xBEEF background, or nothing
        // when given -1. The command line does not pass 23, so --keyed has to arrive at that index
        // by itself.
        ASSERT_TRUE(GiflibFirstImage(gif, keyed ? 23 : -1, 0xBEEF, want));
        Result r = Run(std::string(keyed ? "gif2img --keyed --fill 0xBEEF '" : "gif2img --fill 0xBEEF '") + gif + "' '" +
                       Path("logo.img") + "'");
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.out, "200 60 Ok\n");
        EXPECT_EQ(ImgPixels(ReadWholeFile(Path("logo.img"))), want.pixels);
    }

}

// Pictures larger than the screen convert whole, as giflib and ImageMagick
// decode them.
TEST_F(MavoImg, Gif2ImgConvertsPicturesOfAnySize) {
    struct Case {
        int width, height;
        bool interlaced;
    };
    // The same large size is tried with and without interlacing, as interlaced rows arrive out of
    // order and must still land in place.
    for (Case c : {Case{900, 610, false}, Case{1600, 1200, true}, Case{1600, 1200, false}}) {
        const std::string size = std::to_string(c.width) + " " + std::to_string(c.height);
        SCOPED_TRACE(size + (c.interlaced ? " interlaced" : ""));
        GiflibFile big;
        big.global = MakePalette(8, 3);
        big.images.push_back({0, 0, c.width, c.height, c.interlaced, {}, MakeIndexes(c.width, c.height, 256, 7), {}});
        WriteWithGiflib(Path("big.gif"), big);
        Result r = Run("gif2img '" + Path("big.gif") + "' '" + Path("big.img") + "'");
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.out, size + " Ok\n");
        const std::vector<Color16> got = ImgPixels(ReadWholeFile(Path("big.img")));
        Canvas giflib;
        // Giflib's decode is required; ImageMagick's is a second opinion, left out without a skip
        // message when it is missing or cannot read the file.
        ASSERT_TRUE(GiflibFirstImage(Path("big.gif"), -1, 0, giflib));
        EXPECT_TRUE(got == giflib.pixels) << "differs from giflib's decode";
        Canvas magick;
        if (HaveImageMagick() && ImageMagickFirstFrame(Path("big.gif"), magick)) {
            EXPECT_EQ(magick.width, c.width);
            EXPECT_TRUE(got == magick.pixels) << "differs from ImageMagick's decode";
        }
    }
}

TEST_F(MavoImg, Gif2ImgOnBrokenFiles) {
    const Palette four = MakePalette(2, 5);
    const Bytes head = GifHeader(4, 3, 2) + ColorTableBytes(four);
    const Bytes desc = ImageDescriptor(0, 0, 4, 3, -1, false);
    auto codes = [](std::initializer_list<std::pair<int, int>> list) {
        CodeWriter w;
        for (auto [c, width] : list) w.Put(c, width);
        return w.Finish();
    };
    struct Case {
        const char* name;
        Bytes file;
        const char* line;
    } cases[] = {
        {"sig", "GIX89a" + head.substr(6) + desc, "0 0 Bad File\n"},
        {"short-table", head.substr(0, 20), "0 0 Bad Read\n"},
        {"short-descriptor", head + desc.substr(0, 5), "0 0 Bad Read\n"},
        {"no-data", head + desc, "4 3 Bad File\n"},
        {"empty-block", head + desc + "\x02" + SubBlocks(codes({{4, 3}, {1, 3}})), "4 3 Unexpected End\n"},
        {"bad-code", head + desc + "\x02" + SubBlocks(codes({{4, 3}, {1, 3}, {7, 3}})), "4 3 Bad LZW Code\n"},
        {"bad-first", head + desc + "\x02" + SubBlocks(codes({{4, 3}, {6, 3}})), "4 3 Bad First Code\n"},
        {"symbol-size", head + desc + "\x09" + SubBlocks(codes({{512, 10}})), "4 3 Bad Symbol Size\n"},
        // Where the installer ends its run: in an extension, and where a
        // data block's size is due.
        {"cut-extension", head + "\x21\xFE\x09" "abc", "0 0 Cut Short\n"},
        {"cut-block-size", head + desc + "\x02" + std::string(1, '\x01') + codes({{4, 3}, {1, 3}}), "4 3 Cut Short\n"},
    };
    for (const Case& c : cases) {
        std::string path = Path(std::string(c.name) + ".gif");
        WriteWholeFile(path, c.file);
        Result r = Run("gif2img '" + path + "' '" + Path("out.img") + "'");
        EXPECT_EQ(r.out, c.line) << c.name;
        EXPECT_EQ(r.exitCode, 2) << c.name;
        const bool cut = std::string(c.line).find("Cut Short") != std::string::npos;
        EXPECT_EQ(r.err.find("Setup.exe would stop on it with run-time error 100") != std::string::npos, cut)
            << c.name << ": " << r.err;
    }
    // A missing file is a file that cannot be read, and gives no output.
    std::remove(Path("out.img").c_str());
    Result missing = Run("gif2img '" + Path("absent") + "' '" + Path("out.img") + "'");
    EXPECT_EQ(missing.out, "");
    EXPECT_EQ(missing.exitCode, 1);
    std::string cannotOpen = "cannot open '" + Path("absent") + ".GIF': No such file or directory";
    EXPECT_NE(missing.err.find(cannotOpen), std::string::npos) << missing.err;
    EXPECT_FALSE(std::filesystem::exists(Path("out.img")));
}

TEST_F(MavoImg, Font2PngShowsEveryGlyphOnAGrid) {
    if (!HaveImageMagick()) GTEST_SKIP() << "ImageMagick's convert is not installed";
    // A font whose glyph b is a single dot at column b % 8, row b / 16.
    std::string font(4096, '\0');
    // A glyph is 16 bytes, one per row, with the leftmost dot in the top bit. Glyph 65 gets its
    // dot in row 4, column 1: byte 65 * 16 + 4 = 1044 is set to 0x40.
    for (int b = 0; b < 256; ++b) font[b * 16 + b / 16] = static_cast<char>(0x80 >> (b % 8));
    // The surplus bytes after the 4096 of the font must be ignored, not refused.
    WriteWholeFile(Path("dots.bin"), font + "extra");
    Result r = Run("font2png --scale 1 '" + Path("dots.bin") + "' '" + Path("dots.png") + "'");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    Canvas sheet;
    ASSERT_TRUE(RunCommand("convert '" + Path("dots.png") + "' -depth 8 rgb:'" + Path("dots.rgb") + "'"));
    std::string rgb = ReadWholeFile(Path("dots.rgb"));
    // A cell is the 8 x 16 glyph plus one grid line on its left and top, and one more line closes
    // the sheet: 145 x 273 pixels.
    const int w = 16 * 9 + 1, h = 16 * 17 + 1;
    ASSERT_EQ(rgb.size(), static_cast<std::size_t>(w) * h * 3);
    int inkPixels = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (rgb[(static_cast<std::size_t>(y) * w + x) * 3] != 0) continue;  // ink is black
            ++inkPixels;
            // Works back from an ink pixel to its glyph: x = 11, y = 73 gives 72 / 17 * 16 + 10 /
            // 9 = 65, and the remainders 1 and 4 are its dot's column and row. Ink on a grid line
            // fails too, as its remainder is -1, 8 or 16, which no dot has.
            int b = (y - 1) / 17 * 16 + (x - 1) / 9;
            EXPECT_EQ((x - 1) % 9, b % 8) << x << "," << y;
            EXPECT_EQ((y - 1) % 17, b / 16) << x << "," << y;
        }
    // The loop judges just the ink it finds, so this count is what catches a missing dot.
    EXPECT_EQ(inkPixels, 256);

    Result builtin = Run("font2png --builtin '" + Path("vga.png") + "'");
    EXPECT_EQ(builtin.exitCode, 0) << builtin.err;
    WriteWholeFile(Path("short.bin"), std::string(4095, '\0'));
    Result shortFont = Run("font2png '" + Path("short.bin") + "' '" + Path("x.png") + "'");
    EXPECT_EQ(shortFont.exitCode, 1);
    EXPECT_NE(shortFont.err.find("holds 4095 bytes; a font needs 4096"), std::string::npos) << shortFont.err;
}

// The file checked is the file drawn, and --builtin never becomes an
// output's name.
TEST_F(MavoImg, Font2PngNamesAndTheBuiltinFont) {
    std::filesystem::create_directories(Path("a"));
    WriteWholeFile(Path("a/b.bin"), std::string(100, '\x18'));  // "a\\b.bin" names this one
    // This decoy is long enough to be a font. If the tool checked one of the two files and drew
    // the other, the run would not end with the 100-byte complaint.
    WriteWholeFile(Path("a\\b.bin"), std::string(4096, '\x18'));
    Result r = Run("font2png 'a\\b.bin' '" + Path("sheet.png") + "'");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("'a\\b.bin' holds 100 bytes; a font needs 4096"), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(Path("sheet.png")));

    WriteWholeFile(Path("f.bin"), std::string(4096, '\0'));
    struct Case {
        std::string args;
        const char* message;
    };
    const Case cases[] = {
        {"font2png '" + Path("f.bin") + "' --builtin", "--builtin takes the place of IN.bin"},
        {"font2png --builtin '" + Path("f.bin") + "' '" + Path("x.png") + "'", "font2png needs IN.bin (or --builtin)"},
        {"font2png --bold '" + Path("f.bin") + "' '" + Path("x.png") + "'", "unknown option '--bold'"},
    };
    for (const Case& c : cases) {
        Result bad = Run(c.args);
        EXPECT_EQ(bad.exitCode, 1) << c.args;
        EXPECT_NE(bad.err.find(c.message), std::string::npos) << c.args << ": " << bad.err;
    }
    EXPECT_FALSE(std::filesystem::exists(Path("--builtin")));
    // Looks in the test's own working directory as well as the folder the tool ran in.
    EXPECT_FALSE(std::filesystem::exists("--builtin"));
    // The font was named in places where an output could be expected, so it must come through
    // unchanged.
    EXPECT_EQ(ReadWholeFile(Path("f.bin")), std::string(4096, '\0'));
}

// A PNG byte by byte: IHDR as given, then an IDAT of data that is not an
// image's, then IEND.
std::uint32_t Crc32(const std::string& bytes) {
    // The CRC that PNG requires: start from all ones, take the lowest bit first, invert at the
    // end. The text 123456789 gives 0xCBF43926. Bytes are read as unsigned char so that 0x89, say,
    // does not flip the upper bits.
    std::uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char c : bytes) {
        crc ^= c;
        // The subtraction makes a mask of all ones when the lowest bit is set and zero when it is
        // not, so the polynomial is applied just when a one is shifted out.
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// PNG stores its numbers high byte first: 32768 becomes 00 00 80 00.
std::string Be32(std::uint32_t v) {
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}

// The length counts the data alone, but the CRC covers the type as well. Empty data is valid and
// gives length 0.
std::string Chunk(const std::string& type, const std::string& data) {
    return Be32(static_cast<std::uint32_t>(data.size())) + type + data + Be32(Crc32(type + data));
}

std::string TinyPng(std::uint32_t width, std::uint32_t height, bool interlaced) {
    // 8 bits a channel, RGB, the usual compression and filters.
    std::string ihdr = Be32(width) + Be32(height) + std::string("\x08\x02\x00\x00", 4) + char(interlaced ? 1 : 0);
    // The checksums are right, so a reader gets past the header and fails on the size or the image
    // data. The explicit length 5 is needed because the literal contains zero bytes, which would
    // end it early.
    return "\x89PNG\r\n\x1a\n" + Chunk("IHDR", ihdr) + Chunk("IDAT", std::string("\x78\x9c\x63\x00\x00", 5)) +
           Chunk("IEND", "");
}

// The tool as a child of this process, for its peak memory; a runaway one
// is stopped after 20 s of processor time.
struct Measured {
    int exitCode = -1;
    long maxRssKiB = 0;
    std::string err;
};

// Arguments reach the tool as they are, without shell quoting. Unlike Tool, this does not change
// directory, so relative paths would count from the test's own.
Measured RunMeasured(const std::vector<std::string>& args, const std::string& dir) {
    std::string errFile = dir + "/stderr.txt";
    Measured m;
    pid_t pid = fork();
    if (pid == 0) {
        // Going over the limit kills the child by a signal, which comes out below as exit code -1.
        rlimit cpu{20, 20};
        setrlimit(RLIMIT_CPU, &cpu);
        int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(err, 2);
        // execv wants pointers to non-const char but does not write through them. They point into
        // args, which outlives the call.
        std::vector<char*> argv{const_cast<char*>(MAVO_IMG_TOOL)};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(MAVO_IMG_TOOL, argv.data());
        // Reached only when execv fails. _exit leaves out the exit handlers and buffered output
        // copied from the parent, which would otherwise run or appear twice.
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    // wait4 returns the resource usage of this one child, where getrusage would mix in the other
    // children. Linux gives ru_maxrss in KiB.
    wait4(pid, &status, 0, &usage);
    m.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    m.maxRssKiB = usage.ru_maxrss;
    m.err = ReadWholeFile(errFile);
    return m;
}

// 256 MiB, far less than a 32767 x 32767 picture at two bytes a pixel, which takes about 2 GiB.
constexpr long MemoryBoundKiB = 256 * 1024;

TEST_F(MavoImg, HugeOrEndlessInputsAreRefusedOrReadOnlyAsFarAsNeeded) {
    // The limit is tried on both sides: 32768 is refused in either direction by its size, whereas
    // 32767 passes that check and has to fail on the image data. The interlaced case matters for
    // memory, since interlaced rows cannot simply be passed on as they arrive.
    struct Case {
        const char* name;
        std::uint32_t width, height;
        bool interlaced;
        const char* message;
    };
    const Case cases[] = {
        {"huge", 100000, 100000, false, "is larger than an .img picture can be: at most 32767 x 32767 pixels"},
        {"one-too-wide", 32768, 1, false, "is larger than an .img picture can be"},
        {"one-too-high", 1, 32768, true, "is larger than an .img picture can be"},
        {"largest", 32767, 32767, false, "is damaged or not a PNG libpng can read"},
        {"largest-interlaced", 32767, 32767, true, "is damaged or not a PNG libpng can read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string png = Path(std::string(c.name) + ".png");
        WriteWholeFile(png, TinyPng(c.width, c.height, c.interlaced));
        Measured m = RunMeasured({"png2img", png, Path("out.img")}, dir);
        EXPECT_EQ(m.exitCode, 1);
        EXPECT_NE(m.err.find(c.message), std::string::npos) << m.err;
        EXPECT_LT(m.maxRssKiB, MemoryBoundKiB);
        EXPECT_FALSE(std::filesystem::exists(Path("out.img")));
    }
    // Endless inputs: only the bytes the picture or font needs are read.
    Measured img = RunMeasured({"img2png", "/dev/zero", "300", "200", Path("zero.png")}, dir);
    // 300 x 200 pixels need 120000 bytes; a tool that read to the end of the input would not
    // finish.
    EXPECT_EQ(img.exitCode, 0) << img.err;
    EXPECT_LT(img.maxRssKiB, MemoryBoundKiB);
    Measured font = RunMeasured({"font2png", "/dev/zero", Path("zero-font.png")}, dir);
    EXPECT_EQ(font.exitCode, 0) << font.err;
    EXPECT_LT(font.maxRssKiB, MemoryBoundKiB);
    EXPECT_GT(ReadWholeFile(Path("zero.png")).size(), 0u);
    // A pipe that ends early is refused after the bytes it had.
    Result pipe = Tool("img2png /dev/stdin 3 2 '" + Path("pipe.png") + "' < /dev/null", dir);
    EXPECT_EQ(pipe.exitCode, 1);
    EXPECT_NE(pipe.err.find("ends after 0 bytes; a 3 x 2 picture needs 12"), std::string::npos) << pipe.err;
    EXPECT_FALSE(std::filesystem::exists(Path("pipe.png")));
}

// Outputs are complete or not there: a full disk leaves the earlier file.
TEST_F(MavoImg, OutputsTakeTheirNameOnlyWhenComplete) {
    // 20000 bytes fill 100 x 100 pixels. The varied values are there to keep the PNG large: an
    // output that fitted under the limit below would be written whole, and its case would fail.
    std::string noise;
    for (int i = 0; i < 20000; ++i) noise += static_cast<char>(i * 7919 % 251);
    WriteWholeFile(Path("noise.img"), noise);
    ASSERT_EQ(Run("img2png '" + Path("noise.img") + "' 100 100 '" + Path("noise.png") + "'").exitCode, 0);
    struct Case {
        std::string args;
        std::string out;
    };
    const Case cases[] = {
        {"png2img '" + Path("noise.png") + "' '" + Path("a.img") + "'", Path("a.img")},
        {"img2png '" + Path("noise.img") + "' 100 100 '" + Path("a.png") + "'", Path("a.png")},
        {"font2png --builtin '" + Path("a.png") + "'", Path("a.png")},
    };
    // Files may grow to 512 bytes only, as on a disk that fills up.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        // Known contents under the output's name make a partial overwrite visible.
        WriteWholeFile(c.out, "earlier");
        // Ignoring XFSZ is inherited by the tool, so a write over the limit returns the error File
        // too large. Without the trap the signal would kill the tool before it could report or
        // tidy up.
        Result r = Tool(c.args, dir, "trap '' XFSZ; ulimit -f 1; ");
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_NE(r.err.find("cannot write '" + c.out + "': File too large"), std::string::npos) << r.err;
        EXPECT_EQ(ReadWholeFile(c.out), "earlier");
    }
    // No temporary file may stay behind either. rfind from position 0 matches at the start of the
    // name alone.
    for (const auto& e : std::filesystem::directory_iterator(dir))
        EXPECT_EQ(e.path().filename().string().rfind("~mv", 0), std::string::npos) << e.path();
}

}  // namespace
