// The shell link writer, its links read back by an outside reader:
// Debian's lnkinfo (liblnk-utils).
#include "tests/support/lnk_info.h"
#include "tests/support/no_temporary.h"
#include "tests/support/sim_world.h"

#include "installer/shell_link.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;

class ShellLinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetWorld();
        dir = FreshFolder(std::string("lnk-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        StandInSetDriveFolder('C', dir.c_str());
    }
    std::string dir;
};

TEST_F(ShellLinkTest, OutsideReaderFindsEveryFieldAsWritten) {
    struct Case {
        const char* target;
        const char* workDir;
        const char* icon;
        const char* description;
        const char* link;
        const char* relative;  // "" when the link is on another drive
    };
    const Case cases[] = {
        {"C:\\mavo\\mavo.exe", "C:\\mavo", "C:\\mavo\\mavo.ico", "MAVO version Demo",
         "C:\\Users\\An\\Desktop\\MAVO.lnk", "..\\..\\..\\mavo\\mavo.exe"},
        {"C:\\Users\\Nguyễn\\Học tiếng Việt\\mavo.exe", "C:\\Users\\Nguyễn\\Học tiếng Việt",
         "C:\\Users\\Nguyễn\\Học tiếng Việt\\mavo.ico", "Chào mừng Bạn đến với MAVO",
         "C:\\Users\\Nguyễn\\Màn hình\\MAVO.lnk", "..\\Học tiếng Việt\\mavo.exe"},
        // "/" between folders, as the folder field takes it.
        {"C:/mavo/lessons/mavo.exe", "C:/mavo/lessons", "C:/mavo/lessons/mavo.ico", "MAVO", "C:\\MAVO.lnk",
         ".\\mavo\\lessons\\mavo.exe"},
        {"D:\\Ứng dụng\\mavo.exe", "D:\\Ứng dụng", "D:\\Ứng dụng\\mavo.ico", "MAVO",
         "C:\\Users\\An\\Desktop\\MAVO.lnk", ""},
        {"C:\\mavo.exe", "C:\\", "C:\\mavo.ico", "MAVO", "c:\\mavo.lnk", ".\\mavo.exe"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        std::string bytes = ShellLinkBytes({c.target, c.workDir, c.icon, c.description}, c.link);
        ASSERT_FALSE(bytes.empty());
        const std::string file = dir + "/case.lnk";
        WriteWholeFile(file, bytes);
        auto info = lnk::Info(file);
        auto windows = [](std::string p) {
            for (char& ch : p)
                if (ch == '/') ch = '\\';
            return p;
        };
        EXPECT_EQ(info["Local path"], windows(c.target)) << info["raw"];
        EXPECT_EQ(info["Working directory"], windows(c.workDir));
        EXPECT_EQ(info["Icon location"], windows(c.icon));
        EXPECT_EQ(info["Description"], c.description);
        EXPECT_EQ(info["Drive type"], "Fixed (3)");
        EXPECT_EQ(info["Icon index"], "0");
        if (*c.relative != '\0') EXPECT_EQ(info["Relative path"], c.relative);
        else EXPECT_EQ(info.count("Relative path"), 0u);
        // No time stamps: the same fields always give the same bytes.
        EXPECT_EQ(info["Creation time"], "Not set (0)");
        EXPECT_EQ(info["Modification time"], "Not set (0)");
        EXPECT_EQ(bytes, ShellLinkBytes({c.target, c.workDir, c.icon, c.description}, c.link));
        // lnkinfo 20181227 always reports 0 here, so the byte is read where
        // the format puts it: the window opens normally (SW_SHOWNORMAL).
        ASSERT_GT(bytes.size(), 0x40u);
        EXPECT_EQ(bytes.substr(0x3C, 4), std::string("\x01\0\0\0", 4));
    }
}

// The local path's code-page form, where readers without Unicode (Wine's
// start among them) find the target: as the caller has it, else "?" for
// each letter beyond ASCII. Read where the format puts it: LinkInfo right
// after the 76-byte header, its LocalBasePathOffset 16 bytes in.
TEST_F(ShellLinkTest, CodePagePathIsTheCallersElseQuestionMarks) {
    auto ansiPath = [](const std::string& bytes) {
        const std::size_t info = 0x4C;
        const auto at = [&](std::size_t k) { return static_cast<std::uint8_t>(bytes.at(k)); };
        std::size_t base = info + (at(info + 16) | at(info + 17) << 8 | at(info + 18) << 16 | at(info + 19) << 24);
        return std::string(bytes.c_str() + base);
    };
    struct Case {
        const char* target;
        const char* inCodePage;
        const char* want;
    };
    const Case cases[] = {
        {"C:\\mavo\\mavo.exe", "", "C:\\mavo\\mavo.exe"},
        {"C:\\Café\\mavo.exe", "C:\\Caf\xE9\\mavo.exe", "C:\\Caf\xE9\\mavo.exe"},
        {"C:/Café/mavo.exe", "C:/Caf\xE9/mavo.exe", "C:\\Caf\xE9\\mavo.exe"},
        {"C:\\Chương trình\\mavo.exe", "", "C:\\Ch??ng tr?nh\\mavo.exe"},
        {"C:\\Chương\\mavo.exe", "C:\\a\nb", "C:\\Ch??ng\\mavo.exe"},  // a control byte: not used
    };
    for (const Case& c : cases) {
        ShellLinkFields f{c.target, "C:\\", "", "MAVO", c.inCodePage};
        std::string bytes = ShellLinkBytes(f, "C:\\MAVO.lnk");
        ASSERT_FALSE(bytes.empty()) << c.target;
        EXPECT_EQ(ansiPath(bytes), c.want) << c.target;
        // The Unicode path, which Windows and lnkinfo take, is the target all the same.
        WriteWholeFile(dir + "/cp.lnk", bytes);
        std::string unicode = c.target;
        for (char& ch : unicode)
            if (ch == '/') ch = '\\';
        EXPECT_EQ(lnk::Info(dir + "/cp.lnk")["Local path"], unicode);
    }
}

TEST_F(ShellLinkTest, EmptyIconAndDescriptionAreLeftOut) {
    std::string bytes = ShellLinkBytes({"C:\\mavo\\mavo.exe", "C:\\mavo", "", ""}, "C:\\MAVO.lnk");
    ASSERT_FALSE(bytes.empty());
    WriteWholeFile(dir + "/bare.lnk", bytes);
    auto info = lnk::Info(dir + "/bare.lnk");
    EXPECT_EQ(info["Local path"], "C:\\mavo\\mavo.exe") << info["raw"];
    EXPECT_EQ(info.count("Icon location"), 0u);
    EXPECT_EQ(info.count("Description"), 0u);
    EXPECT_EQ(info.count("flag: Contains an icon location string"), 0u);
}

TEST_F(ShellLinkTest, PathsThatCannotBeLinkedGiveNoBytes) {
    const std::string long259 = "C:\\" + std::string(252, 'x') + ".exe";  // 259 UTF-16 units
    ASSERT_EQ(long259.size(), 259u);
    EXPECT_FALSE(ShellLinkBytes({long259, "C:\\", "", ""}, "C:\\a.lnk").empty());
    // The same length in Vietnamese letters: three bytes each in UTF-8, one unit in UTF-16.
    std::string wide259 = "C:\\";
    for (int i = 0; i < 252; ++i) wide259 += "ễ";
    wide259 += ".exe";
    EXPECT_FALSE(ShellLinkBytes({wide259, "C:\\", "", ""}, "C:\\a.lnk").empty());
    struct Case {
        std::string target, workDir, icon, link;
        const char* why;
    };
    const Case cases[] = {
        {long259 + "x", "C:\\", "", "C:\\a.lnk", "target past MAX_PATH"},
        {"mavo\\mavo.exe", "C:\\", "", "C:\\a.lnk", "relative target"},
        {"\\mavo\\mavo.exe", "C:\\", "", "C:\\a.lnk", "rooted, no drive"},
        {"C:mavo.exe", "C:\\", "", "C:\\a.lnk", "drive-relative target"},
        {"1:\\mavo.exe", "C:\\", "", "C:\\a.lnk", "no drive letter"},
        {"C:\\ma\xC3vo.exe", "C:\\", "", "C:\\a.lnk", "not UTF-8"},
        {"C:\\ma\xE1\xBB", "C:\\", "", "C:\\a.lnk", "cut UTF-8"},
        {"C:\\ma\xC0\xAFvo.exe", "C:\\", "", "C:\\a.lnk", "overlong UTF-8"},
        {"C:\\ma\nvo.exe", "C:\\", "", "C:\\a.lnk", "control character"},
        {"C:\\mavo.exe", "", "", "C:\\a.lnk", "no start-in folder"},
        {"C:\\mavo.exe", "C:\\", "mavo.ico", "C:\\a.lnk", "relative icon"},
        {"C:\\mavo.exe", "C:\\", "", "C:\\\xFF.lnk", "link name not UTF-8"},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(ShellLinkBytes({c.target, c.workDir, c.icon, "MAVO"}, c.link).empty()) << c.why;
}

TEST_F(ShellLinkTest, WriterReplacesAnEarlierLinkWholeAndLeavesNoTemporary) {
    const ShellLinkFields fields{"C:\\mavo\\mavo.exe", "C:\\mavo", "C:\\mavo\\mavo.ico", "MAVO"};
    fs::create_directories(fs::path(dir) / "Người dùng" / "Desktop");
    const fs::path file = fs::path(dir) / "Người dùng" / "Desktop" / "MAVO.lnk";
    WriteWholeFile(file.string(), std::string(5000, 'x'));
    ASSERT_TRUE(WriteShellLink("C:\\Người dùng\\Desktop\\MAVO.lnk", fields));
    EXPECT_EQ(ReadWholeFile(file.string()), ShellLinkBytes(fields, "C:\\Người dùng\\Desktop\\MAVO.lnk"));
    EXPECT_TRUE(NoTemporaryLeft(dir));
    // A folder that is not there, and fields that cannot be linked: false, nothing written.
    EXPECT_FALSE(WriteShellLink("C:\\nowhere\\MAVO.lnk", fields));
    EXPECT_FALSE(fs::exists(fs::path(dir) / "nowhere"));
    EXPECT_FALSE(WriteShellLink("C:\\Người dùng\\Desktop\\MAVO.lnk", {"mavo.exe", "C:\\", "", ""}));
    EXPECT_EQ(ReadWholeFile(file.string()), ShellLinkBytes(fields, "C:\\Người dùng\\Desktop\\MAVO.lnk"));
    EXPECT_TRUE(NoTemporaryLeft(dir));
}

}  // namespace
