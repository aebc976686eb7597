// Hostile names given to mavo-media as a publisher's shell gives them: a
// payload name holding a character that does not show as a letter is
// refused, naming the file and the code point; whatever the build, verify
// and list quote of their input reaches the terminal as text.
#include "tests/support/our_program.h"
#include "tests/support/sim_world.h"
#include "tests/support/tool_run.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <string>

namespace {

ToolRun Media(const std::string& args) { return RunCommand("(" + std::string(MAVO_MEDIA_EXE) + " " + args + ") 2>&1"); }

// The first byte a terminal would act on (a control byte but the line
// end, or the start of a character that does not show as a letter).
std::string RawControl(const std::string& out) {
    for (std::size_t i = 0; i < out.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(out[i]);
        if ((c < 0x20 && c != '\n') || c == 0x7F) return "byte " + std::to_string(c) + " at " + std::to_string(i);
        for (const char* hidden : {"\xE2\x80\xAE", "\xE2\x80\x8B", "\xE2\x80\xA8", "\xEF\xBB\xBF", "\xC2\x85"})
            if (out.compare(i, std::char_traits<char>::length(hidden), hidden) == 0) return "a hidden character at " + std::to_string(i);
    }
    return "";
}

class HostileNames : public ::testing::Test {
protected:
    void SetUp() override {
        dir = FreshFolder(std::string("hostile-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        WriteWholeFile(dir + "/Setup.exe", OurTinyProgram());
    }
    std::string dir;
};

TEST_F(HostileNames, PayloadNamesThatDoNotShowAsTheyAreAreRefused) {
    struct Case {
        std::string name;
        const char* shown;  // as the message quotes it
        const char* why;
    } cases[] = {
        {"a\xE2\x80\xAEtxt.exe", "\"a\\xE2\\x80\\xAEtxt.exe\"", "U+202E"},
        {"zero\xE2\x80\x8Bwidth.dat", "\"zero\\xE2\\x80\\x8Bwidth.dat\"", "U+200B"},
        {"line\xE2\x80\xA8sep.dat", "\"line\\xE2\\x80\\xA8sep.dat\"", "U+2028"},
        {"c1\xC2\x85.dat", "\"c1\\xC2\\x85.dat\"", "U+0085"},
        {"bom\xEF\xBB\xBF.dat", "\"bom\\xEF\\xBB\\xBF.dat\"", "U+FEFF"},
        {"iso\xE2\x81\xA6late.dat", "\"iso\\xE2\\x81\\xA6late.dat\"", "U+2066"},
        {"esc\x1B[2J.dat", "\"esc\\x1B[2J.dat\"", "a control byte"},
        {"cr\rlf\n.dat", "\"cr\\x0Dlf\\x0A.dat\"", "a control byte"},
        {"folder\xE2\x80\x8F/x.dat", "\"folder\\xE2\\x80\\x8F\"", "not a plain Windows folder name (the character U+200F"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        RunCommand("rm -rf '" + dir + "/payload' '" + dir + "/media'");
        ::mkdir((dir + "/payload").c_str(), 0777);
        WriteWholeFile(dir + "/payload/Hướng dẫn.txt", "kept");
        std::string path = dir + "/payload/" + c.name;
        if (std::size_t slash = c.name.find('/'); slash != std::string::npos)
            ::mkdir((dir + "/payload/" + c.name.substr(0, slash)).c_str(), 0777);
        WriteWholeFile(path, "x");
        ToolRun r = Media("--payload '" + dir + "/payload' --setup '" + dir + "/Setup.exe' --out '" + dir + "/media'");
        EXPECT_EQ(r.code, 1) << r.output;
        EXPECT_NE(r.output.find(std::string("mavo-media: payload ") + c.shown + ": "), std::string::npos) << r.output;
        EXPECT_NE(r.output.find(c.why), std::string::npos) << r.output;
        EXPECT_EQ(RawControl(r.output), "") << r.output;
        EXPECT_EQ(r.output.find("Hướng dẫn.txt"), std::string::npos) << r.output;
        struct stat st;
        EXPECT_NE(::stat((dir + "/media").c_str(), &st), 0) << "media written";
    }
    // Vietnamese letters are letters: such a payload makes media, and the
    // lines name the file as it is.
    RunCommand("rm -rf '" + dir + "/payload' && mkdir '" + dir + "/payload'");
    WriteWholeFile(dir + "/payload/Hướng dẫn.txt", "kept");
    ToolRun r = Media("--payload '" + dir + "/payload' --setup '" + dir + "/Setup.exe' --out '" + dir + "/media'");
    EXPECT_EQ(r.code, 0) << r.output;
    EXPECT_NE(r.output.find("Hướng dẫn.txt -> Hướng dẫn.txZ"), std::string::npos) << r.output;
}

// Media written by someone else: what verify and list quote of setup.inf
// and of the names stored in the packed files is text.
TEST_F(HostileNames, VerifyAndListQuoteTheMediaAsText) {
    ::mkdir((dir + "/payload").c_str(), 0777);
    WriteWholeFile(dir + "/payload/lesson.dat", "a lesson");
    ASSERT_EQ(Media("--payload '" + dir + "/payload' --setup '" + dir + "/Setup.exe' --out '" + dir + "/media'").code, 0);
    std::string inf = ReadWholeFile(dir + "/media/setup.inf");
    inf.insert(inf.find("lesson.daZ"), std::string("esc\x1B]0;title\x07.daZ\r\nrlo\xE2\x80\xAEZad.exe\r\nnul") +
                                           std::string(1, '\0') + "cut.daZ\r\n");
    WriteWholeFile(dir + "/media/setup.inf", inf);
    for (const char* run : {"verify", "list"}) {
        SCOPED_TRACE(run);
        ToolRun r = Media(std::string(run) + " '" + dir + "/media'");
        EXPECT_EQ(r.code, 1) << r.output;
        EXPECT_EQ(RawControl(r.output), "") << r.output;
        EXPECT_NE(r.output.find("esc\\x1B]0;title\\x07.daZ"), std::string::npos) << r.output;
        EXPECT_NE(r.output.find("rlo\\xE2\\x80\\xAEZad.exe"), std::string::npos) << r.output;
        EXPECT_NE(r.output.find("nul\\x00cut.daZ"), std::string::npos) << r.output;
    }
}

}  // namespace
