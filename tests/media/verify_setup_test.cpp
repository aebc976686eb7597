// mavo-media verify on Setup.exe itself: a program that is not a whole
// one of ours, a product block the installer would refuse and a seal that
// does not hold are BAD, each on Setup.exe's line; media as made, sealed,
// check clean.
#include "codec/checksum_list.h"
#include "codec/media_seal.h"
#include "codec/packed_file.h"
#include "platform/pe_resources.h"
#include "installer/product.h"
#include "tests/support/our_program.h"
#include "tests/support/sim_world.h"
#include "tests/support/tool_run.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Makes small installer media with the mavo-media program, runs its verify command on them and
// compares the exit code and the printed lines. The fixture builds one sealed set in dir/pristine
// and keeps the bytes of its Setup.exe and setup.crc. The fault test puts a changed Setup.exe into
// a copy of that set, so pristine stays as made. The signing test builds signed media instead and
// reads the signature back with osslsigncode. Standard error is joined to standard output, so a
// search of the output sees messages from both.
ToolRun Media(const std::string& args) { return RunCommand("(" + std::string(MAVO_MEDIA_EXE) + " " + args + ") 2>&1"); }

// A failed edit is reported with its reason but does not stop the test: the caller goes on with
// whatever out holds.
std::string Edited(const std::string& exe, const SetupEdits& edits) {
    std::string out, why;
    EXPECT_TRUE(EditSetupBytes(exe, edits, out, why)) << why;
    return out;
}

class VerifySetup : public ::testing::Test {
protected:
    void SetUp() override {
        dir = FreshFolder(std::string("verify-setup-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        ::mkdir((dir + "/payload").c_str(), 0777);
        WriteWholeFile(dir + "/payload/mavo.exe", std::string(5000, 'm'));
        WriteWholeFile(dir + "/payload/lesson.dat", "a lesson");
        WriteWholeFile(dir + "/Setup.exe", OurTinyProgram());
        ToolRun r = Media("--payload " + dir + "/payload --setup " + dir + "/Setup.exe --out " + dir + "/pristine");
        // When this fails, GoogleTest skips the test body, so no test runs with sealed and list
        // unset.
        ASSERT_EQ(r.code, 0) << r.output;
        sealed = ReadWholeFile(dir + "/pristine/Setup.exe");
        list = ReadWholeFile(dir + "/pristine/setup.crc");
    }
    std::string dir, sealed, list;
};

TEST_F(VerifySetup, SealedMediaAsMadeCheckClean) {
    ToolRun r = Media("verify " + dir + "/pristine");
    EXPECT_EQ(r.code, 0) << r.output;
    EXPECT_NE(r.output.find("ok   Setup.exe: sealed with this setup.crc\n"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("ok   Setup.exe: MAVO Setup 1.0.0.0, the product block of MAVO\n"), std::string::npos) << r.output;
}

TEST_F(VerifySetup, EachFaultOfSetupIsBad) {
    ResetProduct();
    struct Case {
        const char* what;
        std::function<std::string()> setup;
        const char* line;
    } cases[] = {
        {"no resources", [] { return TinyProgram(); }, "BAD  Setup.exe: no version resource: not a Setup.exe of ours\n"},
        {"a resource tree cut", [&] {
             std::string s = sealed;
             PeImage image;
             std::string why;
             ReadPeImage(s, image, why);
             const PeSection& rs = image.sections[image.resourceSection];
             for (std::size_t i = 0; i < 16; ++i) s[rs.rawOffset + 12 + i] = '\xff';  // the root's entry counts
             return s;
         }, "BAD  Setup.exe: not a whole program: resources: "},
        {"a damaged product block", [&] {
             std::string s = sealed;
             s[s.find("MAVO product 1") + 13] = '7';
             return s;
         }, "BAD  Setup.exe: its product block does not read (not a product block"},
        {"sealed with another list", [&] {
             SetupEdits e;
             e.seal = FormatSeal(list + "more");
             return Edited(sealed, e);
         }, "BAD  Setup.exe: its seal does not hold (setup.crc is not the list the seal names)"},
        {"a seal that does not read", [&] {
             SetupEdits e;
             e.seal = "MAVO seal 2\r\n";
             return Edited(sealed, e);
         }, "BAD  Setup.exe: its seal does not hold (Setup.exe's seal does not read)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RunCommand("rm -rf '" + dir + "/m' && cp -r '" + dir + "/pristine' '" + dir + "/m'");
        WriteWholeFile(dir + "/m/Setup.exe", c.setup());
        ToolRun r = Media("verify " + dir + "/m");
        EXPECT_EQ(r.code, 1) << r.output;
        EXPECT_NE(r.output.find(c.line), std::string::npos) << r.output;
    }
    // Unsealed, the same media are of the older kind, and check clean.
    RunCommand("rm -rf '" + dir + "/m' && cp -r '" + dir + "/pristine' '" + dir + "/m'");
    WriteWholeFile(dir + "/m/Setup.exe", Edited(sealed, SetupEdits()));
    ToolRun r = Media("verify " + dir + "/m");
    EXPECT_EQ(r.code, 0) << r.output;
    EXPECT_NE(r.output.find("note Setup.exe: not sealed: "), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("sealed with"), std::string::npos) << r.output;
}

// verify judges the product as its install will: the product block's own
// default folder holds the names or they are BAD; a key that cannot name
// a folder leaves a product that cannot be removed; a seal needs a list
// of version 2.
TEST_F(VerifySetup, TheProductIsJudgedAsItsInstallJudgesIt) {
    ResetProduct();
    const std::string longName = std::string(150, 'n') + "/" + std::string(69, 'n') + ".dat";  // 224 bytes
    ::mkdir((dir + "/payload/" + std::string(150, 'n')).c_str(), 0777);
    WriteWholeFile(dir + "/payload/" + longName, "far down");
    ToolRun made = Media("--payload " + dir + "/payload --setup " + dir + "/Setup.exe --out " + dir + "/long");
    ASSERT_EQ(made.code, 0) << made.output;
    auto product = [](const std::string& name, const std::string& id, const std::string& folder) {
        ProductInfo p = Product;
        p.name = name;
        p.id = id;
        p.defaultFolder = folder;
        return p;
    };
    const std::string folder40 = "C:\\" + std::string(37, 'f');
    struct Case {
        const char* what;
        const char* media;
        ProductInfo product;
        std::string list;  // "" keeps the media's own
        int code;
        const char* line;
    } cases[] = {
        {"a name that cannot be a folder, without an id", "pristine", product("A/B", "A/B", "C:\\mavo"), "", 1,
         "BAD  Setup.exe: the product's key \"A/B\" cannot name a folder ("},
        {"a device name", "pristine", product("CON", "CON", "C:\\mavo"), "", 1, "BAD  Setup.exe: the product's key \"CON\""},
        {"a name that is no key, with an id", "pristine", product("A/B", "AB", "C:\\mavo"), "", 0, "the product block of A/B\n"},
        {"paths past 255 bytes below the product's folder", "long", product("MAVO", "MAVO", folder40), "", 1,
         "over 255 bytes with the destination folder (C:\\fff"},
        {"the same paths below the built-in folder", "long", product("MAVO", "MAVO", "C:\\mavo"), "", 0,
         "note setup.inf: the longest name, "},
        {"a seal over a list of version 1", "pristine", product("MAVO", "MAVO", "C:\\mavo"), "1", 1,
         "BAD  setup.crc: version 1 (CRC-32) under a seal: a sealed Setup.exe needs a list of version 2"},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        RunCommand("rm -rf '" + dir + "/m' && cp -r '" + dir + "/" + c.media + "' '" + dir + "/m'");
        std::string crc = ReadWholeFile(dir + "/m/setup.crc");
        if (!c.list.empty()) {
            ChecksumList sums;
            std::string why;
            ASSERT_EQ(ParseChecksumList(crc, sums, why), true) << why;
            sums.version = 1;
            for (ChecksumEntry& e : sums.entries) {
                std::string bytes = ReadWholeFile(dir + "/payload/" + e.stored);
                e.crc = Crc32Update(0, bytes.data(), bytes.size());
                e.sha256.clear();
            }
            crc = FormatChecksumList(sums);
            WriteWholeFile(dir + "/m/setup.crc", crc);
        }
        SetupEdits e;
        e.product = &c.product;
        e.seal = FormatSeal(crc);
        WriteWholeFile(dir + "/m/Setup.exe", Edited(TinyProgram(), e));
        ToolRun r = Media("verify " + dir + "/m");
        EXPECT_EQ(r.code, c.code) << r.output;
        EXPECT_NE(r.output.find(c.line), std::string::npos) << c.line << "\n" << r.output;
    }
}

// A signature names the program as its version resource does: the
// product's, for a Setup.exe made the product's.
TEST_F(VerifySetup, TheSignatureNamesTheProduct) {
    ToolRun key = RunCommand("cd '" + dir + "' && openssl req -x509 -newkey rsa:2048 -nodes -keyout key.pem -out cert.pem "
                             "-subj /CN=Test -days 2 >/dev/null 2>&1 && openssl pkcs12 -export -out open.pfx -inkey key.pem "
                             "-in cert.pem -passout pass: 2>&1");
    ASSERT_EQ(key.code, 0) << key.output;
    ResetProduct();
    ProductInfo p = Product;
    p.name = "Hoc Toan";
    SetupEdits e;
    // The edits hold a pointer, so p must live until Edited returns.
    e.product = &p;
    WriteWholeFile(dir + "/Setup.exe", Edited(TinyProgram(), e));
    // Both pairs are built before the first round, so the edited Setup.exe is read before the loop
    // writes over it.
    for (const auto& [setup, description] : {std::pair<std::string, std::string>{OurTinyProgram(), "MAVO Setup"},
                                             {ReadWholeFile(dir + "/Setup.exe"), "Hoc Toan Setup"}}) {
        WriteWholeFile(dir + "/Setup.exe", setup);
        ToolRun b = Media("--payload " + dir + "/payload --setup " + dir + "/Setup.exe --out " + dir + "/signed --sign " + dir +
                          "/open.pfx");
        ASSERT_EQ(b.code, 0) << b.output;
        // The exit code is left unchecked, since a self-signed certificate has no chain to a
        // trusted root.
        ToolRun v = RunCommand("osslsigncode verify -in '" + dir + "/signed/Setup.exe' 2>&1");
        EXPECT_NE(v.output.find("Text description: " + description + "\n"), std::string::npos) << v.output;
    }
}

}  // namespace
