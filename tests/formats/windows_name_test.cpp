// One table of Windows names, through the rule and through every room and
// tool that takes a name: the names packed files install as (the codec,
// and mavo-media's build of a payload folder), the product block Setup.exe
// reads, the installer's link writer, mavo-media's product checks, and a
// whole run in mavo-sim. The rows marked "before" are where the rooms used
// to disagree: one of them took the name, another refused it.
#include "tests/support/media_mutations.h"
#include "tests/support/our_program.h"
#include "tests/support/sim_world.h"
#include "tests/support/tool_run.h"

#include "codec/product_block.h"
#include "codec/stored_path.h"
#include "formats/windows_name.h"
#include "installer/installer_state.h"
#include "installer/product.h"
#include "installer/shortcut.h"
#include "platform/standin/shell_standin.h"
#include "tools/mavo-media/product_file.h"
#include "tools/mavo-media/setup_resources.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

using F = NameFault;

struct Case {
    std::string name;
    F asName;   // one name (a link's name, a picture)
    F asPath;   // a relative path ("\" between folders)
    const char* before;  // where the rooms disagreed, or nullptr
};

const std::string Long(256, 'a');

const Case Cases[] = {
    {"mavo.exe", F::None, F::None, nullptr},
    {"H\xE1\xBB\x8D\x63 MAVO", F::None, F::None, nullptr},  // Học MAVO
    {"bin\\mavo.exe", F::Reserved, F::None, nullptr},
    {"COM0", F::None, F::None, nullptr},
    {"LPT10.txt", F::None, F::None, nullptr},
    {"COM\xC2\xB9x", F::None, F::None, nullptr},
    {"CON", F::Device, F::Device, "the product block took it for a link's name"},
    {"nul .txt", F::Device, F::Device, "the product block took it"},
    {"Com1.ico", F::Device, F::Device, "the product block took it"},
    {"bin\\lpt9", F::Reserved, F::Device, "the product block took it for a program"},
    {"CONIN$", F::Device, F::Device, "the link writer, the product checks and the block took it"},
    {"conout$.lnk", F::Device, F::Device, "the link writer, the product checks and the block took it"},
    {"COM\xC2\xB9", F::Device, F::Device, "the link writer, the product checks and the block took it"},
    {"lpt\xC2\xB3.txt", F::Device, F::Device, "the link writer, the product checks and the block took it"},
    {"a\x7F" "b", F::Control, F::Control, "the link writer and the product checks took DEL"},
    {"a\x1B" "b", F::Control, F::Control, "the product block took it"},
    {"a.", F::TrailingDotOrSpace, F::TrailingDotOrSpace, "the product block took it"},
    {"a ", F::TrailingDotOrSpace, F::TrailingDotOrSpace, "the product block took it"},
    {"..", F::DotPart, F::DotPart, "the product block took it"},
    {"a\\..\\b", F::Reserved, F::DotPart, "the product block took it for a program"},
    {"a\\\\b", F::Reserved, F::Empty, "the product block took it for a program"},
    {"\\a", F::Reserved, F::Empty, "the product block took it for a program"},
    {"a:b", F::DriveOrStream, F::DriveOrStream, "the product block took it"},
    {"a|b", F::Reserved, F::Reserved, "the product block took it"},
    {"a*b", F::Reserved, F::Reserved, "the product block took it"},
    {"a<b>", F::Reserved, F::Reserved, "the product block took it"},
    {"a/b", F::Reserved, F::Reserved, "the product block took it for a program"},
    {"\xE2\x80\xAE" "exe.gpj", F::Hidden, F::Hidden, "the link writer and the product block took U+202E"},
    {"a\xE2\x80\x8B" "b", F::Hidden, F::Hidden, "the link writer and the product block took U+200B"},
    {"a\xC3\x28", F::NotUtf8, F::NotUtf8, "the link writer and the product block took bytes that are not UTF-8"},
    {Long, F::TooLong, F::TooLong, nullptr},
};

std::string Label(const Case& c) { return "\"" + (c.name.size() > 40 ? c.name.substr(0, 40) + "..." : c.name) + "\""; }

TEST(WindowsName, TheRuleNamesEachFault) {
    for (const Case& c : Cases) {
        SCOPED_TRACE(Label(c));
        EXPECT_EQ(WindowsFileNameVerdict(c.name, true).fault, c.asName);
        EXPECT_EQ(WindowsPathVerdict(c.name, true).fault, c.asPath);
    }
    // Without UTF-8 (media in the system's code page), bytes of 128 and
    // above are letters; the rest of the rule stands.
    EXPECT_TRUE(WindowsPathVerdict("a\xC3\x28", false).ok());
    EXPECT_TRUE(WindowsPathVerdict("\xE2\x80\xAE" "exe.gpj", false).ok());
    EXPECT_EQ(WindowsPathVerdict("CONIN$.txt", false).fault, F::Device);
    EXPECT_EQ(WindowsPathVerdict("a\\con\\b", false).part, "con");
}

// The codec, for the names packed files install as: refused exactly where
// the rule refuses a path.
TEST(WindowsName, StoredNamesKeepTheRule) {
    for (const Case& c : Cases) {
        SCOPED_TRACE(Label(c));
        EXPECT_EQ(StoredNameProblem(c.name, true).empty(), c.asPath == F::None) << StoredNameProblem(c.name, true);
    }
}

// The product block Setup.exe reads at start: a link's name, its program
// and a slide picture each keep the rule, as the product checks wrote them.
TEST(WindowsName, TheProductBlockKeepsTheRule) {
    for (const Case& c : Cases) {
        SCOPED_TRACE(Label(c));
        ResetProduct();
        ProductInfo p = Product, read;
        std::string why;
        p.shortcutName = c.name;
        bool fits = c.name.size() <= 100;
        EXPECT_EQ(ParseProductBlock(FormatProductBlock(p), read, why), c.asName == F::None && fits) << why;
        p = Product;
        p.shortcutProgram = c.name;
        fits = c.name.size() <= 200;
        EXPECT_EQ(ParseProductBlock(FormatProductBlock(p), read, why), c.asPath == F::None && fits) << why;
        p = Product;
        p.slides[0] = c.name;
        fits = c.name.size() <= 20;
        EXPECT_EQ(ParseProductBlock(FormatProductBlock(p), read, why), c.asName == F::None && fits) << why;
        if (c.name.find('/') != std::string::npos) continue;  // a folder takes "/" for "\\"
        p = Product;
        p.defaultFolder = "C:\\" + c.name;
        fits = c.name.size() <= 37;
        EXPECT_EQ(ParseProductBlock(FormatProductBlock(p), read, why), c.asPath == F::None && fits) << why;
    }
}

// The installer's link writer, in the sim world: a link is made exactly
// for the names the rule keeps, and no file for the rest.
TEST(WindowsName, TheLinkWriterKeepsTheRule) {
    for (const Case& c : Cases) {
        SCOPED_TRACE(Label(c));
        if (c.name.find('/') != std::string::npos || c.name.size() > 200) continue;  // no host file can be named so
        ResetWorld();
        const std::string drive = FreshFolder("formats-link");
        StandInSetDriveFolder('C', drive.c_str());
        const std::string programs = "C:\\Start Menu\\Programs";
        fs::create_directories(fs::path(drive) / "Start Menu" / "Programs");
        StandInSetShellFolder(ShellPrograms, programs.c_str());
        DestDir = "C:\\mavo\\";
        Product.shortcutName = c.name;
        CreateStartMenuShortcut();
        EXPECT_EQ(ShortcutsWritten().size(), c.asName == F::None ? 1u : 0u);
        std::size_t files = 0;
        for (auto it = fs::recursive_directory_iterator(drive); it != fs::recursive_directory_iterator(); ++it)
            files += it->is_regular_file() ? 1 : 0;
        EXPECT_EQ(files, c.asName == F::None ? 1u : 0u);
    }
}

// A TOML basic string of bytes: escapes for the controls, " and \.
std::string TomlString(const std::string& s) {
    std::string out = "\"";
    for (char ch : s) {
        auto u = static_cast<unsigned char>(ch);
        char esc[8];
        if (u < 0x20 || u == 0x7F) std::snprintf(esc, sizeof esc, "\\u%04X", u), out += esc;
        else if (ch == '"' || ch == '\\') out += '\\', out += ch;
        else out += ch;
    }
    return out + "\"";
}

class WindowsNameTools : public ::testing::Test {
protected:
    std::string root;
    void SetUp() override {
        root = (fs::temp_directory_path() / ("formats-names-" + std::to_string(::getpid()))).string();
        fs::remove_all(root);
        fs::create_directories(root);
    }
    void TearDown() override { fs::remove_all(root); }
    void Write(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }
};

// mavo-media's product checks, linked in and as the program: the shortcut's
// name refused exactly where the rule refuses it (a product file is UTF-8:
// the row that is not has no product file).
TEST_F(WindowsNameTools, TheProductChecksKeepTheRule) {
    fs::create_directories(root + "/payload");
    Write(root + "/payload/mavo.exe", "MZ");
    for (const Case& c : Cases) {
        if (c.asName == F::NotUtf8) continue;
        SCOPED_TRACE(Label(c));
        const std::string toml = root + "/product.toml";
        Write(toml, "[shortcut]\nname = " + TomlString(c.name) + "\n");
        ProductFile out;
        std::vector<std::string> problems;
        bool ok = LoadProductFile(toml, MAVO_SOURCE_DIR "/assets/media", out, problems);
        bool good = c.asName == F::None && c.name.size() <= 100;
        EXPECT_EQ(ok, good) << (problems.empty() ? "" : problems[0]);
        if (c.before == nullptr) continue;
        // The program too, for the rows where the rooms disagreed.
        ToolRun r = RunCommand("'" MAVO_MEDIA_EXE "' --payload '" + root + "/payload' --out '" + root + "/out' --product '" +
                               toml + "' 2>&1");
        EXPECT_EQ(r.code == 0, good) << r.output;
        if (!good) {
            EXPECT_NE(r.output.find("shortcut.name"), std::string::npos) << r.output;
        }
        fs::remove_all(root + "/out");
    }
}

// mavo-media's build of a payload folder: a file whose name the rule
// refuses is refused for its name, and nothing is written (a name the rule
// keeps may still be refused for another reason: it has no extension).
TEST_F(WindowsNameTools, MavoMediaRefusesTheStoredNamesTheRuleRefuses) {
    for (const Case& c : Cases) {
        // Names a Linux file can have, as one part.
        if (c.name.find_first_of("/\\") != std::string::npos || c.name == ".." || c.name.size() > 255) continue;
        SCOPED_TRACE(Label(c));
        fs::remove_all(root + "/payload");
        fs::create_directories(root + "/payload");
        Write(root + "/payload/" + c.name, "bytes");
        ToolRun r = RunCommand("'" MAVO_MEDIA_EXE "' --payload '" + root + "/payload' --out '" + root + "/out' 2>&1");
        const bool refused = r.output.find("not a plain Windows file name") != std::string::npos;
        EXPECT_EQ(refused, c.asPath != F::None) << r.output;
        if (refused) {
            EXPECT_NE(r.code, 0);
            EXPECT_FALSE(fs::exists(root + "/out"));
        }
        fs::remove_all(root + "/out");
    }
}

// A whole run in mavo-sim of media whose Setup.exe carries a link name the
// rule refuses (mavo-media would not write one; another tool might): the
// installer says its product block does not read, and installs nothing.
TEST_F(WindowsNameTools, ARunOnABlockWithABadLinkNameEndsAtItsStart) {
    for (const char* name : {"CONIN$", "COM\xC2\xB9", "a\x7F" "b"}) {
        SCOPED_TRACE(name);
        const fs::path media = root + "/media";
        fs::remove_all(media);
        mutations::MakeMedia(media);
        ResetProduct();
        ProductInfo p = Product;
        p.shortcutName = name;
        SetupEdits edits;
        edits.product = &p;
        std::string exe, why;
        ASSERT_TRUE(EditSetupBytes(tiny::TinyProgram(), edits, exe, why)) << why;
        Write((media / "Setup.exe").string(), exe);
        fs::remove_all(root + "/C");
        fs::create_directories(root + "/C/Users/an/desktop");
        Write(root + "/run.script", "await page WelcomePage\nkey Enter\n");
        ToolRun r = RunCommand("'" MAVO_SIM_EXE "' --cwd '" + media.string() + "' --drive 'C=" + root +
                               "/C' --env 'USERPROFILE=C:\\Users\\an' --script '" + root + "/run.script' 2>&1");
        EXPECT_NE(r.code, 0) << r.output;
        EXPECT_NE(r.output.find("product block does not read: shortcut-name"), std::string::npos) << r.output;
        EXPECT_EQ(FolderNames(root + "/C/Users/an/desktop"), std::vector<std::string>{});
        EXPECT_FALSE(fs::exists(root + "/C/mavo"));
    }
}

}  // namespace
