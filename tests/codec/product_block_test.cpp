// The product block and the seal as Setup.exe reads them: what the writer
// writes reads back the same, and each thing the pages could not show, or
// that the writer would not write, is refused with its reason.
#include "codec/media_seal.h"
#include "codec/product_block.h"
#include "installer/product.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Product is a global, so it is reset first to keep earlier changes out. The caller gets a copy
// and can alter it without touching the global.
ProductInfo BuiltIn() {
    ResetProduct();
    return Product;
}

TEST(ProductBlock, WhatTheWriterWritesReadsBack) {
    ProductInfo p = BuiltIn();
    std::string block = FormatProductBlock(p), why;
    // rfind with position 0 can match only at the start, so this asks whether the block begins
    // with these three lines.
    EXPECT_EQ(block.rfind("MAVO product 1\r\nname MAVO\r\nversion 1.0.0.0\r\n", 0), 0u) << block;
    EXPECT_EQ(block.substr(block.size() - 5), "end\r\n");
    ProductInfo read;
    ASSERT_TRUE(ParseProductBlock(block, read, why)) << why;
    // Writing the read product again compares all that the block holds in one step. The fields
    // checked after it would show a loss that both writings share.
    EXPECT_EQ(FormatProductBlock(read), block);
    EXPECT_EQ(read.licence, p.licence);
    EXPECT_EQ(read.slides, p.slides);
    // Empty lines and a product without licence or credits.
    p.licence = {"", "one", ""};
    // read still holds the credits of the first parse, so finding them empty afterwards shows that
    // a parse replaces the old lines and does not add to them.
    p.credits.clear();
    ASSERT_TRUE(ParseProductBlock(FormatProductBlock(p), read, why)) << why;
    EXPECT_EQ(read.licence, p.licence);
    EXPECT_TRUE(read.credits.empty());
}

// A logo and a welcome picture of the product's own have lines of their
// own; a product that shows the built-in ones has none, so its block is
// the bytes it was before they could be named.
TEST(ProductBlock, OwnPicturesHaveLinesOfTheirOwnAndTheBuiltInOnesNone) {
    ProductInfo p = BuiltIn();
    const std::string plain = FormatProductBlock(p);
    EXPECT_EQ(plain.find("logo"), std::string::npos) << plain;
    EXPECT_EQ(plain.find("welcome-picture"), std::string::npos) << plain;
    ProductInfo read;
    std::string why;
    ASSERT_TRUE(ParseProductBlock(plain, read, why)) << why;
    EXPECT_EQ(read.logo, "logo.gif");
    EXPECT_EQ(read.welcomePicture, "setup.img");
    p.logo = "hoc-logo.gif";
    p.welcomePicture = "hoc.img";
    const std::string own = FormatProductBlock(p);
    EXPECT_NE(own.find("slide slide4.gif\r\nlogo hoc-logo.gif\r\nwelcome-picture hoc.img\r\nshortcut-name "), std::string::npos)
        << own;
    ASSERT_TRUE(ParseProductBlock(own, read, why)) << why;
    EXPECT_EQ(read.logo, "hoc-logo.gif");
    EXPECT_EQ(read.welcomePicture, "hoc.img");
    // A line naming the built-in picture is no block the writer writes.
    std::string named = plain;
    named.insert(named.find("shortcut-name "), "logo logo.gif\r\n");
    EXPECT_FALSE(ParseProductBlock(named, read, why));
    EXPECT_NE(why.find("built-in logo"), std::string::npos) << why;
    for (const char* bad : {"..\\x.gif", "", "a-name-of-21-bytes.gif"}) {
        ProductInfo q = BuiltIn();
        q.logo = bad;
        EXPECT_FALSE(ParseProductBlock(FormatProductBlock(q), read, why)) << bad;
        q = BuiltIn();
        q.welcomePicture = bad;
        EXPECT_FALSE(ParseProductBlock(FormatProductBlock(q), read, why)) << bad;
    }
}

TEST(ProductBlock, WhatThePagesCannotShowIsRefused) {
    struct Case {
        const char* what;
        std::function<void(ProductInfo&)> change;
        const char* why;
    };
    const Case cases[] = {
        {"15 licence lines", [](ProductInfo& p) { p.licence.assign(15, "x"); }, "more than 14 licence lines"},
        {"a licence line of 58 bytes", [](ProductInfo& p) { p.licence[0] = std::string(58, 'x'); }, "more than 57 bytes"},
        {"4 credit lines", [](ProductInfo& p) { p.credits.assign(4, "x"); }, "more than 3 credit lines"},
        {"credit line 2 of 28 bytes", [](ProductInfo& p) { p.credits[0] = std::string(28, 'x'); }, "more than 27 bytes"},
        {"credit line 4 of 31 bytes", [](ProductInfo& p) { p.credits[2] = std::string(31, 'x'); }, "more than 30 bytes"},
        {"a name of 41 bytes", [](ProductInfo& p) { p.defaultName = std::string(41, 'x'); }, "more than 40 bytes"},
        {"a relative folder", [](ProductInfo& p) { p.defaultFolder = "mavo"; }, "not a full path"},
        {"a folder on no drive", [](ProductInfo& p) { p.defaultFolder = "\\\\mavo\\x"; }, "not a full path"},
        {"no slides", [](ProductInfo& p) { p.slides.clear(); }, "not one to four slide pictures"},
        {"5 slides", [](ProductInfo& p) { p.slides.assign(5, "a.gif"); }, "not one to four slide pictures"},
        {"a slide in a folder", [](ProductInfo& p) { p.slides[0] = "..\\a.gif"; }, "not a plain name"},
        {"a slide of 21 bytes", [](ProductInfo& p) { p.slides[0] = std::string(17, 'a') + ".gif"; }, "not a plain name"},
        {"no title", [](ProductInfo& p) { p.title.clear(); }, "no title"},
        {"no shortcut program", [](ProductInfo& p) { p.shortcutProgram.clear(); }, "no shortcut-program"},
        {"a name of 256 bytes", [](ProductInfo& p) { p.name = std::string(256, 'x'); }, "name of more than 255 bytes"},
        {"a NUL", [](ProductInfo& p) { p.title = std::string("a\0b", 3); }, "a NUL"},
        {"a CR", [](ProductInfo& p) { p.licence[0] = "a\rb"; }, "a CR or LF"},
        {"an LF", [](ProductInfo& p) { p.email = "a\nb"; }, "a CR or LF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProductInfo p = BuiltIn();
        c.change(p);
        ProductInfo read = BuiltIn();
        read.title = "untouched";
        std::string why;
        EXPECT_FALSE(ParseProductBlock(FormatProductBlock(p), read, why));
        EXPECT_NE(why.find(c.why), std::string::npos) << why;
        EXPECT_EQ(read.title, "untouched");
    }
}

TEST(ProductBlock, WhatTheWriterWouldNotWriteIsRefused) {
    const std::string block = FormatProductBlock(BuiltIn());
    // Changes the first match in a copy of the good block. The text sought must be there: if find
    // fails, replace throws std::out_of_range and the test stops.
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string b = block;
        b.replace(b.find(from), from.size(), to);
        return b;
    };
    // The keys have a fixed order, and the reason names the key that was expected, not the one
    // found. A second title line thus gives "no welcome line", and a licence after the credits
    // gives "no default-name line". Cutting 5 bytes removes just "end" and its CR LF; what is left
    // still ends in CR LF, so it passes that check and fails for the missing end line.
    struct Case {
        const char* what;
        std::string bytes;
        const char* why;
    } cases[] = {
        {"empty", "", "not a product block"},
        {"another version", replaced("MAVO product 1", "MAVO product 2"), "not a product block"},
        {"LF alone", replaced("\r\nname", "\nname"), "not a product block"},
        {"no last CR LF", block.substr(0, block.size() - 2), "not ended by CR LF"},
        {"no end", block.substr(0, block.size() - 5), "no end line"},
        {"keys out of order", replaced("name MAVO\r\nversion 1.0.0.0", "version 1.0.0.0\r\nname MAVO"), "no name line"},
        {"a key twice", replaced("title ", "title x\r\ntitle "), "no welcome line"},
        {"a key unknown", replaced("end\r\n", "colour red\r\nend\r\n"), "is not one of the block's"},
        {"a key without its space", replaced("\r\nwelcome MAVO", "\r\nwelcomeMAVO"), "no welcome line"},
        {"licence after credits", replaced("credits ", "credits x\r\nlicence "), "no default-name line"},
        {"bytes after the end", block + "x", "not ended by CR LF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProductInfo read;
        std::string why;
        EXPECT_FALSE(ParseProductBlock(c.bytes, read, why));
        EXPECT_NE(why.find(c.why), std::string::npos) << why;
    }
}

TEST(Seal, WhatTheWriterWritesReadsBackAndNothingElse) {
    const std::string seal = FormatSeal("MAVO checksums 2\r\nend 0 00000000\r\n");
    std::string digest;
    ASSERT_TRUE(ParseSeal(seal, digest));
    // Rebuilding the seal from the digest that was read pins down its whole text, so nothing else
    // can stand in it.
    EXPECT_EQ(seal, "MAVO seal 1\r\nsetup.crc " + digest + "\r\n");
    EXPECT_EQ(digest.size(), 64u);
    // The two lists differ in one digit, and their seals must differ as well.
    EXPECT_NE(FormatSeal("MAVO checksums 2\r\nend 0 00000001\r\n"), seal);
    std::string upper = seal;
    // The digest starts at byte 23, after 11 bytes of heading, CR LF and the 10 bytes of
    // "setup.crc ", and its 64 digits end before byte 87. Taking 32 from a letter gives its
    // capital, so only the case of the digest changes.
    for (std::size_t i = 23; i < 87; ++i)
        if (upper[i] >= 'a' && upper[i] <= 'f') upper[i] = static_cast<char>(upper[i] - 32);
    // The seal must match to the byte: no missing line end, no extra byte, no capitals, no other
    // version. The "g" replaces byte 30, the eighth digit of the digest, with a letter that is not
    // hex.
    for (const std::string& bad : {std::string(), seal.substr(0, seal.size() - 2), seal + "x", upper,
                                   "MAVO seal 2" + seal.substr(11), seal.substr(0, 30) + "g" + seal.substr(31)})
        EXPECT_FALSE(ParseSeal(bad, digest)) << bad;
}

}  // namespace

namespace {

// The key names a folder and a registry key: the cases that would name
// another place, a device, or nothing.
TEST(ProductBlock, AKeyIsAWordThatNamesAFolderAndARegistryKey) {
    for (const std::string& good : {std::string("MAVO"), std::string("HocToan.Lop1"), std::string("hoc-toan_2"),
                                    std::string("7zip"), std::string(64, 'k')})
        EXPECT_EQ(ProductIdProblem(good), "") << good;
    struct Case {
        std::string id;
        const char* why;
    } bad[] = {
        {"", "an empty key"},
        {std::string(65, 'k'), "more than 64 letters"},
        {"Học Toán", "only ASCII letters"},
        {"a b", "only ASCII letters, digits, \".\", \"-\" and \"_\" (not \" \")"},
        {"a\\b", "(not \"\\\")"},
        {"a/b", "(not \"/\")"},
        {"x:y", "(not \":\")"},
        {"a\x1b", "(not \"?\")"},
        {".hidden", "it must begin with a letter or digit"},
        {"-x", "it must begin with a letter or digit"},
        {"MAVO.", "Windows drops a name's trailing dot"},
        {"con", "\"con\" names a device on Windows"},
        {"NUL.txt", "names a device"},
        {"Com1", "names a device"},
        {"lpt9", "names a device"},
    };
    for (const Case& c : bad) {
        std::string why = ProductIdProblem(c.id);
        EXPECT_NE(why.find(c.why), std::string::npos) << c.id << ": " << why;
    }
    EXPECT_EQ(ProductIdProblem("COM10"), "");  // no device of that name
}

TEST(ProductBlock, TheKeyHasALineOnlyWhereItIsNotTheName) {
    ProductInfo p = BuiltIn();
    EXPECT_EQ(p.id, "MAVO");
    std::string block = FormatProductBlock(p), why;
    EXPECT_EQ(block.find("\r\nid "), std::string::npos) << block;  // the bytes of blocks before keys
    ProductInfo read;
    ASSERT_TRUE(ParseProductBlock(block, read, why)) << why;
    EXPECT_EQ(read.id, "MAVO");

    p.name = "H\u1ECD\x63 To\u00E1n";
    p.id = "HocToan";
    block = FormatProductBlock(p);
    EXPECT_NE(block.find("\r\nname " + p.name + "\r\nid HocToan\r\nversion "), std::string::npos) << block;
    ASSERT_TRUE(ParseProductBlock(block, read, why)) << why;
    EXPECT_EQ(read.id, "HocToan");
    EXPECT_EQ(FormatProductBlock(read), block);

    // A block written before keys is keyed by its name, whatever it holds.
    p.id = p.name;
    ASSERT_TRUE(ParseProductBlock(FormatProductBlock(p), read, why)) << why;
    EXPECT_EQ(read.id, p.name);
    // A key line that names no good key is a damaged block.
    std::string spoilt = block;
    spoilt.replace(spoilt.find("id HocToan"), 10, "id ../x");
    EXPECT_FALSE(ParseProductBlock(spoilt, read, why));
    EXPECT_EQ(why.rfind("id: ", 0), 0u) << why;
}

// The catalogue's texts (winget's) come after the shortcut's, each only
// when given: a block without them is the bytes it was, byte for byte,
// and one with them reads back whole.
TEST(ProductBlock, TheCataloguesTextsHaveLinesOnlyWhenGiven) {
    ProductInfo p = BuiltIn();
    const std::string before = FormatProductBlock(p);
    const std::string shortcut = "shortcut-icon " + p.shortcutIcon + "\r\nend\r\n";
    EXPECT_EQ(before.substr(before.size() - shortcut.size()), shortcut) << before;

    p.licenceName = "Freeware";
    p.description = "Học: Toán # 1";
    p.moniker = "mavo";
    std::string block = FormatProductBlock(p), why;
    EXPECT_EQ(block, before.substr(0, before.size() - 5) +
                         "licence-name Freeware\r\ndescription Học: Toán # 1\r\nmoniker mavo\r\nend\r\n");
    ProductInfo read;
    ASSERT_TRUE(ParseProductBlock(block, read, why)) << why;
    EXPECT_EQ(read.licenceName, p.licenceName);
    EXPECT_EQ(read.description, p.description);
    EXPECT_EQ(read.locale, "");
    EXPECT_EQ(read.moniker, p.moniker);
    EXPECT_EQ(FormatProductBlock(read), block);

    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string b = block;
        b.replace(b.find(from), from.size(), to);
        return b;
    };
    struct Case {
        const char* what;
        std::string bytes;
        const char* why;
    } cases[] = {
        {"an empty value", replaced("moniker mavo", "moniker "), "an empty moniker line"},
        {"out of order", replaced("licence-name Freeware\r\ndescription Học: Toán # 1", "description Học: Toán # 1\r\nlicence-name Freeware"), "is not one of the block's"},
        {"before the shortcut", replaced("shortcut-icon", "moniker x\r\nshortcut-icon"), "no shortcut-icon line"},
        {"longer than a value holds", replaced("moniker mavo", "moniker " + std::string(256, 'm')), "moniker of more than 255 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(ParseProductBlock(c.bytes, read, why));
        EXPECT_NE(why.find(c.why), std::string::npos) << why;
    }
}

}  // namespace
