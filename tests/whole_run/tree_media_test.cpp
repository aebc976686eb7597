// A payload tree with names in Vietnamese, made into media by mavo-media
// and installed by mavo-sim as a user would: every file lands, byte for
// byte, under its own name in its own folder; hostile stored paths write
// nothing outside the destination folder.
#include "tests/support/tool_run.h"
#include "codec/checksum_list.h"
#include "tests/support/our_program.h"
#include "tests/whole_run/run_fixture.h"

#include <map>

namespace {

const std::string Sim = MAVO_SIM_EXE;
const std::string MediaTool = MAVO_MEDIA_EXE;

const std::string Defaults =
    "await page GraphicsCheckPage\nkey Enter\nawait page WelcomePage\nkey Enter\n"
    "await page LicencePage\nkey Enter\nawait page UserDetailsPage\nkey Esc\n"
    "await box  Create a shortcut\nkey Enter\nawait box Installation successful\nkey Enter\n";

// Every file below a folder by its path ("a/b.txt") and its bytes.
std::map<std::string, std::string> Files(const fs::path& dir) {
    std::map<std::string, std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        if (e.is_regular_file()) out[fs::relative(e.path(), dir).string()] = media::Read(e.path());
    return out;
}

class TreeMedia : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::path(FreshFolder(std::string("tree-") + ::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::create_directories(root / "C" / "Users" / "An" / "desktop");
    }
    // mavo-media's exit code and output.
    ToolRun Make(const fs::path& payload, const fs::path& out) {
        // A Setup.exe of ours, so the media do not need the win32 build.
        media::Write(root / "Setup.exe", OurTinyProgram());
        return RunCommand("'" + MediaTool + "' --payload '" + payload.string() + "' --out '" + out.string() + "' --setup '" +
                          (root / "Setup.exe").string() + "' 2>&1");
    }
    std::string Install(const fs::path& mediaDir, const std::string& script, int& code) {
        media::Write(root / "run.script", script);
        ToolRun r = RunCommand("'" + Sim + "' --cwd '" + mediaDir.string() + "' --drive 'C=" + (root / "C").string() +
                               "' --shots '" + (root / "shots").string() +
                               "' --env USERPROFILE=C:\\\\Users\\\\An --quiet --script '" + (root / "run.script").string() +
                               "' 2>&1");
        code = r.code;
        return r.output;
    }
    fs::path root;
};

// Three levels below the destination, Vietnamese letters in files and
// folders, a toned capital the font lacks, an empty file.
const std::map<std::string, std::string> Tree = {
    {"mavo.exe", media::SampleText(30000, 1)},
    {"Hướng dẫn.txt", "Đọc tôi trước\r\n"},
    {"empty.dat", ""},
    {"docs/readme.txt", media::SampleText(5000, 2)},
    {"bài học/bài 1.dat", media::SampleText(20000, 3)},
    {"bài học/chương 2/bài 2.dat", media::SampleText(9000, 4)},
    {"bài học/chương 2/phụ lục/Ước lượng.txt", "ước lượng\r\n"},
    {"bài học/chương 2/phụ lục/Ấn bản.txt", std::string(300, '\x7f')},
};

void WriteTree(const fs::path& dir, const std::map<std::string, std::string>& files) {
    for (const auto& [path, bytes] : files) {
        fs::create_directories((dir / path).parent_path());
        media::Write(dir / path, bytes);
    }
}

TEST_F(TreeMedia, AVietnameseTreeInstallsByteForByteInItsFolders) {
    WriteTree(root / "payload", Tree);
    ToolRun made = Make(root / "payload", root / "media");
    ASSERT_EQ(made.code, 0) << made.output;
    // The list says the names are UTF-8; each packed file lies in the
    // folders of its file, named with "\".
    std::string list = media::Read(root / "media" / "setup.inf");
    EXPECT_EQ(list.substr(0, list.find("\r\n", 19) + 2),
              "MAVO install list\r\none packed payload file a line, up to [end]; names in UTF-8\r\n");
    EXPECT_NE(list.find("\r\nbài học\\chương 2\\phụ lục\\Ước lượng.txZ\r\n"), std::string::npos) << list;
    EXPECT_TRUE(fs::is_regular_file(root / "media" / "bài học" / "chương 2" / "phụ lục" / "Ước lượng.txZ"));
    ToolRun verified = RunCommand("'" + MediaTool + "' verify '" + (root / "media").string() + "' 2>&1");
    EXPECT_EQ(verified.code, 0) << verified.output;
    EXPECT_NE(verified.output.find("ok   bài học\\chương 2\\bài 2.daZ: installs as bài học\\chương 2\\bài 2.dat"),
              std::string::npos)
        << verified.output;

    int code = -1;
    std::string events = Install(root / "media", Defaults, code);
    EXPECT_EQ(code, 0) << events;
    EXPECT_NE(events.find(SuccessEvent), std::string::npos) << events;
    auto installed = Files(root / "C" / "mavo");
    EXPECT_EQ(installed.erase("userinfo.inp"), 1u);
    EXPECT_TRUE(installed == Files(root / "payload"));
    EXPECT_EQ(installed.size(), Tree.size());
}

// Media that someone made by hand to write elsewhere: each stored path is
// a damaged packed file, and nothing appears outside the destination
// folder; the files before it are installed.
TEST_F(TreeMedia, HostileStoredPathsWriteNothingOutsideTheDestination) {
    const std::string hostile[] = {"..\\x",       "C:\\x",    "\\x", "con\\x", "a.\\x", "sub\\..\\..\\x",
                                   std::string(150, 'd') + "\\" + std::string(100, 'n')};
    for (const std::string& name : hostile) {
        SCOPED_TRACE(name.substr(0, 20));
        fs::remove_all(root / "media");
        fs::remove_all(root / "C");
        fs::create_directories(root / "C" / "Users" / "An" / "desktop");
        fs::create_directories(root / "media");
        media::WriteInstallerFiles(root / "media");
        media::Write(root / "media" / "a.txZ", media::Packed("a.txt", "first"));
        media::Write(root / "media" / "x.daZ", media::Packed(name, "hostile"));
        media::Write(root / "media" / "setup.inf", media::InstallList({"a.txZ", "x.daZ"}, true));
        int code = -1;
        std::string events = Install(root / "media", Defaults, code);
        EXPECT_EQ(events.find(SuccessEvent), std::string::npos) << events;
        // Only the user's details, the first file and the shortcut.
        std::vector<std::string> tree;
        for (const auto& e : fs::recursive_directory_iterator(root / "C"))
            if (!e.is_directory()) tree.push_back(fs::relative(e.path(), root / "C").string());
        std::sort(tree.begin(), tree.end());
        EXPECT_EQ(tree, (std::vector<std::string>{"Users/An/desktop/MAVO.lnk", "mavo/a.txt", "mavo/userinfo.inp"}))
            << events;
        EXPECT_FALSE(fs::exists(root / "x"));
        EXPECT_FALSE(fs::exists(root / "media" / "x"));
    }
}

// The boxes name a missing file of UTF-8 media in the font's letters.
TEST_F(TreeMedia, BoxesShowAUtf8NameInTheFontsLetters) {
    WriteTree(root / "payload", {{"mavo.exe", "exe"}, {"bài học/bài 1.dat", "one"}});
    ASSERT_EQ(Make(root / "payload", root / "media").code, 0);
    // A listed file that is not there; unchecked media (no list, and no
    // seal that would require one), so that the list may name it.
    std::string list = media::Read(root / "media" / "setup.inf");
    list.insert(list.rfind("[end]"), "bài học\\thiếu.txZ\r\n");
    media::Write(root / "media" / "setup.inf", list);
    ASSERT_TRUE(UnsealSetup(root / "media"));
    fs::remove(root / "media" / "setup.crc");
    std::string script = Defaults;
    script.insert(script.find("await box Installation"),
                  "await box file not found\nkey Enter\nawait box in\nkey Enter\nawait box file not found\nkey Enter\n");
    int code = -1;
    std::string events = Install(root / "media", script, code);
    EXPECT_EQ(code, 0) << events;
    const std::string shown = "msgbox \"file not found\" \"b\\xA7i h\\xE4c\\\\thi\\xD5u.txZ\" -> Ok";
    std::size_t first = events.find(shown);
    ASSERT_NE(first, std::string::npos) << events;
    EXPECT_NE(events.find(shown, first + 1), std::string::npos) << events;
    EXPECT_EQ(media::Read(root / "C" / "mavo" / "bài học" / "bài 1.dat"), "one");
}

}  // namespace
