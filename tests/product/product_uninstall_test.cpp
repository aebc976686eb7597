// A product of its own, from its product file, installed in mavo-sim and
// removed again by its uninstaller: the uninstaller takes its product from
// its own resources, so its folder, record and entry carry the product's
// name, and nothing of the product stays.
#include "tests/support/install_media.h"
#include "tests/support/tool_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const std::string SetupExe = MAVO_WIN32_SETUP;
const std::string Name = "H\u1ECD\x63 To\u00E1n";  // Học Toán, as tests/product/hoc_toan.toml names it
const std::string Key = "HocToan";                  // and its product.id

class ProductUninstall : public ::testing::Test {
protected:
    // Both stay empty when SetUp skips. TearDown still runs then, and its check for an empty root
    // keeps it from removing a path that was never set.
    fs::path root, driveC;

    void SetUp() override {
        if (!fs::exists(SetupExe)) GTEST_SKIP() << SetupExe << " is not built (the win32 preset)";
        // The process id and test name keep runs going on at the same time out of each other's
        // folders.
        root = fs::temp_directory_path() / ("product-uninstall-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        driveC = root / "C";
        for (const char* dir : {"payload", "C/Users/An/Desktop", "C/Users/An/AppData/Local",
                                "C/Users/An/AppData/Roaming/Microsoft/Windows/Start Menu/Programs"})
            fs::create_directories(root / dir);
        for (const char* f : {"hoctoan.exe", "hoctoan.ico"}) media::Write(root / "payload" / f, f);
        media::Write(root / "payload" / "lesson.dat", media::SampleText(5000, 4));
        // The media are built once; both cases of the test install from them. A failed build is
        // fatal here, so the test body never runs on half-made media.
        ToolRun r = RunCommand("'" MAVO_MEDIA_EXE "' --payload '" + root.string() + "/payload' --out '" +
                               root.string() + "/media' --setup '" + SetupExe + "' --product '" MAVO_SOURCE_DIR
                               "/tests/product/hoc_toan.toml' 2>&1");
        ASSERT_EQ(r.code, 0) << r.output;
    }
    void TearDown() override {
        if (!root.empty()) fs::remove_all(root);
    }

    ToolRun Sim(const std::string& args, const std::string& script) {
        // Every call overwrites the same run.script, so runs must follow one another. An empty
        // script means the run gets no keys at all.
        media::Write(root / "run.script", script);
        return RunCommand("'" MAVO_SIM_EXE "' --quiet --drive 'C=" + driveC.string() + "' --shots '" + root.string() +
                          "/shots' --env 'USERPROFILE=C:\\Users\\An' --script '" + root.string() + "/run.script' " +
                          args + " 2>&1");
    }
    std::vector<std::string> Files() const { return media::DriveFiles(driveC); }
    std::string Registry() const { return media::Read(driveC / "registry" / "HKCU.reg"); }
    fs::path UninstallFolder(const std::string& name) const { return driveC / "Users/An/AppData/Local" / name; }
};

// Esc on the user details page is enough to reach the shortcut question; Enter answers everything
// else.
const char* const InstallScript =
    "await page GraphicsCheckPage\nkey Enter\nawait page WelcomePage\nkey Enter\n"
    "await page LicencePage\nkey Enter\nawait page UserDetailsPage\nkey Esc\n"
    "await box  Create a shortcut\nkey Enter\nawait box Installation successful\nkey Enter\n";

// The entry and the record's folder are named by the product's key, the
// entry shows its name.
TEST_F(ProductUninstall, ItsUninstallerRemovesItUnderItsOwnKey) {
    // Silently, and by keys, where the boxes name the product as its
    // pages do ("Toán").
    struct Case {
        const char* args;
        const char* script;
        std::string output;
    } cases[] = {
        {"--args /S", "", "exit 0\n"},
        {"", "await box Uninstall\nkey Enter\nawait box Uninstall\nkey Enter\n",
         "page UninstallPage\nmsgbox \"Uninstall\" \"B\\xABn mu\\xE8n g\\xEC b\\xE1 H\\xE4c To\\xAAn kh\\xE1i m\\xAAy "
         "kh\\xA3ng ?\\x0DRemove H\\xE4c To\\xAAn from this computer?\" -> Yes\nmsgbox \"Uninstall\" \"\\xB7\\xA9 g\\xEC "
         "b\\xE1 H\\xE4c To\\xAAn.\\x0DH\\xE4c To\\xAAn has been removed.\" -> Ok\nexit 0\n"},
    };
    const std::string media = "--cwd '" + (root / "media").string() + "'";
    for (const Case& c : cases) {
        ToolRun r = Sim(media, InstallScript);
        ASSERT_EQ(r.code, 0) << r.output;
        ASSERT_TRUE(fs::exists(driveC / "hoctoan" / "lesson.dat"));
        EXPECT_TRUE(fs::exists(UninstallFolder(Key) / "Uninstall.exe"));
        EXPECT_FALSE(fs::exists(UninstallFolder(Name)));
        EXPECT_FALSE(fs::exists(UninstallFolder("MAVO")));
        const std::string record = media::Read(UninstallFolder(Key) / "install.rec");
        for (const std::string& line :
             {"product " + Key + "\r\n", std::string("folder C:\\hoctoan\r\n"),
              " C:\\Users\\An\\Desktop\\" + Name + ".lnk\r\n",
              "\r\nentry Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + Key + "\r\n"})
            EXPECT_NE(record.find(line), std::string::npos) << line << " in\n" << record;
        const std::string reg = Registry();
        for (const std::string& value :
             {"[Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + Key + "]\n",
              "\"DisplayName\"=\"" + Name + "\"\n", std::string("\"DisplayVersion\"=\"2.1\"\n"),
              std::string("\"InstallLocation\"=\"C:\\\\hoctoan\"\n"),
              "\"UninstallString\"=\"\\\"C:\\\\Users\\\\An\\\\AppData\\\\Local\\\\" + Key + "\\\\Uninstall.exe\\\"\"\n"})
            EXPECT_NE(reg.find(value), std::string::npos) << value << " in\n" << reg;

        // The media's folder names the product whose uninstaller runs.
        r = Sim(media + " --uninstall " + c.args, c.script);
        EXPECT_EQ(r.output, c.output);
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(Files(), std::vector<std::string>{});
        EXPECT_FALSE(fs::exists(UninstallFolder(Key)));
        EXPECT_FALSE(fs::exists(driveC / "hoctoan"));
        EXPECT_EQ(Registry(), "MAVO registry 1\n");
    }
}

}  // namespace
