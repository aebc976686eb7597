// mavo-media on payload trees and names beyond ASCII, and on the flat
// ASCII payloads of before, whose media must not change by a byte.
#include "tests/support/install_media.h"
#include "tests/support/sim_world.h"
#include "tests/support/our_program.h"
#include "tests/support/tool_run.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>

namespace {

namespace fs = std::filesystem;

ToolRun Media(const std::string& args) { return RunCommand(std::string(MAVO_MEDIA_EXE) + " " + args + " 2>&1"); }

std::string Sha256(const std::string& path) {
    ToolRun r = RunCommand("sha256sum '" + path + "'");
    return r.output.substr(0, 64);
}

// A flat payload of ASCII names: its media as the mavo-media of before
// the trees made them (the SHA-256 of each file that depends on the
// payload; setup.crc has a format of its own).
TEST(MavoMediaTrees, AFlatAsciiPayloadMakesTheSameMediaAsBefore) {
    std::string dir = FreshFolder("media-flat-as-before");
    fs::create_directories(dir + "/payload");
    const std::map<std::string, std::string> files = {
        {"mavo.exe", media::NoisyWords(1, 70000, 7)},
        {"lesson01.dat", media::NoisyWords(2, 200000, 7)},
        {"Readme.txt", "MAVO\r\n"},
        {"empty.dat", ""},
        {"mavo.ico", std::string(766, '\x11')},
    };
    for (const auto& [name, bytes] : files) WriteWholeFile(dir + "/payload/" + name, bytes);
    // Packed as before: stored files (of which these tiny ones would be two)
    // are newer than these digests.
    ToolRun r = Media("--no-store --payload " + dir + "/payload --out " + dir + "/media");
    ASSERT_EQ(r.code, 0) << r.output;
    const std::map<std::string, std::string> before = {
        {"setup.inf", "af8cf9460f7156c743689eda259206e2ee85574ce7c0b9e592cd682fdaaa61ce"},
        {"Readme.txZ", "075c556a316845c0dfcc6934c585b10bec5f93274027e001679e7087eb4b0701"},
        {"empty.daZ", "e4c613fe27e42f872a898cf118cea06816d8db0ff026cd3a8a7fe265b0b52b03"},
        {"lesson01.daZ", "3490eba422b426586273ac075f6bd6934690b005d816a322d0812178255da046"},
        {"mavo.exZ", "323d967af221b83fc6c3be43f2061f6118792c8b3029398b22bb2bbf0ac8bb52"},
        {"mavo.icZ", "221edb184edc530dd4ba9b7bb7e4f35af3450917378c8b3fa58ddb7a2f142472"},
    };
    for (const auto& [name, digest] : before) EXPECT_EQ(Sha256(dir + "/media/" + name), digest) << name;
}

void WriteTree(const std::string& dir, const std::map<std::string, std::string>& files) {
    for (const auto& [path, bytes] : files) {
        fs::create_directories(fs::path(dir + "/" + path).parent_path());
        WriteWholeFile(dir + "/" + path, bytes);
    }
}

// The media's own folders and files, without the installer's.
std::vector<std::string> PayloadPart(const std::string& media) {
    std::vector<std::string> out;
    for (const std::string& e : Tree(media))
        if (e.find('/') != std::string::npos || e.back() == 'Z' || e == "setup.inf" || fs::is_directory(media + "/" + e))
            out.push_back(e);
    return out;
}

// A newer media replaces an earlier tree: the folders it no longer needs
// go, and what is not of the earlier media is refused, at any depth.
TEST(MavoMediaTrees, ATreeReplacesAnEarlierTreeAndRefusesStrays) {
    std::string dir = FreshFolder("media-tree-again");
    WriteTree(dir + "/one", {{"mavo.exe", "1"}, {"a/b/c/deep.txt", "deep"}, {"a/top.txt", "top"}});
    ASSERT_EQ(Media("--payload " + dir + "/one --out " + dir + "/media").code, 0);
    EXPECT_EQ(PayloadPart(dir + "/media"),
              (std::vector<std::string>{"a", "a/b", "a/b/c", "a/b/c/deep.txZ", "a/top.txZ", "mavo.exZ", "setup.inf"}));
    WriteTree(dir + "/two", {{"mavo.exe", "2"}, {"a/other.txt", "other"}});
    ToolRun r = Media("--payload " + dir + "/two --out " + dir + "/media");
    ASSERT_EQ(r.code, 0) << r.output;
    EXPECT_EQ(PayloadPart(dir + "/media"), (std::vector<std::string>{"a", "a/other.txZ", "mavo.exZ", "setup.inf"}));

    auto before = Tree(dir + "/media");
    WriteWholeFile(dir + "/media/a/notes.txt", "the publisher's");
    ::mkdir((dir + "/media/a/empty").c_str(), 0777);
    ::symlink("/etc", (dir + "/media/a/etc").c_str());
    r = Media("--payload " + dir + "/one --out " + dir + "/media");
    EXPECT_EQ(r.code, 1) << r.output;
    for (const char* named : {"\"a/notes.txt\"", "\"a/empty\" (a folder)", "\"a/etc\" (a link)"})
        EXPECT_NE(r.output.find(named), std::string::npos) << named << "\n" << r.output;
    EXPECT_EQ(ReadWholeFile(dir + "/media/a/notes.txt"), "the publisher's");
    EXPECT_EQ(ReadWholeFile(dir + "/media/mavo.exZ").substr(1, 8), "mavo.exe");
}

// verify applies the installer's own rule to every stored name, and
// knows what the installer cannot: names beyond ASCII on media that do
// not say they are UTF-8 install under other names. An unlisted packed
// file is one the installer leaves alone: a note.
TEST(MavoMediaTrees, VerifyChecksEachNameInstallsAsItIsNamed) {
    std::string dir = FreshFolder("media-tree-verify");
    WriteTree(dir + "/payload", {{"mavo.exe", "1"}, {"bài học/Hướng dẫn.txt", "hd"}, {"docs/a.txt", "a"}});
    // A Setup.exe of ours, so the media do not need the win32 build.
    WriteWholeFile(dir + "/Setup.exe", OurTinyProgram());
    ASSERT_EQ(Media("--payload " + dir + "/payload --out " + dir + "/media --setup " + dir + "/Setup.exe").code, 0);
    ToolRun r = Media("verify " + dir + "/media");
    ASSERT_EQ(r.code, 0) << r.output;
    EXPECT_NE(r.output.find("ok   bài học\\Hướng dẫn.txZ: installs as bài học\\Hướng dẫn.txt, 2 bytes"), std::string::npos)
        << r.output;
    EXPECT_EQ(r.output.find("note"), r.output.find("note Setup.exe")) << r.output;

    struct Case {
        const char* what;
        std::function<void(const std::string&)> damage;
        const char* line;
        bool bad = true;
    };
    // The installer's rule for names is seen where the list does not
    // refuse the file first (it names another stored name).
    auto unlisted = [](const std::string& m) { fs::remove(m + "/setup.crc"); };
    const std::string utf8Line = "one packed payload file a line, up to [end]; names in UTF-8";
    const Case cases[] = {
        {"UTF-8 names on media whose names are bytes",
         [&](const std::string& m) {
             std::string list = ReadWholeFile(m + "/setup.inf");
             list.replace(list.find("; names in UTF-8"), 16, "");
             WriteWholeFile(m + "/setup.inf", list);
         },
         "BAD  bài học\\Hướng dẫn.txZ: stores the name \"bài học\\Hướng dẫn.txt\" beyond ASCII, but line 2"},
        {"a stored name that leaves the folder",
         [&](const std::string& m) {
             unlisted(m);
             WriteWholeFile(m + "/docs/a.txZ", media::Packed("docs\\..\\..\\a.txt", "a"));
         },
         "BAD  docs\\a.txZ: damaged: the name stored in it cannot be installed as named"},
        {"a device name below a folder",
         [&](const std::string& m) {
             unlisted(m);
             WriteWholeFile(m + "/docs/a.txZ", media::Packed("docs\\con.txt", "a"));
         },
         "cannot be installed as named: the device name \"con.txt\""},
        {"a stored name not the listed one",
         [](const std::string& m) { WriteWholeFile(m + "/docs/a.txZ", media::Packed("docs\\con.txt", "a")); },
         "BAD  docs\\a.txZ: damaged: the name stored in it is not the name in setup.crc"},
        {"an unlisted packed file in a folder",
         [](const std::string& m) { WriteWholeFile(m + "/docs/b.txZ", media::Packed("docs\\b.txt", "b")); },
         "note docs\\b.txZ: a packed file that setup.inf does not list", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir + "/copy");
        fs::copy(dir + "/media", dir + "/copy", fs::copy_options::recursive);
        c.damage(dir + "/copy");
        r = Media("verify " + dir + "/copy");
        EXPECT_EQ(r.code, c.bad ? 1 : 0) << r.output;
        EXPECT_NE(r.output.find(c.line), std::string::npos) << r.output;
    }
}

}  // namespace
