// mavo-pack run as a program, on native paths.
#include "support/sim_world.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#ifdef MAVO_PACK_EXE

namespace {

namespace fs = std::filesystem;

struct ToolRun {
    int code;
    std::string out;
    std::string err;
};

class MavoPackTest : public ::testing::Test {
protected:
    void SetUp() override { root = FreshFolder(::testing::UnitTest::GetInstance()->current_test_info()->name()); }
    ToolRun Tool(const std::string& args) {
        std::string cmd = std::string("cd '") + root + "' && '" MAVO_PACK_EXE "' " + args + " > out.txt 2> err.txt";
        int status = std::system(cmd.c_str());
        ToolRun r{WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadWholeFile(root + "/out.txt"),
              ReadWholeFile(root + "/err.txt")};
        fs::remove(root + "/out.txt");
        fs::remove(root + "/err.txt");
        return r;
    }
    std::string root;
};

std::string Sample(std::size_t n) {
    std::mt19937 gen(5);
    std::string s;
    while (s.size() < n) s += (gen() % 3 == 0) ? std::string(1, static_cast<char>(gen())) : "lesson text ";
    s.resize(n);
    return s;
}

TEST_F(MavoPackTest, PacksIntoASubFolderAndUnpacksUnderTheStoredName) {
    fs::create_directories(root + "/src/packed");
    fs::create_directories(root + "/install");
    std::string a = Sample(50000), b = Sample(10);
    WriteWholeFile(root + "/src/main.exe", a);
    WriteWholeFile(root + "/src/lesson.dat", b);

    ToolRun pack = Tool("pack --sub packed src/main.exe src/lesson.dat");
    EXPECT_EQ(pack.code, 0) << pack.err;
    EXPECT_EQ(pack.out,
              "Compress: main.exeCompress: packed\\main.exZ\n"
              "Compress: lesson.datCompress: packed\\lesson.daZ\n");
    ASSERT_TRUE(fs::exists(root + "/src/packed/main.exZ"));

    ToolRun info = Tool("info src/packed/main.exZ src/packed/lesson.daZ");
    EXPECT_EQ(info.code, 0) << info.err;
    EXPECT_EQ(info.out,
              "src/packed/main.exZ: main.exe, 50000 bytes\n"
              "src/packed/lesson.daZ: lesson.dat, 10 bytes\n");

    ToolRun unpack = Tool("unpack --into install src/packed/main.exZ src/packed/lesson.daZ");
    EXPECT_EQ(unpack.code, 0) << unpack.err;
    EXPECT_TRUE(ReadWholeFile(root + "/install/main.exe") == a);
    EXPECT_TRUE(ReadWholeFile(root + "/install/lesson.dat") == b);
}

TEST_F(MavoPackTest, BadFilesGiveAClearErrorAndExitCodeOne) {
    std::string header(260, '\0');
    std::string evil = header;
    evil[0] = 8;
    evil.replace(1, 8, "..\\x.exe");
    WriteWholeFile(root + "/short.exZ", header.substr(0, 100));
    WriteWholeFile(root + "/evil.exZ", evil);
    WriteWholeFile(root + "/readme", "x");
    std::string negative = header;
    negative[0] = 5;
    negative.replace(1, 5, "a.txt");
    negative.replace(256, 4, "\xFF\xFF\xFF\xFF");
    WriteWholeFile(root + "/neg.txZ", negative);
    struct Case {
        const char* args;
        const char* message;
    };
    const Case cases[] = {
        {"info missing.exZ", "mavo-pack: missing.exZ: no such file\n"},
        {"unpack missing.exZ", "mavo-pack: missing.exZ: no such file\n"},
        {"pack missing.exe", "mavo-pack: missing.exe: no such file\n"},
        {"info short.exZ", "mavo-pack: short.exZ: not a packed file: shorter than its 260-byte header\n"},
        {"unpack short.exZ", "mavo-pack: short.exZ: not a packed file: shorter than its 260-byte header\n"},
        {"unpack evil.exZ", "mavo-pack: evil.exZ: bad stored name \"..\\x5Cx.exe\": not a plain file name\n"},
        {"info neg.txZ", "mavo-pack: neg.txZ: damaged: a negative size (-1) in its header\n"},
        {"unpack neg.txZ", "mavo-pack: neg.txZ: damaged: a negative size (-1) in its header\n"},
        {"pack readme", "mavo-pack: readme: the packed name is the file itself (no extension, or one ending in Z); "
                        "use --sub DIR\n"},
    };
    for (const Case& c : cases) {
        ToolRun r = Tool(c.args);
        EXPECT_EQ(r.code, 1) << c.args;
        EXPECT_EQ(r.err, c.message) << c.args;
    }
    EXPECT_FALSE(fs::exists(root + "/x.exe"));
    EXPECT_FALSE(fs::exists(root + "/a.txt"));
    EXPECT_FALSE(fs::exists(fs::path(root).parent_path() / "x.exe"));
}

TEST_F(MavoPackTest, DamagedStreamIsReportedAndTheOtherFilesAreStillDone) {
    WriteWholeFile(root + "/a.txt", Sample(20000));
    WriteWholeFile(root + "/b.txt", Sample(300));
    ASSERT_EQ(Tool("pack a.txt b.txt").code, 0);
    std::string packed = ReadWholeFile(root + "/a.txZ");
    WriteWholeFile(root + "/a.txZ", packed.substr(0, packed.size() / 2));
    fs::create_directories(root + "/out");
    ToolRun r = Tool("unpack --into out a.txZ b.txZ");
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "mavo-pack: a.txZ: damaged: the packed data ends before the size in its header\n");
    EXPECT_FALSE(fs::exists(root + "/out/a.txt"));
    EXPECT_TRUE(ReadWholeFile(root + "/out/b.txt") == Sample(300));
}

TEST_F(MavoPackTest, HelpAndBadArguments) {
    ToolRun help = Tool("--help");
    EXPECT_EQ(help.code, 0);
    EXPECT_NE(help.out.find("usage: mavo-pack pack [--sub DIR] FILE..."), std::string::npos);
    EXPECT_EQ(Tool("").code, 2);
    EXPECT_EQ(Tool("squash x").code, 2);
    EXPECT_EQ(Tool("pack").code, 2);
    EXPECT_EQ(Tool("pack --sub").code, 2);
    EXPECT_EQ(Tool("unpack --into nowhere x.exZ").code, 1);
}

}  // namespace

#endif
