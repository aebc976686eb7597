// Hostile product files given to mavo-media as a publisher's shell gives
// them, to the build and to the preview: each ends at once with exit code
// 1, a message that names the line or the key and quotes what it quotes as
// text, and nothing written.
#include "tests/support/our_program.h"
#include "tests/support/tool_run.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

void Write(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

std::string Le16(std::uint32_t v) { return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8 & 0xFF)}; }
std::string Le32(std::uint32_t v) { return Le16(v & 0xFFFF) + Le16(v >> 16); }
std::string Be32(std::uint32_t v) {
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16 & 0xFF), static_cast<char>(v >> 8 & 0xFF), static_cast<char>(v & 0xFF)};
}

// An image as an .ico file holds it: a PNG (its signature and IHDR, all
// that the check reads) or a 32-bit bitmap with its mask.
std::string Png(std::uint32_t w, std::uint32_t h) {
    return std::string("\x89PNG\r\n\x1a\n", 8) + Be32(13) + "IHDR" + Be32(w) + Be32(h) + std::string("\x08\x06\0\0\0", 5) +
           Be32(0) + Be32(0) + "IEND" + Be32(0xAE426082);
}
std::string Bitmap(std::uint32_t w, std::uint32_t h, std::uint32_t bits = 32) {
    return Le32(40) + Le32(w) + Le32(2 * h) + Le16(1) + Le16(bits) + std::string(24, '\0') +
           std::string(w * h * 4 + ((w + 31) / 32 * 4) * h, '\x7F');
}

struct Image {
    std::uint32_t w, h;  // as the icon's list has them (256 written as 0)
    std::string data;
    std::int64_t offset = -1;  // where the list says it is; -1: where it is
};

std::string Icon(const std::vector<Image>& images) {
    std::string list = Le16(0) + Le16(1) + Le16(static_cast<std::uint32_t>(images.size())), data;
    std::size_t at = 6 + 16 * images.size();
    for (const Image& i : images) {
        list += std::string{static_cast<char>(i.w & 0xFF), static_cast<char>(i.h & 0xFF), 0, 0} + Le16(1) + Le16(32) +
                Le32(static_cast<std::uint32_t>(i.data.size())) +
                Le32(static_cast<std::uint32_t>(i.offset >= 0 ? static_cast<std::size_t>(i.offset) : at + data.size()));
        data += i.data;
    }
    return list + data;
}

// Whether the output is text a terminal shows as it is: no control byte
// but the line ends, and none of the characters that do not show as a
// letter (their UTF-8 bytes begin 0xC2 0x80..0x9F, 0xE2 0x80 / 0x81, or
// are the BOM).
std::string RawControl(const std::string& out) {
    for (std::size_t i = 0; i < out.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(out[i]);
        if ((c < 0x20 && c != '\n') || c == 0x7F) return "byte " + std::to_string(c) + " at " + std::to_string(i);
        if (out.compare(i, 3, "\xE2\x80\xAE") == 0 || out.compare(i, 3, "\xE2\x80\x8B") == 0 ||
            out.compare(i, 3, "\xE2\x80\xA8") == 0 || out.compare(i, 3, "\xEF\xBB\xBF") == 0 ||
            out.compare(i, 3, "\xE2\x81\xA6") == 0 || (c == 0xC2 && i + 1 < out.size() && (out[i + 1] & 0xE0) == 0x80))
            return "a hidden character at " + std::to_string(i);
    }
    return "";
}

class HostileProduct : public ::testing::Test {
protected:
    std::string dir;
    void SetUp() override {
        dir = (fs::temp_directory_path() / ("product-hostile-" + std::to_string(::getpid()))).string();
        fs::remove_all(dir);
        fs::create_directories(dir + "/payload");
        Write(dir + "/payload/mavo.exe", "m");
        Write(dir + "/Setup.exe", OurTinyProgram());
    }
    void TearDown() override { fs::remove_all(dir); }

    // The file refused by the build and by the preview alike.
    void ExpectRefused(const std::string& what, const std::string& toml, const std::vector<std::string>& messages) {
        SCOPED_TRACE(what);
        Write(dir + "/product.toml", toml);
        for (const std::string& run :
             {std::string("--payload '") + dir + "/payload' --out '" + dir + "/media'", std::string("preview --out '") + dir + "/preview'"}) {
            ToolRun r = RunCommand("cd '" + dir + "' && timeout 60 '" MAVO_MEDIA_EXE "' " + run +
                                   " --product product.toml --setup Setup.exe 2>&1");
            EXPECT_EQ(r.code, 1) << run << "\n" << r.output;
            for (const std::string& message : messages)
                EXPECT_NE(r.output.find(message), std::string::npos) << run << "\nexpected: " << message << "\n" << r.output;
            EXPECT_EQ(RawControl(r.output), "") << run << "\n" << r.output;
            EXPECT_FALSE(fs::exists(dir + "/media")) << run;
            EXPECT_FALSE(fs::exists(dir + "/preview")) << run;
        }
    }
};

// Nesting toml++ would read by recursion until the stack ends: refused,
// with its line, before the parser sees it.
TEST_F(HostileProduct, DeepNestingIsRefusedWithItsLine) {
    const std::string deep = "product.toml:2: refused: nested deeper than 16 levels";
    std::string dotted = "[product]\n", arrays = "[pages]\nlicence = ", tables = "[product]\nname = ", header = "# a file\n[";
    for (int i = 0; i < 200000; ++i) dotted += "a.", arrays += "[", tables += "{a=", header += "a.";
    dotted += "a = 1\n";
    arrays += std::string(200000, ']') + "\n";
    tables += "1" + std::string(200000, '}') + "\n";
    header += "a]\n";
    struct Case {
        const char* what;
        std::string toml;
        std::string message;
    } cases[] = {
        {"a key of 200000 dotted parts", dotted, deep},
        {"200000 arrays in one another", arrays, deep},
        {"200000 inline tables in one another", tables, deep},
        {"a table header of 200000 parts", header, deep},
        {"17 levels", "[pages]\nlicence = " + std::string(16, '[') + std::string(16, ']') + "\n", deep},
    };
    for (const Case& c : cases) ExpectRefused(c.what, c.toml, {c.message});
}

// A name holding a character that does not show as a letter (U+202E turns
// "exe.txt" around) is refused in every name the file gives, naming the
// key and the code point.
TEST_F(HostileProduct, NamesWithHiddenCharactersAreRefused) {
    struct Case {
        const char* key;
        const char* table;
        const char* value;
        const char* code;
    } cases[] = {
        {"product.name", "[product]\nid = \"P\"\nname", "Sổ\u202Etxt.exe", "U+202E"},
        {"product.name", "[product]\nid = \"P\"\nname", "A\u0085B", "U+0085"},
        {"product.publisher", "[product]\npublisher", "Nhà\u200Bxuất bản", "U+200B"},
        {"shortcut.name", "[shortcut]\nname", "Học\u2028Toán", "U+2028"},
        {"shortcut.name", "[shortcut]\nname", "a\u200Fb", "U+200F"},
        {"shortcut.program", "[shortcut]\nprogram", "bin\\\\m\u202Dx.exe", "U+202D"},
        {"shortcut.program", "[shortcut]\nprogram", "m\u2066.exe", "U+2066"},
        {"shortcut.icon", "[shortcut]\nicon", "m\uFEFF.ico", "U+FEFF"},
        {"shortcut.icon", "[shortcut]\nicon", "m\u2060.ico", "U+2060"},
        {"defaults.folder", "[defaults]\nfolder", "C:\\\\Ho\u200Dc", "U+200D"},
        {"defaults.folder", "[defaults]\nfolder", "C:\\\\x\u009B31m", "U+009B"},
    };
    for (const Case& c : cases)
        ExpectRefused(c.key, std::string(c.table) + " = \"" + c.value + "\"\n",
                      {"product.toml:", std::string(c.key) + ": ", std::string("holds ") + c.code + ", a character that does not show"});
}

// What a message quotes of the file is text: an ESC, a NUL, CR and LF in
// a key or a value are shown as \xNN, Vietnamese letters as they are.
TEST_F(HostileProduct, MessagesQuoteTheFileAsText) {
    struct Case {
        const char* what;
        std::string toml;
        const char* message;
    } cases[] = {
        {"an ESC in an unknown key", "[product]\n\"x\\u001b[2J\" = 1\n", "\"product.x\\x1B[2J\": unknown key"},
        {"a NUL in an unknown key", std::string("[product]\n\"a\\u0000b\" = 1\n"), "\"product.a\\x00b\": unknown key"},
        {"CR and LF in a version", "[product]\nversion = \"1\\r\\nmavo-media: ok\"\n", "\"1\\x0D\\x0Amavo-media: ok\" is not one to four numbers"},
        {"an ESC in a folder", "[defaults]\nfolder = \"C:\\\\\\u001b]0;x\\u0007\"\n", "defaults.folder: \"C:\\\\x1B]0;x\\x07\""},
        {"an ESC in a shortcut", "[shortcut]\nname = \"\\u001b[31mred\"\n", "shortcut.name: \"\\x1B[31mred\""},
        {"an ESC in a slide", "[pages]\nslides = [\"\\u001bx.gif\"]\n", "pages.slides picture 1 \"\\x1Bx.gif\""},
        {"Vietnamese in a name that is no key", "[product]\nname = \"Học Toán\"\n", "product.name: \"Học Toán\" cannot be the product's key"},
    };
    for (const Case& c : cases) ExpectRefused(c.what, c.toml, {c.message});
}

// A product's key names the record's folder and the registry key: a name
// that cannot be one, without product.id, leaves a product that can never
// be removed, so it is refused.
TEST_F(HostileProduct, ANameThatCannotBeAFolderNeedsAnId) {
    for (const char* name : {"A/B", "A\\\\B", "..", ".", "CON", "nul.txt", "COM1", "LPT9", "MAVO.", "MAVO ", "MAVO:x", "*", "|",
                             "a?b", "<x>", "\\\"q\\\""})
        ExpectRefused(name, std::string("[product]\nname = \"") + name + "\"\n", {"product.toml:2: product.name: ", "cannot be the product's key"});
}

// Icons Windows would not show, made here: each refused, naming the key
// and the image.
TEST_F(HostileProduct, BrokenIconsAreRefusedNamingTheImage) {
    const std::string good = Bitmap(16, 16);
    std::vector<Image> many(65, Image{16, 16, good});
    struct Case {
        const char* what;
        std::string ico;
        const char* message;
    } cases[] = {
        {"a PNG of 0 x 0", Icon({{16, 16, good}, {16, 16, Png(0, 0)}}), "image 2 is a PNG of 0 x 0 pixels; the icon's list says 16 x 16"},
        {"a PNG of 65536", Icon({{0, 0, Png(65536, 65536)}}), "image 1 is a PNG of 65536 x 65536 pixels; the icon's list says 256 x 256"},
        {"a PNG listed as 0 x 0, which is 256", Icon({{0, 0, Png(48, 48)}}), "image 1 is a PNG of 48 x 48 pixels; the icon's list says 256 x 256"},
        {"a PNG without IHDR", Icon({{16, 16, std::string("\x89PNG\r\n\x1a\n", 8) + std::string(30, 'x')}}), "image 1 is a PNG without its header"},
        {"a bitmap of another size", Icon({{32, 32, good}}), "image 1 is a bitmap of 16 x 16 pixels; the icon's list says 32 x 32"},
        {"a bitmap of 3 bits", Icon({{16, 16, Bitmap(16, 16, 3)}}), "image 1 is a bitmap of 3 bits a pixel"},
        {"neither", Icon({{16, 16, std::string(100, 'z')}}), "image 1 is neither a PNG nor a bitmap"},
        {"into its own header", Icon({{16, 16, good, 0}}), "image 1 lies in the file's header or list of images"},
        {"into its list", Icon({{16, 16, good, 10}}), "image 1 lies in the file's header or list of images"},
        {"past the end", Icon({{16, 16, good, 1 << 20}}), "image 1 lies outside it"},
        {"65 images", Icon(many), "holds 65 images, more than the 64 Windows takes"},
        {"no image", Le16(0) + Le16(1) + Le16(0), "holds no image"},
        {"cut in its list", Icon({{16, 16, good}}).substr(0, 12), "is cut short"},
    };
    for (const Case& c : cases) {
        Write(dir + "/setup.ico", c.ico);
        ExpectRefused(c.what, "[setup]\nicon = \"setup.ico\"\n", {std::string("product.toml:2: setup.icon: setup.ico ") + c.message});
    }
    // The sound ones are taken: a bitmap, and a PNG of 256 listed as 0.
    Write(dir + "/setup.ico", Icon({{16, 16, good}, {0, 0, Png(256, 256)}}));
    Write(dir + "/product.toml", "[setup]\nicon = \"setup.ico\"\n");
    ToolRun r = RunCommand("cd '" + dir + "' && '" MAVO_MEDIA_EXE "' --payload payload --out media --product product.toml --setup Setup.exe 2>&1");
    EXPECT_EQ(r.code, 0) << r.output;
}

}  // namespace
