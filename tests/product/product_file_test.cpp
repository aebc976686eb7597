// The product file as mavo-media reads it: the demo product's own file is
// the build's product, texts come out in the font's code page, and every
// limit of the pages is a named refusal with the file's line.
#include "tools/mavo-media/product_file.h"

#include "codec/product_block.h"
#include "installer/product.h"
#include "tools/mavo-media/media_tool.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Checks how mavo-media reads a product file. Apart from the test that holds the documentation
// against the demo's file, each test hands a TOML file and the Assets folder to LoadProductFile
// and looks at the ProductFile it fills or at the problems it lists. Accepted values are compared
// with the build's own Product, with the font's bytes, or with what comes back through the product
// block; refusals are compared by line and message. WriteProduct makes the files in a temporary
// folder, and ResetProduct has to run before Product can serve as the reference.
const std::string Assets = std::string(MAVO_SOURCE_DIR) + "/assets/media";

// The process id in the name keeps two runs at the same time apart; creating a folder that exists
// is no error, so this can be called for each file.
std::string Folder() {
    std::string dir = std::filesystem::temp_directory_path() / ("product-test-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    return dir;
}

// Writes the bytes as they stand, since binary mode changes no line ends and some cases need
// broken UTF-8. The stream is a temporary and closes at the end of its statement, so the file is
// complete on return. With the default name each call replaces the file before it.
std::string WriteProduct(const std::string& text, const std::string& name = "product.toml") {
    std::string path = Folder() + "/" + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string s;
    for (const std::string& l : lines) s += l + "\n";
    return s;
}

TEST(ProductFile, TheDemoProductsFileIsTheBuildsOwnProduct) {
    ProductFile file;
    std::vector<std::string> problems;
    ASSERT_TRUE(LoadProductFile(std::string(MAVO_SOURCE_DIR) + "/demo-product/product.toml", Assets, file, problems))
        << Joined(problems);
    ResetProduct();
    const ProductInfo& built = Product;
    const ProductInfo& read = file.product;
    EXPECT_EQ(read.name, built.name);
    EXPECT_EQ(read.version, built.version);
    EXPECT_EQ(read.publisher, built.publisher);
    EXPECT_EQ(read.copyright, built.copyright);
    EXPECT_EQ(read.website, built.website);
    EXPECT_EQ(read.email, built.email);
    EXPECT_EQ(read.title, built.title);
    EXPECT_EQ(read.welcomeName, built.welcomeName);
    EXPECT_EQ(read.licence, built.licence);
    EXPECT_EQ(read.credits, built.credits);
    EXPECT_EQ(read.defaultName, built.defaultName);
    EXPECT_EQ(read.defaultPlace, built.defaultPlace);
    EXPECT_EQ(read.defaultFolder, built.defaultFolder);
    EXPECT_EQ(read.slides, built.slides);
    EXPECT_EQ(read.shortcutName, built.shortcutName);
    EXPECT_EQ(read.shortcutProgram, built.shortcutProgram);
    EXPECT_EQ(read.shortcutIcon, built.shortcutIcon);
    std::string icon;
    ASSERT_TRUE(mm::ReadAll(std::string(MAVO_SOURCE_DIR) + "/assets/app.ico", icon));
    EXPECT_EQ(file.icon, icon);
}

// Every key the demo's file sets is one the reader knows, and the file
// sets them all: a key dropped from it would leave a default unseen.
TEST(ProductFile, TheDemoProductsFileSetsEveryKey) {
    std::ifstream in(std::string(MAVO_SOURCE_DIR) + "/docs/product.md");
    std::string doc((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::ifstream demo(std::string(MAVO_SOURCE_DIR) + "/demo-product/product.toml");
    std::string toml((std::istreambuf_iterator<char>(demo)), std::istreambuf_iterator<char>());
    // The keys of the documentation's table, each row's first cell: "| `table.key` |".
    int keys = 0;
    // A row's start is four characters, line break, bar, space and backtick, so the key begins at
    // at + 4 and runs to the next backtick.
    for (std::size_t at = doc.find("\n| `"); at != std::string::npos; at = doc.find("\n| `", at + 1)) {
        std::size_t end = doc.find('`', at + 4);
        std::string key = doc.substr(at + 4, end - at - 4);
        std::size_t dot = key.find('.');
        // A first cell without a dot is not a table.key name, so another table in the document
        // does not count.
        if (dot == std::string::npos) continue;
        ++keys;
        // pages.title gives the table [pages] and the name title with a line break before it.
        // Without that break, name would also be found at the end of welcome_name.
        std::string table = "[" + key.substr(0, dot) + "]", name = "\n" + key.substr(dot + 1) + " = ";
        std::size_t t = toml.find(table);
        ASSERT_NE(t, std::string::npos) << table;
        std::size_t next = toml.find("\n[", t + 1);
        std::size_t k = toml.find(name, t);
        // Names repeat between tables, as name does in product, defaults and shortcut, so the hit
        // must come before the next table starts. After the last table next is npos, the largest
        // value, and any hit passes.
        EXPECT_TRUE(k != std::string::npos && k < next) << key << " is not set in demo-product/product.toml";
    }
    // Without this the test would pass with nothing checked if the document could not be opened or
    // its rows changed form.
    EXPECT_GT(keys, 0) << "docs/product.md has no table of keys";
    // The example in the documentation is the file itself.
    EXPECT_NE(doc.find("```toml\n" + toml + "```"), std::string::npos) << "docs/product.md does not show demo-product/product.toml as it is";
}

TEST(ProductFile, TextsPeopleWriteBecomeTheFontsBytes) {
    std::string path = WriteProduct(
        "[pages]\n"
        "welcome_name = \"Toán\"\n"
        "licence = [\"Học Toán: điều khoản\", \"\", \"ậ\"]\n"  // the last one with combining marks
        "credits = [\"Nhóm Học Toán\"]\n"
        "[defaults]\n"
        "place = \"Huế\"\n"
        "folder = 'D:\\Hoc Toan\\'\n");
    // The last licence line again, as a base and combining marks.
    std::string text;
    ASSERT_TRUE(mm::ReadAll(path, text));
    // Swaps the one letter for a, the dot below (U+0323) and the circumflex (U+0302). The reader
    // must join them into one letter before it looks in the code page, and gives the single byte
    // 0xBE.
    text.replace(text.find("ậ"), std::string("ậ").size(), "a\xCC\xA3\xCC\x82");
    path = WriteProduct(text);
    ProductFile file;
    std::vector<std::string> problems;
    ASSERT_TRUE(LoadProductFile(path, Assets, file, problems)) << Joined(problems);
    EXPECT_EQ(file.product.welcomeName, "To\xAAn");
    // Each letter becomes one byte. The c after \xE4 is written \x63 because a plain c would be
    // read as a further hex digit of the escape.
    EXPECT_EQ(file.product.licence,
              (std::vector<std::string>{"H\xE4\x63 To\xAAn: \xA6i\xD2u kho\xA8n", "", "\xBE"}));
    EXPECT_EQ(file.product.credits, std::vector<std::string>{"Nh\xE3m H\xE4\x63 To\xAAn"});
    EXPECT_EQ(file.product.defaultPlace, "Hu\xD5");
    // TOML takes single-quoted text as it stands, so the backslashes need no doubling in the file
    // and the last one is kept.
    EXPECT_EQ(file.product.defaultFolder, "D:\\Hoc Toan\\");
    // What the file leaves out stays the build's.
    ResetProduct();
    EXPECT_EQ(file.product.name, Product.name);
    EXPECT_EQ(file.product.defaultName, Product.defaultName);
    EXPECT_EQ(file.icon, "");
}

// One text to refuse and what must be said of it. It holds bare pointers, so the strings built in
// the test have to outlive the table.
struct Refusal {
    const char* toml;
    int line;             // the line the message names
    const char* message;  // what it says after "FILE:LINE: "
};

std::string Long(char c, int n) { return std::string(static_cast<std::size_t>(n), c); }

// Each limit of the pages, one below and at its edge, and each kind of
// bad value: refused with the key, the line of the file and the reason.
// Every picture that cannot be shipped is named, each with its key and
// line, not only the first; one that is found is not.
TEST(ProductFile, EveryBadPictureIsNamedByItsKey) {
    std::string path = WriteProduct("[pages]\nslides = [\"gone1.gif\", \"mavo.gif\", \"gone2.gif\"]\nlogo = \"gone.gif\"\n"
                                    "welcome_picture = \"vn.bin\"\n");
    ProductFile file;
    std::vector<std::string> problems;
    EXPECT_FALSE(LoadProductFile(path, Assets, file, problems));
    ASSERT_EQ(problems.size(), 4u) << Joined(problems);
    const char* const keys[] = {":2: pages.slides picture 1 \"gone1.gif\"", ":2: pages.slides picture 3 \"gone2.gif\"",
                                ":3: pages.logo \"gone.gif\"", ":4: pages.welcome_picture \"vn.bin\": its name must end in .img"};
    for (std::size_t i = 0; i < 4; ++i) EXPECT_NE(problems[i].find(keys[i]), std::string::npos) << problems[i];
}

TEST(ProductFile, EveryLimitOfThePagesIsARefusalNamed) {
    const std::string at57 = Long('x', 57), at27 = Long('x', 27), at40 = Long('a', 40);
    std::string fifteen = "[pages]\nlicence = [";
    for (int i = 0; i < 15; ++i) fifteen += "\"l\", ";
    fifteen += "]\n";
    const std::string t1 = "[pages]\nlicence = [\"ok\",\n  \"" + at57 + "y\"]\n";
    const std::string t2 = "[pages]\ncredits = [\"" + at27 + "y\"]\n";
    const std::string t3 = "[pages]\ncredits = [\"a\", \"b\", \"" + Long('c', 31) + "\"]\n";
    const std::string t4 = "[defaults]\nname = \"" + at40 + "b\"\n";
    const std::string t5 = "[defaults]\nfolder = 'C:\\" + Long('f', 38) + "'\n";
    const std::string t6 = "[product]\nemail = \"" + Long('e', 17) + "@x.org\"\n";
    const std::string t7 = "[product]\nwebsite = \"www." + Long('w', 13) + ".org\"\n";
    const std::string t8 = "[pages]\ntitle = \"" + Long('T', 81) + "\"\n";
    const std::string t9 = "[pages]\nwelcome_name = \"Học " + Long('t', 38) + "\"\n";
    const Refusal cases[] = {
        {fifteen.c_str(), 2, "pages.licence: 15 lines, more than the page's 14"},
        {t1.c_str(), 3, "pages.licence line 2: 58 letters, more than the 57 that fit in the licence window"},
        {"[pages]\nlicence = [\"Điều 1\", \"Ấn bản\"]\n", 2,
         "pages.licence line 2: the font has no letter \"Ấ\" (U+1EA4); its letters are in docs/vn-codepage.md"},
        {"[pages]\nlicence = [\"tab\there\"]\n", 2, "pages.licence line 1: the font has no letter \"\t\" (U+0009)"},
        {t2.c_str(), 2, "pages.credits line 1: 28 letters, more than the 27 that fit left of \"Email:\""},
        {t3.c_str(), 2, "pages.credits line 3: 31 letters, more than the 30 of the credits' last line"},
        {"[pages]\ncredits = [\"a\", \"b\", \"c\", \"d\"]\n", 2, "pages.credits: 4 lines, more than the page's 3"},
        {t9.c_str(), 2, "pages.welcome_name: 42 letters, more than the 41 that fit on a line of the welcome page"},
        {"[pages]\nwelcome_name = \"\"\n", 2, "pages.welcome_name: must not be empty"},
        {t4.c_str(), 2, "defaults.name: 41 letters, more than the 40 of a field's default"},
        {"[defaults]\nplace = \"\\nHà Nội\"\n", 2, "defaults.place: the font has no letter \"\n\" (U+000A)"},
        {"[defaults]\nplace = \"Ở Huế\"\n", 2, "defaults.place: the font has no letter \"Ở\" (U+1EDE)"},
        {"[defaults]\nfolder = 'mavo'\n", 2, "defaults.folder: \"mavo\" is not a full path"},
        {"[defaults]\nfolder = '\\\\server\\mavo'\n", 2, "is not a full path"},
        {"[defaults]\nfolder = 'C:\\'\n", 2, "defaults.folder: \"C:\\\" is a drive's root"},
        {"[defaults]\nfolder = 'C:\\con\\x'\n", 2, "\"con\" names a device on Windows"},
        {"[defaults]\nfolder = 'C:\\a.\\b'\n", 2, "Windows drops a name's trailing dot or space"},
        {"[defaults]\nfolder = 'C:\\a\\..\\b'\n", 2, "\"..\" is no name"},
        {"[defaults]\nfolder = 'C:\\a|b'\n", 2, "\"|\" cannot be in a Windows name"},
        {"[defaults]\nfolder = 'C:\\Học'\n", 2, "must be plain ASCII"},
        {t5.c_str(), 2, "is longer than the 40 bytes of the folder field"},
        {"[pages]\nslides = []\n", 2, "pages.slides: 0 pictures; the copy page shows 1 to 4"},
        {"[pages]\nslides = [\"mavo.gif\", \"slide2.gif\", \"slide3.gif\", \"slide4.gif\", \"mavo.gif\"]\n", 2,
         "pages.slides: 5 pictures"},
        {"[pages]\nslides = [\"mavo.gif\",\n \"nowhere.gif\"]\n", 3, "pages.slides picture 2 \"nowhere.gif\": no such file beside the product file ("},
        {"[pages]\nlogo = \"nowhere.gif\"\n", 2, "nor in the assets folder (" MAVO_SOURCE_DIR "/assets/media/nowhere.gif)"},
        {"[pages]\nslides = [\"vn.bin\"]\n", 2, "pages.slides picture 1 \"vn.bin\": its name must end in .gif"},
        {"[pages]\nwelcome_picture = \"mavo.gif\"\n", 2, "pages.welcome_picture \"mavo.gif\": its name must end in .img"},
        {"[pages]\nwelcome_picture = \"Copy.img\"\n", 2, "is the name of one of the installer's own files"},
        {"[pages]\nlogo = \"setup.img\"\n", 2, "pages.logo \"setup.img\": its name must end in .gif"},
        {"[pages]\nslides = [\"a-name-of-21-bytes.gif\"]\n", 2, "bytes, more than the 20 of a picture's name"},
        {"[pages]\nslides = [\"../mavo.gif\"]\n", 2, "no such file beside the product file ("},
        {"[pages]\nslides = [\"a\\\\b.gif\"]\n", 2, "\"\\\" cannot be in a Windows name"},
        {t6.c_str(), 2, "product.email: 23 bytes, more than the 22 that fit after \"Email: \""},
        {"[product]\nemail = \"an @x.org\"\n", 2, "product.email: must be plain ASCII without spaces"},
        {t7.c_str(), 2, "product.website: 21 bytes, more than the 20 that fit after \"Website: \""},
        {"[product]\nwebsite = \"www.học.vn\"\n", 2, "product.website: must be plain ASCII"},
        {"[pages]\ntitle = \"Học Toán\"\n", 2, "pages.title: must be plain ASCII, not empty"},
        {t8.c_str(), 2, "pages.title: more than 80 bytes"},
        {"[product]\nversion = \"1.2.3.4.5\"\n", 2, "product.version: \"1.2.3.4.5\" is not one to four numbers"},
        {"[product]\nversion = \"1.70000\"\n", 2, "is not one to four numbers from 0 to 65535"},
        {"[product]\nversion = \"v1\"\n", 2, "product.version: \"v1\""},
        {"[product]\nversion = 1\n", 2, "product.version: must be a string"},
        {"[product]\nname = \"\"\n", 2, "product.name: must not be empty"},
        {"[product]\npublisher = \"a\\tb\"\n", 2, "product.publisher: holds a control character"},
        {"[shortcut]\nname = 'a\\b'\n", 2, "shortcut.name: \"a\\b\": \"\\\" cannot be in a Windows name"},
        {"[shortcut]\nprogram = '..\\x.exe'\n", 2, "shortcut.program: \"..\\x.exe\": \"..\" is no name"},
        {"[shortcut]\nprogram = 'C:\\x.exe'\n", 2, "shortcut.program: \"C:\\x.exe\": must be relative to the destination folder"},
        {"[shortcut]\nicon = '\\x.ico'\n", 2, "shortcut.icon: \"\\x.ico\": must be relative"},
        {"[shortcut]\nicon = 'lpt1.ico'\n", 2, "\"lpt1.ico\" names a device on Windows"},
        {"[setup]\nicon = \"nowhere.ico\"\n", 2, "nowhere.ico: no such file beside the product file ("},
        {"[setup]\nicon = \"product.toml\"\n", 2, "product.toml is not an .ico file"},
        // The catalogue's keys, as winget takes them.
        {"[product]\nlicence_name = \"GP\"\n", 2, "product.licence_name: 2 letters; winget's License takes 3 to 512"},
        {"[product]\ndescription = \"Học Toán\u202E\"\n", 2, "product.description: it holds U+202E"},
        {"[product]\ndescription = \"Học\tToán\"\n", 2, "product.description: it holds a control character"},
        {"[product]\ndescription = \"" "\u1ECD\u1ECD\u1ECD\u1ECD\u1ECD\u1ECD\u1ECD\u1ECD\u1ECD\u1ECD\u1ECD\u1ECD\u1ECD\u1ECD\u1ECD\u1ECD\u1ECD\u1ECD\u1ECD\u1ECD"
         "\u1ECD\u1ECD\u1ECD\u1ECD\u1ECD\u1ECD\u1ECD\u1ECD\u1ECD\u1ECD\u1ECD\u1ECD\u1ECD\u1ECD\u1ECD\u1ECD\u1ECD\u1ECD\u1ECD\u1ECD"
         "\u1ECD\u1ECD\u1ECD\u1ECD\u1ECD\u1ECD\u1ECD\u1ECD\u1ECD\u1ECD\u1ECD\u1ECD\u1ECD\u1ECD\u1ECD\u1ECD\u1ECD\u1ECD\u1ECD\u1ECD"
         "\u1ECD\u1ECD\u1ECD\u1ECD\u1ECD\u1ECD\u1ECD\u1ECD\u1ECD\u1ECD\u1ECD\u1ECD\u1ECD\u1ECD\u1ECD\u1ECD\u1ECD\u1ECD\u1ECD\u1ECD"
         "\u1ECD\u1ECD\u1ECD\u1ECD\u1ECD\u1ECD\"\n", 2, "product.description: 258 bytes, more than the 255"},
        {"[product]\nlocale = \"Vietnamese\"\n", 2, "product.locale: \"Vietnamese\" is not a locale winget takes"},
        {"[product]\nlocale = \"vi_VN\"\n", 2, "is not a locale winget takes"},
        {"[product]\nmoniker = \"Học Toán\"\n", 2, "product.moniker: \"Học Toán\" is not 1 to 40 of a-z, 0-9 and \"-\""},
        {"[product]\nnmae = \"x\"\n", 2, "\"product.nmae\": unknown key"},
        {"\n[page]\ntitle = \"x\"\n", 3, "\"page.title\": unknown key"},
        {"title = \"x\"\n", 1, "\"title\": unknown key (keys stand in the tables"},
        {"[pages]\nlicence = \"one line\"\n", 2, "pages.licence: must be an array of strings, one a line"},
        {"[pages]\nlicence = [\"a\", 2]\n", 2, "must be an array of strings"},
        {"[product]\nname = \n", 2, "not TOML"},
        // Before toml++ sees it.
        {"[pages]\nlicenceoán = 1\n", 2, "not TOML: a letter beyond ASCII outside a string"},
        {"# ok\ntên = \"An\"\n", 2, "not TOML: a letter beyond ASCII outside a string"},
        {"e=0\"à\n", 1, "not TOML"},
        {"[product]\nname = \"a\\à\"\n", 2, "not TOML"},
        {"[product]\nname = \"caf\xC3\"\n", 2, "not TOML: not UTF-8"},
        {"[product]\nname = \"\\uE000\"\n", 2, "not TOML: an escape of a private-use character"},
        {"[product]\nname = \"\xEE\x80\x80\"\n", 2, "not TOML: a private-use character"},
    };
    for (const Refusal& c : cases) {
        std::string path = WriteProduct(c.toml);
        ProductFile file;
        std::vector<std::string> problems;
        EXPECT_FALSE(LoadProductFile(path, Assets, file, problems)) << c.toml;
        ASSERT_EQ(problems.size(), 1u) << c.toml << Joined(problems);
        std::string prefix = path + ":" + std::to_string(c.line) + ":";
        EXPECT_EQ(problems[0].rfind(prefix, 0), 0u) << problems[0] << "\nexpected line " << c.line;
        EXPECT_NE(problems[0].find(c.message), std::string::npos) << problems[0] << "\nexpected: " << c.message;
    }
}

// Letters beyond ASCII wherever TOML has them: in strings of every kind
// and in comments.
TEST(ProductFile, VietnameseInCommentsAndEveryKindOfString) {
    const std::string text =
        "# Sản phẩm của chúng tôi\n[product] # tên\nname = 'Học'\nid = 'Hoc'\npublisher = \"\"\"Nhóm\nHọc\"\"\"\n"
        "copyright = '''Bản quyền'''\n[pages]\nlicence = [\"Điều 1\", # chú thích\n  'Điều 2', \"\"\"\\\n   à\"\"\"]\n";
    ProductFile file;
    std::vector<std::string> problems;
    EXPECT_FALSE(LoadProductFile(WriteProduct(text), Assets, file, problems));
    // Only the publisher's line break, a control character, is refused.
    ASSERT_EQ(problems.size(), 1u) << Joined(problems);
    EXPECT_NE(problems[0].find("product.publisher: holds a control character"), std::string::npos) << problems[0];
    EXPECT_EQ(file.product.licence, (std::vector<std::string>{"\xB7i\xD2u 1", "\xB7i\xD2u 2", "\xA7"}));
    EXPECT_EQ(file.product.name, "H\u1ECD\x63");
}

// At the edge each limit still holds: 57 letters of three bytes each are
// 57 cells on the licence page.
TEST(ProductFile, AtTheEdgeOfEachLimitTheTextIsTaken) {
    std::string licence57;
    for (int i = 0; i < 57; ++i) licence57 += "ấ";
    // Each text is as long as it may be: email 16 + 6 = 22 bytes, website 4 + 12 + 4 = 20, welcome
    // name 4 + 37 = 41 letters, credits 27, 27 and 30, name 40, folder 3 + 37 = 40 bytes. One more
    // in the email, website, welcome name, name or folder is among the refusals tested earlier.
    std::string text = "[product]\nemail = \"" + Long('e', 16) + "@x.org\"\nwebsite = \"www." + Long('w', 12) +
                       ".org\"\n[pages]\nwelcome_name = \"Học " + Long('t', 37) + "\"\nlicence = [\"" + licence57 +
                       "\"]\ncredits = [\"" + Long('a', 27) + "\", \"" + Long('b', 27) + "\", \"" + Long('c', 30) +
                       "\"]\n[defaults]\nname = \"" + Long('n', 40) + "\"\nfolder = 'C:\\" + Long('f', 37) + "'\n";
    ProductFile file;
    std::vector<std::string> problems;
    EXPECT_TRUE(LoadProductFile(WriteProduct(text), Assets, file, problems)) << Joined(problems);
    // 57 letters of three bytes are 171 bytes in the file but 57 in the product, so a limit
    // measured in the file's bytes would have refused them.
    EXPECT_EQ(file.product.licence[0], std::string(57, '\xBD'));
}

// What the product file takes, the installer reads back: each accepted
// product goes through the product block unchanged.
TEST(ProductFile, WhatTheFileTakesTheInstallerReads) {
    std::string licence57;
    for (int i = 0; i < 57; ++i) licence57 += "ấ";
    // Longest lines stand beside empty ones: an empty licence line and an empty place are allowed,
    // unlike an empty welcome name, and must come back empty rather than drop out.
    const std::string edge = "[pages]\nwelcome_name = \"Toán 1\"\nlicence = [\"" + licence57 + "\", \"\"]\ncredits = [\"" +
                             Long('c', 27) + "\"]\nslides = [\"slide2.gif\"]\n[defaults]\nname = \"" + Long('n', 40) +
                             "\"\nplace = \"\"\nfolder = 'C:\\" + Long('f', 37) + "'\n";
    for (const std::string& path : {std::string(MAVO_SOURCE_DIR) + "/demo-product/product.toml",
                                    std::string(MAVO_SOURCE_DIR) + "/tests/product/hoc_toan.toml", WriteProduct(edge)}) {
        ProductFile file;
        std::vector<std::string> problems;
        ASSERT_TRUE(LoadProductFile(path, Assets, file, problems)) << path << "\n" << Joined(problems);
        ProductInfo back;
        std::string why;
        ASSERT_TRUE(ParseProductBlock(FormatProductBlock(file.product), back, why)) << path << ": " << why;
        EXPECT_EQ(back.licence, file.product.licence) << path;
        EXPECT_EQ(back.credits, file.product.credits) << path;
        EXPECT_EQ(back.defaultName, file.product.defaultName) << path;
        EXPECT_EQ(back.defaultPlace, file.product.defaultPlace) << path;
        EXPECT_EQ(back.defaultFolder, file.product.defaultFolder) << path;
        EXPECT_EQ(back.slides, file.product.slides) << path;
        EXPECT_EQ(back.name, file.product.name) << path;
    }
}

// All problems at once, so one edit of the file mends them all.
TEST(ProductFile, EveryProblemIsNamedNotOnlyTheFirst) {
    // Six keys, one fault each: a version that is no number, a space in the email, a letter the
    // font lacks, a folder that is no full path, a program outside the destination, an unknown
    // key.
    std::string path = WriteProduct("[product]\nversion = \"x\"\nemail = \"a b\"\n[pages]\nwelcome_name = \"Ấ\"\n"
                                    "[defaults]\nfolder = 'mavo'\n[shortcut]\nprogram = '..\\x'\nwhat = 1\n");
    ProductFile file;
    std::vector<std::string> problems;
    EXPECT_FALSE(LoadProductFile(path, Assets, file, problems));
    EXPECT_EQ(problems.size(), 6u) << Joined(problems);
    for (const char* key : {"product.version", "product.email", "pages.welcome_name", "defaults.folder",
                            "shortcut.program", "shortcut.what"})
        EXPECT_NE(Joined(problems).find(key), std::string::npos) << key << "\n" << Joined(problems);
}

}  // namespace

namespace {

// The key: given, or the name where the name is one; a name that cannot
// be a key needs one, and the message says so.
TEST(ProductFile, TheProductKeyIsGivenOrTheName) {
    struct Case {
        const char* toml;
        const char* id;       // "" when refused
        const char* message;  // a part of the one problem
    } cases[] = {
        {"[product]\nname = \"MAVO2\"\n", "MAVO2", ""},
        {"[product]\nname = \"Học Toán\"\nid = \"HocToan.Lop1\"\n", "HocToan.Lop1", ""},
        {"[product]\nname = \"Học Toán\"\n", "",
         ":2: product.name: \"Học Toán\" cannot be the product's key (the entry in the list of installed apps, the "
         "record's folder): give product.id"},
        {"[product]\nname = \"MAVO\"\nid = \"Học\"\n", "", ":3: product.id: only ASCII letters, digits"},
        {"[product]\nid = \"con\"\n", "", ":2: product.id: \"con\" names a device on Windows"},
    };
    for (const Case& c : cases) {
        ProductFile file;
        std::vector<std::string> problems;
        bool ok = LoadProductFile(WriteProduct(c.toml), Assets, file, problems);
        EXPECT_EQ(ok, *c.id != 0) << c.toml << Joined(problems);
        if (ok) {
            EXPECT_EQ(file.product.id, c.id) << c.toml;
            continue;
        }
        ASSERT_EQ(problems.size(), 1u) << c.toml << Joined(problems);
        EXPECT_NE(problems[0].find(c.message), std::string::npos) << problems[0];
    }
}

}  // namespace
