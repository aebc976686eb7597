// Media made with product files, installed in mavo-sim: one Setup.exe
// build serves two products, each with its texts on its pages (the same
// pictures the preview shows) and its own folder; the demo product's file
// gives exactly the pages of media made without one.
#include "tests/support/tool_run.h"
#include "codec/product_block.h"
#include "platform/pe_resources.h"
#include "tools/mavo-media/media_tool.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const std::string Source = MAVO_SOURCE_DIR;
const std::string SetupExe = MAVO_WIN32_SETUP;

std::string Read(const std::string& path) {
    std::string bytes;
    return mm::ReadAll(path, bytes) ? bytes : std::string("(missing: " + path + ")");
}

void Write(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// The pages up to the copy, each shot as the preview shoots it.
const char* const Pages[] = {"graphics-check", "welcome", "licence", "user-details", "shortcut-question"};

const char* const WholeScript =
    "await page GraphicsCheckPage\nmove 700 580\nwait 200\nshot graphics-check\nkey Enter\n"
    "await page WelcomePage\nmove 420 200\nwait 200\nshot welcome\nkey Enter\n"
    "await page LicencePage\nmove 600 560\nwait 200\nshot licence\nkey Enter\n"
    "await page UserDetailsPage\nmove 700 580\nwait 200\nshot user-details\nkey Enter\nkey Enter\nkey Enter\n"
    "await box  Create a shortcut\nwait 100\nshot shortcut-question\nkey Enter\n"
    "await box Installation successful\nwait 100\nshot installation-successful\nkey Enter\n";

class ProductMedia : public ::testing::Test {
protected:
    std::string root;

    void SetUp() override {
        if (!fs::exists(SetupExe)) GTEST_SKIP() << SetupExe << " is not built (the win32 preset)";
        root = (fs::temp_directory_path() / ("product-media-" + std::to_string(::getpid()))).string();
        fs::remove_all(root);
        fs::create_directories(root + "/payload");
        for (const char* f : {"mavo.exe", "mavo.ico", "hoctoan.exe", "hoctoan.ico"}) Write(root + "/payload/" + f, f);
        Write(root + "/payload/lesson.dat", std::string(20000, 'L'));
        Write(root + "/install.script", WholeScript);
    }
    void TearDown() override {
        if (!root.empty()) fs::remove_all(root);
    }

    ToolRun MakeMedia(const std::string& name, const std::string& extra) {
        return RunCommand("'" MAVO_MEDIA_EXE "' --payload '" + root + "/payload' --out '" + root + "/" + name +
                          "' --setup '" + SetupExe + "' " + extra + " 2>&1");
    }
    // A whole run with every default; the drive is left in root/NAME-C,
    // the shots in root/NAME-shots.
    int Install(const std::string& media, const std::string& name) {
        fs::create_directories(root + "/" + name + "-C/Users/an/desktop");
        ToolRun r = RunCommand("'" MAVO_SIM_EXE "' --cwd '" + root + "/" + media + "' --drive 'C=" + root + "/" + name +
                               "-C' --shots '" + root + "/" + name + "-shots' --env 'USERPROFILE=C:\\Users\\an' --script '" +
                               root + "/install.script' 2>&1");
        return r.code;
    }
    std::string Shot(const std::string& name, const std::string& shot) {
        return Read(root + "/" + name + "-shots/" + shot + ".png");
    }
};

// Without a product file the media's Setup.exe carries no product block:
// the build's own settings hold. With one it carries the file's product.
TEST_F(ProductMedia, TheProductBlockIsThereOnlyWithAProductFile) {
    ToolRun r = MakeMedia("plain", "");
    ASSERT_EQ(r.code, 0) << r.output;
    r = MakeMedia("hoc", "--product '" + Source + "/tests/product/hoc_toan.toml'");
    ASSERT_EQ(r.code, 0) << r.output;
    PeImage plain, hoc;
    std::string why;
    ASSERT_TRUE(ReadPeImage(Read(root + "/plain/Setup.exe"), plain, why)) << why;
    ASSERT_TRUE(ReadPeImage(Read(root + "/hoc/Setup.exe"), hoc, why)) << why;
    EXPECT_EQ(FindPeResource(plain, PeTypeRcData, ProductBlockResource), nullptr);
    const PeResource* block = FindPeResource(hoc, PeTypeRcData, ProductBlockResource);
    ASSERT_NE(block, nullptr);
    ProductInfo read;
    ASSERT_TRUE(ParseProductBlock(block->data, read, why)) << why;
    EXPECT_EQ(read.name, "H\u1ECD\x63 To\u00E1n");  // UTF-8, as Windows shows it
    EXPECT_EQ(read.welcomeName, "H\xE4\x63 To\xAAn");  // the font's bytes, as the page draws it
    EXPECT_EQ(read.defaultFolder, "C:\\hoctoan");
    EXPECT_EQ(read.slides, (std::vector<std::string>{"slide4.gif", "slide3.gif"}));
}

TEST_F(ProductMedia, TheDemoProductsFileShowsExactlyTodaysPages) {
    ASSERT_EQ(MakeMedia("plain", "").code, 0);
    ToolRun r = MakeMedia("demo", "--product '" + Source + "/demo-product/product.toml'");
    ASSERT_EQ(r.code, 0) << r.output;
    EXPECT_NE(Read(root + "/demo/Setup.exe"), Read(SetupExe)) << "the product block is not in Setup.exe";
    ASSERT_EQ(Install("plain", "plain"), 0);
    ASSERT_EQ(Install("demo", "demo"), 0);
    for (const char* page : Pages) EXPECT_TRUE(Shot("plain", page) == Shot("demo", page)) << page << " differs";
    EXPECT_TRUE(Shot("plain", "installation-successful") == Shot("demo", "installation-successful"));
    EXPECT_EQ(Read(root + "/demo-C/mavo/userinfo.inp"), Read(root + "/plain-C/mavo/userinfo.inp"));
    EXPECT_EQ(Read(root + "/demo-C/mavo/lesson.dat"), std::string(20000, 'L'));
}

TEST_F(ProductMedia, TwoProductsFromOneSetupBuildEachShowTheirOwn) {
    const std::string hoc = Source + "/tests/product/hoc_toan.toml";
    ToolRun r = MakeMedia("demo", "--product '" + Source + "/demo-product/product.toml'");
    ASSERT_EQ(r.code, 0) << r.output;
    r = MakeMedia("hoc", "--product '" + hoc + "'");
    ASSERT_EQ(r.code, 0) << r.output;
    ASSERT_EQ(Install("demo", "demo"), 0);
    ASSERT_EQ(Install("hoc", "hoc"), 0);

    // The preview of the second product shows the pages its media show.
    r = RunCommand("'" MAVO_MEDIA_EXE "' preview --product '" + hoc + "' --setup '" + SetupExe + "' --sim '" MAVO_SIM_EXE
                   "' --out '" + root + "/preview' 2>&1");
    ASSERT_EQ(r.code, 0) << r.output;
    for (const char* page : Pages) {
        std::string shown = Read(root + "/preview/" + std::string(page) + ".png");
        EXPECT_TRUE(Shot("hoc", page) == shown) << page << ": the preview differs from the installed media";
    }
    for (const char* more : {"copy-files-1", "installation-successful", "shortcut-not-made",
                             "cancelled", "folder-typed", "folder-not-made", "file-not-found", "file-not-found-in",
                             "file-not-found-copy", "installation-incomplete", "file-damaged-list",
                             "installation-incomplete-list"})
        EXPECT_TRUE(fs::exists(root + "/preview/" + std::string(more) + ".png")) << more << ".png is not in the preview";

    // Each product its own texts: the pages that carry product texts differ.
    for (const char* page : {"welcome", "licence", "user-details"})
        EXPECT_FALSE(Shot("demo", page) == Shot("hoc", page)) << page << " is the same for both products";
    // ... and its own folder, with its own defaults in the font's code page.
    EXPECT_EQ(Read(root + "/hoc-C/hoctoan/userinfo.inp"), "[User]\r\nL\xA2 Th\xDE Hoa\r\nHu\xD5\r\n[end]\r\n");
    EXPECT_EQ(Read(root + "/hoc-C/hoctoan/lesson.dat"), std::string(20000, 'L'));
    EXPECT_FALSE(fs::exists(root + "/hoc-C/mavo"));
    EXPECT_TRUE(fs::exists(root + "/demo-C/mavo/userinfo.inp"));
    EXPECT_FALSE(fs::exists(root + "/demo-C/hoctoan"));
}

// A product file with problems: every one named, nothing written.
TEST_F(ProductMedia, ABadProductFileWritesNothing) {
    Write(root + "/bad.toml", "[pages]\nwelcome_name = \"Chương trình Học Toán cho học sinh lớp 1 và 2\"\n[defaults]\nfolder = 'hoctoan'\n");
    ToolRun r = MakeMedia("bad", "--product '" + root + "/bad.toml'");
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.output.find("bad.toml:2: pages.welcome_name: 45 letters"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("bad.toml:4: defaults.folder: \"hoctoan\" is not a full path"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("refused: nothing was written"), std::string::npos) << r.output;
    EXPECT_FALSE(fs::exists(root + "/bad"));
}

}  // namespace
