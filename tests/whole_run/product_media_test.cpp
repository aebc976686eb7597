// The product block in Setup.exe, installed in mavo-sim as users run it:
// a product's block puts its texts, defaults and pictures on the pages and
// its folder under C:; a block of the built-in product gives every frame
// as media without one; a damaged block installs nothing.
#include "installer/product.h"
#include "tests/support/our_program.h"
#include "tests/support/tool_run.h"
#include "tests/whole_run/run_fixture.h"

#include <png.h>

#include <functional>

namespace {

const std::string Sim = MAVO_SIM_EXE;
const std::string MediaTool = MAVO_MEDIA_EXE;

// The defaults, with a shot of every page and box.
const std::string ShotsScript =
    "await page GraphicsCheckPage\nwait 200\nshot check\nkey Enter\n"
    "await page WelcomePage\nwait 200\nshot welcome\nkey Enter\n"
    "await page LicencePage\nwait 200\nshot licence\nkey Enter\n"
    "await page UserDetailsPage\nwait 200\nshot details\nkey Esc\n"
    "await box  Create a shortcut\nwait 200\nshot shortcut\nkey Enter\n"
    "await box Installation successful\nwait 200\nshot done\nkey Enter\n";
const char* const Shots[] = {"check", "welcome", "licence", "details", "shortcut", "done"};

ProductInfo OtherProduct() {
    ResetProduct();
    ProductInfo p = Product;
    p.name = "Hoc Toan";
    p.title = "Hoc Toan 2";
    p.welcomeName = "Hoc Toan";
    p.licence = {"Ban phai dong y:", "", "      1. Mien phi."};
    p.credits = {"Le Van B", "Lop 5A"};
    p.email = "hoctoan@example.org";
    p.website = "example.org/hoctoan";  // the 20 bytes after "Website: "
    p.defaultName = "Le Van B";
    p.defaultPlace = "Hue";
    p.defaultFolder = "C:\\hoctoan";
    p.slides = {"slide3.gif", "mavo.gif"};
    return p;
}

// A screenshot read back by libpng: how many pixels of the text's blue lie
// in the rectangle from (x0, y0) to (x1, y1), exclusive; -1 if unreadable.
int BluePixels(const std::string& png, int x0, int y0, int x1, int y1) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) return -1;
    image.format = PNG_FORMAT_RGB;
    std::vector<unsigned char> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return -1;
    int count = 0;
    for (int y = y0; y < y1 && y < static_cast<int>(image.height); ++y)
        for (int x = x0; x < x1 && x < static_cast<int>(image.width); ++x) {
            const unsigned char* p = &rgb[(static_cast<std::size_t>(y) * image.width + x) * 3];
            if (p[0] < 64 && p[1] < 64 && p[2] > 128) ++count;
        }
    return count;
}

class ProductMedia : public ::testing::Test {
protected:
    void SetUp() override {
        root = FreshFolder(std::string("product-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(fs::path(root) / "payload");
        media::Write(fs::path(root) / "payload" / "mavo.exe", media::SampleText(30000, 7));
        media::Write(fs::path(root) / "payload" / "lesson.dat", media::SampleText(9000, 8));
    }

    // Media whose Setup.exe carries the product (none: no block), installed
    // with the script; the events.
    std::string Install(const std::string& name, const ProductInfo* product, const std::function<void(std::string&)>& spoil = {},
                        const std::string& script = ShotsScript) {
        // Without a product: the version resource alone, as the build's
        // own Setup.exe has it.
        ResetProduct();
        SetupEdits edits;
        edits.product = product != nullptr ? product : &Product;
        edits.productBlock = product != nullptr;
        std::string exe, why;
        EXPECT_TRUE(EditSetupBytes(TinyProgram(), edits, exe, why)) << why;
        if (spoil) spoil(exe);
        const std::string dir = root + "/" + name;
        media::Write(root + "/Setup-" + name + ".exe", exe);
        ToolRun made = RunCommand("'" + MediaTool + "' --payload '" + root + "/payload' --out '" + dir + "' --setup '" + root +
                                  "/Setup-" + name + ".exe' 2>&1");
        EXPECT_EQ(made.code, 0) << made.output;
        fs::create_directories(dir + "-C/Users/An/desktop");
        media::Write(root + "/shots.script", script);
        return RunCommand("'" + Sim + "' --cwd '" + dir + "' --drive 'C=" + dir + "-C' --shots '" + dir +
                          "-shots' --env USERPROFILE=C:\\\\Users\\\\An --script '" + root + "/shots.script' 2>/dev/null")
            .output;
    }

    std::string Shot(const std::string& name, const std::string& shot) const {
        return media::Read(root + "/" + name + "-shots/" + shot + ".png");
    }

    std::string root;
};

TEST_F(ProductMedia, TheProductsTextsDefaultsAndFolderAreOnThePages) {
    ProductInfo other = OtherProduct();
    std::string events = Install("other", &other);
    EXPECT_NE(events.find(SuccessEvent + "\nexit 0\n"), std::string::npos) << events;
    // Its defaults accepted: its folder, its name and place.
    const fs::path folder = fs::path(root) / "other-C" / "hoctoan";
    EXPECT_EQ(media::Read(folder / "lesson.dat"), media::SampleText(9000, 8));
    EXPECT_EQ(media::Read(folder / "userinfo.inp"), "[User]\r\nLe Van B\r\nHue\r\n[end]\r\n");
    EXPECT_FALSE(fs::exists(fs::path(root) / "other-C" / "mavo"));
    // The pages that show the product differ from the built-in product's;
    // the graphics check, which shows none of it, does not.
    events = Install("builtin", nullptr);
    ASSERT_NE(events.find(SuccessEvent), std::string::npos) << events;
    EXPECT_TRUE(Shot("other", "check") == Shot("builtin", "check"));
    for (const char* shot : {"welcome", "licence", "details"}) {
        EXPECT_FALSE(Shot("other", shot).empty()) << shot;
        EXPECT_TRUE(Shot("other", shot) != Shot("builtin", shot)) << shot;
    }
}

// "Hoc Toan" does not fit before the welcome window's border at x 576: line
// 1 ends after "trình", the name is line 2 by itself, and the wording's two
// other lines move down one, still above the buttons at y 280.
TEST_F(ProductMedia, AWelcomeNameTooLongForTheFirstLineHasALineOfItsOwn) {
    ProductInfo other = OtherProduct();
    ASSERT_NE(Install("long", &other).find(SuccessEvent), std::string::npos);
    ASSERT_NE(Install("builtin", nullptr).find(SuccessEvent), std::string::npos);
    const std::string wrapped = Shot("long", "welcome"), builtin = Shot("builtin", "welcome");
    // Line 1: "... trình" ends at x 512; with "MAVO." it runs on to 560.
    EXPECT_GT(BluePixels(wrapped, 240, 180, 512, 198), 100);
    EXPECT_EQ(BluePixels(wrapped, 512, 180, 576, 198), 0);  // the border itself is blue
    EXPECT_GT(BluePixels(builtin, 512, 180, 576, 198), 0);
    // Line 2: the name and its full stop, 9 cells from x 240.
    EXPECT_GT(BluePixels(wrapped, 240, 200, 312, 218), 20);
    EXPECT_EQ(BluePixels(wrapped, 312, 200, 576, 218), 0);
    // Line 4 is the last line of the wording only when the name wrapped.
    EXPECT_GT(BluePixels(wrapped, 240, 240, 576, 258), 20);
    EXPECT_EQ(BluePixels(builtin, 240, 240, 576, 258), 0);
    EXPECT_EQ(BluePixels(wrapped, 240, 258, 576, 280), 0);
}

// The notice of a display that cannot show the installer is Windows' own
// box: the product's name in it without the marks that its code page may
// lack, the product's e-mail after it.
TEST_F(ProductMedia, TheGraphicsNoticeNamesTheProductInPlainLetters) {
    ProductInfo other = OtherProduct();
    other.name = "H\u1ECD\x63 To\u00E1n \u0110\u1EA6U";  // Học Toán ĐẦU
    const std::string events = Install("notice", &other, {}, "await page GraphicsCheckPage\n");
    EXPECT_NE(events.find("card doesn't surport Hoc Toan DAU Graphic Mode.\\x0DBan khong the tiep tuc voi Hoc Toan DAU vi "
                          "card man hinh\\x0Dkhong ho tro che do do hoa cua Hoc Toan DAU.\\x0DLien he: hoctoan@example.org\""),
              std::string::npos)
        << events;
    EXPECT_EQ(events.find("MAVO"), std::string::npos) << events;
}

TEST_F(ProductMedia, TheBuiltInProductsBlockGivesEveryFrameAsNoBlock) {
    ResetProduct();
    ProductInfo builtin = Product;
    std::string with = Install("with", &builtin), without = Install("without", nullptr);
    EXPECT_EQ(with, without);
    EXPECT_NE(with.find(SuccessEvent + "\nexit 0\n"), std::string::npos) << with;
    for (const char* shot : Shots) {
        EXPECT_FALSE(Shot("with", shot).empty()) << shot;
        EXPECT_TRUE(Shot("with", shot) == Shot("without", shot)) << shot;
    }
    EXPECT_TRUE(Shot("with", "final") == Shot("without", "final"));
}

TEST_F(ProductMedia, ADamagedBlockInstallsNothing) {
    ProductInfo other = OtherProduct();
    struct Case {
        const char* what;
        std::function<void(std::string&)> spoil;
        const char* why;
    } cases[] = {
        {"its first line", [](std::string& exe) { exe[exe.find("MAVO product 1") + 13] = '2'; }, "not a product block"},
        {"a key", [](std::string& exe) { exe[exe.find("\r\nwelcome ") + 2] = 'W'; }, "no welcome line"},
        {"its folder", [](std::string& exe) { exe[exe.find("C:\\hoctoan")] = '1'; }, "default-folder is not a full path"},
        {"its end", [](std::string& exe) { exe[exe.find("\r\nend\r\n") + 2] = 'E'; }, "no end line"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string events = Install("damaged", &other, c.spoil);
        EXPECT_EQ(events.rfind("box \"Setup\" \"file damaged: Setup.exe\\x0DIts product block does not read: ", 0), 0u) << events;
        EXPECT_NE(events.find(c.why), std::string::npos) << events;
        EXPECT_NE(events.find("Nothing was installed.\" -> Ok\nexit 1603\n"), std::string::npos) << events;
        EXPECT_EQ(events.find("page "), std::string::npos) << events;
        EXPECT_FALSE(fs::exists(fs::path(root) / "damaged-C" / "hoctoan"));
        EXPECT_FALSE(fs::exists(fs::path(root) / "damaged-C" / "mavo"));
    }
}

}  // namespace
