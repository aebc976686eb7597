// The PE reader and the resource editor against outside readers: Debian's
// pefile (tests/pe/pe_dump.py) and icoutils' wrestool, on the built
// Setup.exe and on copies edited with a product, an icon and a seal.
#include "installer/product.h"
#include "platform/pe_resources.h"
#include "support/our_program.h"
#include "support/tool_run.h"
#include "tools/mavo-media/setup_resources.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <functional>
#include <sstream>

namespace {

// A file that cannot be opened gives an empty string and no error; SetUp relies on that to notice
// that Setup.exe has not been built.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The stream closes as the function returns, so the bytes are on disk before an outside tool is
// started on the path.
void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::string Hex(const std::string& b) {
    static const char* digits = "0123456789abcdef";
    std::string h;
    // The loop variable is unsigned so that bytes from 0x80 up give an index within the table:
    // 0xE1 becomes "e1".
    for (unsigned char c : b) h += {digits[c >> 4], digits[c & 15]};
    return h;
}

// Where two byte strings first differ, for a message short enough to read.
std::string FirstDifference(const std::string& a, const std::string& b) {
    // When one string is the start of the other, the difference is at the shorter one's end: "ab"
    // against "abc" gives sizes 2 and 3, first difference at 2.
    std::size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
    if (i == a.size() && i == b.size()) return "same";
    return "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size()) + ", first difference at " + std::to_string(i);
}
// Compares the short message instead of the bytes, so a failure prints two sizes and an offset and
// not a whole program.
#define EXPECT_SAME_BYTES(a, b) EXPECT_EQ(FirstDifference(a, b), "same")

// wrestool writes an icon with zero bytes after it, 14 for each image and
// 6 more, on the windres-built program as well.
std::string WithoutWrestoolTail(std::string ico) {
    // Byte 4 is the low byte of the image count in the .ico header. Data too short for a header
    // counts as no images.
    std::size_t images = ico.size() >= 6 ? static_cast<unsigned char>(ico[4]) : 0;
    std::size_t tail = 6 + 14 * images;
    // For two images the tail is 6 + 28 = 34 bytes. It is cut only when all of it is zero, so an
    // icon without such a tail comes back unchanged.
    if (ico.size() > tail && ico.find_first_not_of('\0', ico.size() - tail) == std::string::npos) ico.resize(ico.size() - tail);
    return ico;
}

// A key without text is a number: id 10 prints as "#10", the form the expected dump lines use.
std::string KeyText(const PeKey& k) { return k.text.empty() ? "#" + std::to_string(k.id) : k.text; }

// Our reading in pe_dump.py's form.
std::string OurDump(const std::string& exe) {
    PeImage image;
    std::string why;
    if (!ReadPeImage(exe, image, why)) return "unreadable: " + why;
    std::ostringstream o;
    o << std::hex;
    for (const PeSection& s : image.sections)
        o << "section " << s.name << ' ' << s.virtualAddress << ' ' << s.virtualSize << ' ' << s.rawOffset << ' ' << s.rawSize
          << '\n';
    // std::hex stays set on the stream, so it has to be undone here: section fields are
    // hexadecimal, but languages and data sizes are decimal.
    o << std::dec;
    // pefile lists the tree as the file has it; ours is in that order too.
    for (const PeResource& r : image.resources)
        o << "resource " << KeyText(r.type) << ' ' << KeyText(r.name) << ' ' << r.language << ' ' << r.data.size() << ' '
          << Hex(r.data) << '\n';
    if (const PeResource* v = FindPeResource(image, PeKey{PeTypeVersion, ""}, PeKey{1, ""})) {
        PeVersionInfo info;
        EXPECT_TRUE(ReadPeVersion(v->data, info, why)) << why;
        auto dotted = [](const std::uint16_t n[4]) {
            return std::to_string(n[0]) + "." + std::to_string(n[1]) + "." + std::to_string(n[2]) + "." + std::to_string(n[3]);
        };
        o << "fixed " << dotted(info.fileVersion) << ' ' << dotted(info.productVersion) << '\n';
        for (const auto& [k, value] : info.strings) o << "version " << k << ' ' << value << '\n';
    }
    // Prints the stored checksum beside the computed one. The field lies 64 bytes into the
    // optional header, and its place is passed on because the PE checksum does not count the field
    // itself.
    o << std::hex << "checksum " << image.checksum << ' ' << PeChecksum(exe, image.optionalOffset + 64) << '\n';
    return o.str();
}

std::string PefileDump(const std::string& path) {
    // Error output is merged in so that a Python traceback shows up in the failure message.
    ToolRun r = RunCommand("/usr/bin/python3 " MAVO_PE_DUMP " '" + path + "' 2>&1");
    EXPECT_EQ(r.code, 0) << r.output;
    return r.output;
}

bool HaveOutsideReaders() {
    return RunCommand("/usr/bin/python3 -c 'import pefile' 2>/dev/null").code == 0 &&
           RunCommand("wrestool --version >/dev/null 2>&1").code == 0;
}

// Holds the built Setup.exe in memory and gives each test a scratch folder. Tests edit copies of
// the bytes, so the built program itself is never written to.
struct PeFiles : ::testing::Test {
    std::string dir, setup;
    void SetUp() override {
        setup = ReadFile(MAVO_WIN32_SETUP);
        if (setup.empty()) GTEST_SKIP() << MAVO_WIN32_SETUP << " is not built (the win32 preset)";
        if (!HaveOutsideReaders()) GTEST_SKIP() << "pefile or wrestool is not installed (tools/install-deps.sh)";
        // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
        // pointer to a literal.
        char tmpl[] = "/tmp/mavo-pe-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir = tmpl;
        // OtherProduct copies the global Product and one test compares it with the built program,
        // so it has to hold the built-in values.
        ResetProduct();
    }
    void TearDown() override {
        // TearDown also runs after a skip or a failed mkdtemp, when there is no folder to remove.
        if (!dir.empty()) RunCommand("rm -rf '" + dir + "'");
    }
    std::string Save(const std::string& name, const std::string& bytes) {
        WriteFile(dir + "/" + name, bytes);
        return dir + "/" + name;
    }
};

// A product that differs from the built-in one in every field Windows shows.
ProductInfo OtherProduct() {
    ProductInfo p = Product;
    // The c is written as \x63 because a plain c is a hex digit and would be taken into the escape
    // before it.
    p.name = "H\xE1\xBB\x8D\x63 To\xC3\xA1n";  // Học Toán
    p.version = "2.5.17.9";
    p.publisher = "Nh\xC3\xA0 xu\xE1\xBA\xA5t b\xE1\xBA\xA3n";  // Nhà xuất bản
    p.copyright = "Copyright (C) 2026 Example";
    p.title = "Hoc Toan 2";
    p.licence = {"line one", "", "line three"};
    p.slides = {"a.gif", "b.gif"};
    return p;
}

// An .ico of two images, as ImageMagick writes it.
std::string MakeIcon(const std::string& dir) {
    std::string path = dir + "/two.ico";
    ToolRun r = RunCommand("convert -size 48x48 xc:red -size 16x16 xc:blue '" + path + "' 2>&1");
    EXPECT_EQ(r.code, 0) << r.output;
    return ReadFile(path);
}

TEST_F(PeFiles, ReaderAgreesWithPefileOnTheBuiltAndEditedPrograms) {
    ProductInfo other = OtherProduct();
    // Three programs are compared: the built one, one with product, icon and seal replaced, and
    // one sent through the editor with no edits, which shows whether rewriting alone upsets
    // anything.
    SetupEdits edits;
    edits.product = &other;
    edits.icon = MakeIcon(dir);
    edits.seal = "MAVO seal 1\r\nsetup.crc 00\r\n";
    std::string edited, why;
    ASSERT_TRUE(EditSetupBytes(setup, edits, edited, why)) << why;
    SetupEdits none;
    std::string plain;
    ASSERT_TRUE(EditSetupBytes(setup, none, plain, why)) << why;
    for (const auto& [name, bytes] : {std::pair<std::string, std::string>{"Setup.exe", setup}, {"edited.exe", edited},
                                      {"plain.exe", plain}}) {
        SCOPED_TRACE(name);
        std::string path = Save(name, bytes);
        std::string ours = OurDump(bytes);
        EXPECT_EQ(ours, PefileDump(path));
        // The header's checksum is the file's.
        PeImage image;
        ASSERT_TRUE(ReadPeImage(bytes, image, why)) << why;
        EXPECT_EQ(image.checksum, PeChecksum(bytes, image.optionalOffset + 64));
    }
    // The two readers would also agree on a program the edit had not changed, so the new values
    // are looked for by name.
    std::string dump = PefileDump(dir + "/edited.exe");
    for (const char* line : {"fixed 2.5.17.9 2.5.17.9", "version ProductName H\xE1\xBB\x8D\x63 To\xC3\xA1n",
                             "version FileDescription H\xE1\xBB\x8D\x63 To\xC3\xA1n Setup",
                             "version CompanyName Nh\xC3\xA0 xu\xE1\xBA\xA5t b\xE1\xBA\xA3n",
                             "version LegalCopyright Copyright (C) 2026 Example", "version ProductVersion 2.5.17.9",
                             "version FileVersion 2.5.17.9"})
        EXPECT_NE(dump.find(std::string(line) + "\n"), std::string::npos) << line;
    EXPECT_NE(dump.find("resource #10 MAVOPRODUCT 0 " + std::to_string(FormatProductBlock(other).size()) + " " +
                        Hex(FormatProductBlock(other))),
              std::string::npos);
    // Only the seal's presence is checked here; its bytes are compared in the wrestool test.
    EXPECT_NE(dump.find("resource #10 MAVOSEAL 0 "), std::string::npos);
}

TEST_F(PeFiles, WrestoolGivesBackTheIconAndTheBlocks) {
    ProductInfo other = OtherProduct();
    SetupEdits edits;
    edits.product = &other;
    edits.icon = MakeIcon(dir);
    edits.seal = "MAVO seal 1\r\nsetup.crc ab\r\n";
    std::string edited, why;
    ASSERT_TRUE(EditSetupBytes(setup, edits, edited, why)) << why;
    std::string path = Save("edited.exe", edited);
    // Type 14 is the icon group, from which wrestool puts a whole .ico together again. The blocks
    // below are read with --raw, as stored.
    ToolRun icon = RunCommand("wrestool -x -t14 '" + path + "' 2>/dev/null");
    EXPECT_EQ(icon.code, 0);
    EXPECT_SAME_BYTES(WithoutWrestoolTail(icon.output), edits.icon);
    ToolRun block = RunCommand("wrestool -x -t10 -n MAVOPRODUCT --raw '" + path + "' 2>/dev/null");
    EXPECT_SAME_BYTES(block.output, FormatProductBlock(other));
    ToolRun seal = RunCommand("wrestool -x -t10 -n MAVOSEAL --raw '" + path + "' 2>/dev/null");
    EXPECT_SAME_BYTES(seal.output, edits.seal);
    // The built program's own icon is the one it was built with.
    ToolRun built = RunCommand("wrestool -x -t14 '" MAVO_WIN32_SETUP "' 2>/dev/null");
    EXPECT_SAME_BYTES(WithoutWrestoolTail(built.output), ReadFile(MAVO_SOURCE_DIR "/assets/app.ico"));
}

TEST_F(PeFiles, EditsAreReproducible) {
    ProductInfo a = OtherProduct(), b = OtherProduct();
    b.name = "Other";
    // 14 lines of 80 letters make this product's block much larger than the first one's, so going
    // back to the first product also tests shrinking: leftover bytes or old offsets would show.
    b.licence = std::vector<std::string>(14, std::string(80, 'x'));
    std::string icon = MakeIcon(dir), why;
    auto edit = [&](const std::string& in, const ProductInfo* p, const std::string& seal) {
        SetupEdits e;
        e.product = p;
        e.icon = icon;
        e.seal = seal;
        std::string out;
        EXPECT_TRUE(EditSetupBytes(in, e, out, why)) << why;
        return out;
    };
    std::string once = edit(setup, &a, "seal");
    // Each chain below ends in the same edit and must give these bytes, whether the input was
    // untouched, already edited, or held another product with or without a seal.
    EXPECT_SAME_BYTES(edit(setup, &a, "seal"), once);
    // Whatever came before, the same edit gives the same bytes.
    EXPECT_SAME_BYTES(edit(once, &a, "seal"), once);
    EXPECT_SAME_BYTES(edit(edit(setup, &b, ""), &a, "seal"), once);
    EXPECT_SAME_BYTES(edit(edit(setup, &b, "other seal"), &a, "seal"), once);
    // And the file edit gives what the byte edit gives.
    std::string path = Save("Setup.exe", setup);
    SetupEdits e;
    e.product = &a;
    e.icon = icon;
    e.seal = "seal";
    ASSERT_TRUE(EditSetupResources(path, e, why)) << why;
    EXPECT_SAME_BYTES(ReadFile(path), once);
    // Only the program and the icon made above may be in the folder, so a working file left behind
    // by the edit fails here.
    EXPECT_EQ(FolderNames(dir), (std::vector<std::string>{"Setup.exe", "two.ico"}));
}

TEST_F(PeFiles, BuiltInProductGivesTheVersionResourceWindresWrote) {
    PeImage image;
    std::string why, built;
    ASSERT_TRUE(ReadPeImage(setup, image, why)) << why;
    const PeResource* v = FindPeResource(image, PeKey{PeTypeVersion, ""}, PeKey{1, ""});
    ASSERT_NE(v, nullptr);
    // Product still has its built-in values, so the version block built from it must match the one
    // in the program byte for byte. Changing a built-in value on one side only fails here.
    ASSERT_TRUE(BuildVersionResource(Product, built, why)) << why;
    EXPECT_EQ(Hex(built), Hex(v->data));
}

TEST_F(PeFiles, RefusalsLeaveTheFileAsItWas) {
    ProductInfo bad = OtherProduct();
    bad.version = "1.2.3.4.5";
    std::string signedExe = setup;
    PeImage image;
    std::string why;
    ASSERT_TRUE(ReadPeImage(setup, image, why)) << why;
    // The data directories start 96 bytes into the 32-bit optional header, 8 bytes each: address,
    // then size. The extra 4 reaches the size, so a nonzero size alone must be enough for a
    // refusal.
    signedExe[image.optionalOffset + 96 + 8 * PeDirSecurity + 4] = 8;  // a certificate table's size
    struct Case {
        const char* what;
        std::string exe;
        SetupEdits edits;
        // A part of the expected reason, so that a case refused for some other cause does not
        // pass.
        const char* why;
    } cases[] = {
        {"not a program", "MZ not really", {}, "not a Windows program"},
        {"cut short", setup.substr(0, 4096), {}, "runs past the end of the file"},
        {"signed", signedExe, {}, "signed"},
        {"bad version", setup, {&bad, "", ""}, "is not one to four numbers"},
        {"bad icon", setup, {nullptr, "not an icon", ""}, "not an .ico file"},
        {"icon cut", setup, {nullptr, MakeIcon(dir).substr(0, 100), ""}, "lies outside it"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string path = Save("Setup.exe", c.exe), reason;
        EXPECT_FALSE(EditSetupResources(path, c.edits, reason));
        EXPECT_NE(reason.find(c.why), std::string::npos) << reason;
        // The file must still hold the case's own bytes, which for the damaged inputs are not
        // those of the built program.
        EXPECT_SAME_BYTES(ReadFile(path), c.exe);
    }
}

// Damaged programs read as damaged, never out of bounds (the asan preset
// runs this too).
TEST_F(PeFiles, DamagedProgramsReadWithinTheirBytes) {
    PeImage image;
    std::string why;
    // The results are ignored, since a cut file may be read or refused; what counts is staying
    // within the bytes. The odd step makes the cuts fall at varying alignments: 0, 4099, 8198.
    for (std::size_t cut = 0; cut < setup.size(); cut += 4099) ReadPeImage(setup.substr(0, cut), image, why);
    // The loop above reuses `image`, so the whole file has to be read again before the tree's
    // place is taken from it.
    ASSERT_TRUE(ReadPeImage(setup, image, why));
    const std::uint32_t tree = image.sections[image.resourceSection].rawOffset;
    // A fixed start makes the same damage on each run, so a failing round can be repeated.
    std::uint32_t seed = 7;
    for (int round = 0; round < 400; ++round) {
        std::string bytes = setup;
        for (int k = 0; k < 4; ++k) {
            seed = seed * 1103515245u + 12345u;
            // Header bytes and the resource tree, where a reader goes astray.
            std::size_t at = (round & 1) ? seed % 1024 : tree + seed % 512;
            // Flips one bit, chosen by bits 16 to 18 of the seed, while the place comes from its
            // low bits. The first step from 7 gives 3429651764: offset 308 in the tree, bit 4.
            bytes[at] = static_cast<char>(bytes[at] ^ (1 << (seed >> 16 & 7)));
        }
        // A refusal is a good outcome too; only images accepted despite the damage have their
        // resource sizes checked.
        if (!ReadPeImage(bytes, image, why)) continue;
        for (const PeResource& r : image.resources) ASSERT_LE(r.data.size(), bytes.size());
    }
}

}  // namespace

namespace {

// A program whose resource section (at RVA 0x2000) holds the tree given,
// as a hostile file would lay it out.
std::string WithTree(const std::string& tree) {
    std::string b = TinyProgram();
    const std::size_t raw = (tree.size() + 0x1FF) & ~static_cast<std::size_t>(0x1FF);
    b.resize(0x400 + raw, '\0');
    b.replace(0x400, tree.size(), tree);
    const std::size_t o = 0x58, s = o + 224 + 40;
    tiny::Put16(b, 0x46, 2);
    tiny::Put32(b, o + 56, static_cast<std::uint32_t>(0x2000 + ((raw + 0xFFF) & ~static_cast<std::size_t>(0xFFF))));
    tiny::Put32(b, o + 96 + 8 * PeDirResource, 0x2000);
    tiny::Put32(b, o + 100 + 8 * PeDirResource, static_cast<std::uint32_t>(tree.size()));
    b.replace(s, 5, ".rsrc");
    tiny::Put32(b, s + 8, static_cast<std::uint32_t>(raw));
    tiny::Put32(b, s + 12, 0x2000);
    tiny::Put32(b, s + 16, static_cast<std::uint32_t>(raw));
    tiny::Put32(b, s + 20, 0x400);
    tiny::Put32(b, s + 36, 0x40000040);
    return b;
}

// A directory at `at` of `count` entries, each entry (id, target).
void PutDirectory(std::string& t, std::size_t at, std::uint32_t count, const std::function<std::pair<std::uint32_t, std::uint32_t>(std::uint32_t)>& entry) {
    if (t.size() < at + 16 + 8 * count) t.resize(at + 16 + 8 * count, '\0');
    tiny::Put16(t, at + 14, static_cast<std::uint16_t>(count));
    for (std::uint32_t i = 0; i < count; ++i) {
        auto [id, target] = entry(i);
        tiny::Put32(t, at + 16 + 8 * i, id);
        tiny::Put32(t, at + 20 + 8 * i, target);
    }
}

constexpr std::uint32_t Sub = 0x80000000u;

// One RCDATA resource, the tree as windres lays it out; a sound tree
// against which the hostile ones differ.
std::string OneResourceTree() {
    std::string t;
    PutDirectory(t, 0, 1, [](std::uint32_t) { return std::pair{PeTypeRcData, Sub | 0x18}; });
    PutDirectory(t, 0x18, 1, [](std::uint32_t) { return std::pair{1u, Sub | 0x30}; });
    PutDirectory(t, 0x30, 1, [](std::uint32_t) { return std::pair{0u, 0x48u}; });
    t.resize(0x60, '\0');
    tiny::Put32(t, 0x48, 0x2058);
    tiny::Put32(t, 0x4C, 4);
    t.replace(0x58, 4, "data");
    return t;
}

}  // namespace

// Trees no program of ours has are damaged files, each with its reason,
// each found before it costs more than its bytes: 65535 types that all
// point at one directory of 65535 names is refused by its count, not
// walked 65535 x 65535 times (CTest's time-out guards the time).
TEST(PeReader, HostileResourceTreesAreDamagedFiles) {
    PeImage image;
    std::string why;
    ASSERT_TRUE(ReadPeImage(WithTree(OneResourceTree()), image, why)) << why;
    ASSERT_EQ(image.resources.size(), 1u);
    EXPECT_EQ(image.resources[0].data, "data");

    auto wide = [](std::uint32_t types, std::uint32_t names) {
        std::string t;
        const std::uint32_t namesAt = 16 + 8 * types, languagesAt = namesAt + 16 + 8 * names;
        PutDirectory(t, 0, types, [&](std::uint32_t i) { return std::pair{i + 1, Sub | namesAt}; });
        PutDirectory(t, namesAt, names, [&](std::uint32_t i) { return std::pair{i + 1, Sub | languagesAt}; });
        PutDirectory(t, languagesAt, 0, [](std::uint32_t) { return std::pair{0u, 0u}; });
        return t;
    };
    auto distinct = [](std::uint32_t types) {
        // Each type its own empty directory of names: 4097 entries in all.
        std::string t;
        PutDirectory(t, 0, types, [&](std::uint32_t i) { return std::pair{i + 1, Sub | (16 + 8 * types + 16 * i)}; });
        t.resize(16 + 8 * types + 16 * types, '\0');
        return t;
    };
    std::string selfRoot = OneResourceTree();
    tiny::Put32(selfRoot, 0x14, Sub | 0);  // the type's names are the root
    std::string selfNames = OneResourceTree();
    tiny::Put32(selfNames, 0x2C, Sub | 0x18);  // the name's languages are its own directory
    std::string deeper = OneResourceTree();
    tiny::Put32(deeper, 0x44, Sub | 0x30);  // a language that is a directory
    std::string sharedNames;
    PutDirectory(sharedNames, 0, 300, [](std::uint32_t i) { return std::pair{Sub | 0x2000, Sub | (16 + 8 * 300 + 16 * i)}; });
    sharedNames.resize(0x2000 + 2 + 2 * 4000, 'A');
    tiny::Put16(sharedNames, 0x2000, 4000);  // 300 types of one name of 4000 letters
    for (std::uint32_t i = 0; i < 300; ++i) sharedNames.replace(16 + 8 * 300 + 16 * i, 16, std::string(16, '\0'));
    struct Case {
        const char* what;
        std::string tree;
        const char* why;
    } cases[] = {
        {"65535 x 65535 entries", wide(65535, 65535), "more than 4096 entries"},
        {"64 types that share one directory of 64 names", wide(64, 64), "reached twice"},
        {"more entries than a program has", distinct(4097), "more than 4096 entries"},
        {"a type whose names are the root", selfRoot, "reached twice (the tree points into itself)"},
        {"a name whose languages are its own directory", selfNames, "reached twice (the tree points into itself)"},
        {"a fourth level", deeper, "deeper than types, names and languages"},
        {"one name for many types", sharedNames, "names overlap"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(ReadPeImage(WithTree(c.tree), image, why));
        EXPECT_NE(why.find(c.why), std::string::npos) << why;
        EXPECT_TRUE(image.resources.empty());
    }
    // A tree of 4096 entries at most still reads.
    EXPECT_TRUE(ReadPeImage(WithTree(distinct(4096)), image, why)) << why;
}
