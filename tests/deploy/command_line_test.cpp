// Setup.exe's command line as deployment tools write it.
#include "installer/command_line.h"

#include <gtest/gtest.h>

namespace {

TEST(CommandLine, SplitsAsWindowsRunTimeSplits) {
    struct Case {
        const char* line;
        std::vector<std::string> args;
    } cases[] = {
        {"", {}},
        {"  /S\t /D=x  ", {"/S", "/D=x"}},
        {"\"/NAME=Nguyễn Văn An\" /S", {"/NAME=Nguyễn Văn An", "/S"}},
        {"/NAME=\"Nguyễn Văn An\"", {"/NAME=Nguyễn Văn An"}},
        {"a\\\\\\\"b", {"a\\\"b"}},          // 2n+1 backslashes before a quote: n and the quote
        {"\"a\\\\\" b", {"a\\", "b"}},        // 2n: n, and the quote closes
        {"a\\b\\c", {"a\\b\\c"}},            // backslashes without a quote stay
        {"\"say \"\"hi\"\"\"", {"say \"hi\""}},  // "" inside quotes is a quote
        {"\"\"", {""}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> got;
        for (const CommandArgument& a : SplitCommandLine(c.line)) got.push_back(a.text);
        EXPECT_EQ(got, c.args) << c.line;
    }
}

TEST(CommandLine, TakesEverySwitchWithoutRegardToCase) {
    SetupOptions o;
    std::string why;
    ASSERT_TRUE(ParseSetupCommandLine("/s /noShortcut /AllUsers /name=An /Place=\"Huế\" /log=C:\\l.txt", o, why)) << why;
    EXPECT_TRUE(o.silent);
    EXPECT_TRUE(o.noShortcut);
    EXPECT_TRUE(o.allUsers);
    EXPECT_FALSE(o.currentUser);
    EXPECT_FALSE(o.hasFolder);
    EXPECT_EQ(o.name, "An");
    EXPECT_EQ(o.place, "Huế");
    EXPECT_EQ(o.log, "C:\\l.txt");
    SetupOptions h;
    EXPECT_TRUE(ParseSetupCommandLine("/?", h, why));
    EXPECT_TRUE(h.help);
}

// As NSIS takes it: the rest of the line, spaces and all, unless the
// whole argument was quoted.
TEST(CommandLine, TheFolderIsTheRestOfTheLine) {
    struct Case {
        const char* line;
        const char* folder;
        bool silent;
    } cases[] = {
        {"/S /D=C:\\Trường học\\Toán lớp 1", "C:\\Trường học\\Toán lớp 1", true},
        {"/D=C:\\a b /S", "C:\\a b /S", false},  // what follows /D= is the folder's
        {"/d=C:\\x   ", "C:\\x", false},
        {"/D=\"C:\\a b\"", "C:\\a b", false},
        {"\"/D=C:\\a b\" /S", "C:\\a b", true},
    };
    for (const Case& c : cases) {
        SetupOptions o;
        std::string why;
        ASSERT_TRUE(ParseSetupCommandLine(c.line, o, why)) << c.line << ": " << why;
        EXPECT_TRUE(o.hasFolder);
        EXPECT_EQ(o.folder, c.folder) << c.line;
        EXPECT_EQ(o.silent, c.silent) << c.line;
    }
}

TEST(CommandLine, BadLinesAreNamedAndKeepWhatWasSilent) {
    struct Case {
        const char* line;
        const char* why;
        bool silent;
    } cases[] = {
        {"/S /X", "unknown switch /X", true},
        {"/Silent", "unknown switch /Silent", false},
        {"setup.exe", "unknown switch setup.exe", false},
        {"/NAME=a /NAME=b /S", "/NAME= is given twice", true},
        {"/LOG=", "/LOG= names no file", false},
        {"/D=", "/D= names no folder", false},
        {"/ALLUSERS /CURRENTUSER", "/ALLUSERS and /CURRENTUSER together", false},
    };
    for (const Case& c : cases) {
        SetupOptions o;
        std::string why;
        EXPECT_FALSE(ParseSetupCommandLine(c.line, o, why)) << c.line;
        EXPECT_EQ(why, c.why) << c.line;
        EXPECT_EQ(o.silent, c.silent) << c.line;
    }
}

}  // namespace
