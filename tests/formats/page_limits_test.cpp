// The page limits, one value each: a text of the product at its limit and
// one past it, through mavo-media's product checks and the product block
// Setup.exe reads; both keep the same value. The rows marked "before" are
// where the block took more than the checks (and than the page shows).
#include "codec/product_block.h"
#include "formats/page_limits.h"
#include "installer/product.h"
#include "tools/mavo-media/product_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace fs = std::filesystem;

namespace {

struct Case {
    const char* what;
    int limit;
    std::function<std::string(int)> toml;             // the product file's line for a text of n bytes
    std::function<void(ProductInfo&, int)> block;     // the block's field of n bytes
    const char* before;
};

std::string X(int n) { return std::string(static_cast<std::size_t>(n), 'x'); }

const Case Cases[] = {
    {"a licence line", limits::LicenceBytes, [](int n) { return "[pages]\nlicence = [\"" + X(n) + "\"]\n"; },
     [](ProductInfo& p, int n) { p.licence[0] = X(n); }, "the block took up to 80 bytes"},
    {"credit line 2", limits::CreditBesideContactBytes, [](int n) { return "[pages]\ncredits = [\"" + X(n) + "\"]\n"; },
     [](ProductInfo& p, int n) { p.credits[0] = X(n); }, "the block took up to 30 bytes"},
    {"credit line 3", limits::CreditBesideContactBytes,
     [](int n) { return "[pages]\ncredits = [\"a\", \"" + X(n) + "\"]\n"; },
     [](ProductInfo& p, int n) { p.credits[1] = X(n); }, "the block took up to 30 bytes"},
    {"credit line 4", limits::CreditLastBytes, [](int n) { return "[pages]\ncredits = [\"a\", \"b\", \"" + X(n) + "\"]\n"; },
     [](ProductInfo& p, int n) { p.credits[2] = X(n); }, nullptr},
    {"the email", limits::EmailBytes, [](int n) { return "[product]\nemail = \"" + X(n - 2) + "@x\"\n"; },
     [](ProductInfo& p, int n) { p.email = X(n - 2) + "@x"; }, "the block took up to 255 bytes"},
    {"the website", limits::WebsiteBytes, [](int n) { return "[product]\nwebsite = \"" + X(n) + "\"\n"; },
     [](ProductInfo& p, int n) { p.website = X(n); }, "the block took up to 255 bytes"},
    {"the welcome name", limits::WelcomeNameBytes, [](int n) { return "[pages]\nwelcome_name = \"" + X(n) + "\"\n"; },
     [](ProductInfo& p, int n) { p.welcomeName = X(n); }, "the block took up to 255 bytes"},
    {"the title", limits::TitleBytes, [](int n) { return "[pages]\ntitle = \"" + X(n) + "\"\n"; },
     [](ProductInfo& p, int n) { p.title = X(n); }, "the block took up to 255 bytes"},
    {"a default", limits::DefaultBytes, [](int n) { return "[defaults]\nname = \"" + X(n) + "\"\n"; },
     [](ProductInfo& p, int n) { p.defaultName = X(n); }, nullptr},
    {"the shortcut's name", limits::ShortcutNameBytes, [](int n) { return "[shortcut]\nname = \"" + X(n) + "\"\n"; },
     [](ProductInfo& p, int n) { p.shortcutName = X(n); }, "the block took up to 255 bytes"},
    {"the shortcut's program", limits::ShortcutPathBytes,
     [](int n) { return "[shortcut]\nprogram = \"" + X(n - 4) + ".exe\"\n"; },
     [](ProductInfo& p, int n) { p.shortcutProgram = X(n - 4) + ".exe"; }, "the block took up to 255 bytes"},
    {"the publisher", limits::WindowsTextBytes, [](int n) { return "[product]\npublisher = \"" + X(n) + "\"\n"; },
     [](ProductInfo& p, int n) { p.publisher = X(n); }, "the block took up to 255 bytes"},
};

TEST(PageLimits, TheProductChecksAndTheBlockKeepOneValue) {
    const fs::path dir = fs::temp_directory_path() / ("formats-limits-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string toml = (dir / "product.toml").string();
    for (const Case& c : Cases) {
        for (int n : {c.limit, c.limit + 1}) {
            SCOPED_TRACE(std::string(c.what) + " of " + std::to_string(n) + " bytes");
            const bool fits = n <= c.limit;
            std::ofstream(toml, std::ios::binary) << c.toml(n);
            ProductFile out;
            std::vector<std::string> problems;
            EXPECT_EQ(LoadProductFile(toml, MAVO_SOURCE_DIR "/assets/media", out, problems), fits) << (problems.empty() ? "" : problems[0]);
            ResetProduct();
            ProductInfo p = Product, read;
            c.block(p, n);
            std::string why;
            EXPECT_EQ(ParseProductBlock(FormatProductBlock(p), read, why), fits) << why;
        }
    }
    fs::remove_all(dir);
}

// The page's own geometry gives the values: the licence text starts at
// x 220 and the form's border at 676, 8 pixels a letter.
TEST(PageLimits, TheLicenceLineIsWhatThePageHolds) {
    EXPECT_EQ(limits::LicenceBytes, 57);
    ResetProduct();
    for (const std::string& line : Product.licence) EXPECT_LE(line.size(), 57u) << line;
    ProductInfo read;
    std::string why;
    EXPECT_TRUE(ParseProductBlock(FormatProductBlock(Product), read, why)) << why;
}

}  // namespace
