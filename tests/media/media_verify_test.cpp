// mavo-media verify, list and --sign: media as mavo-media makes them check
// clean; each kind of damage is named on its file's line and fails the
// check; a signed Setup.exe checks against the certificate trusted, and a
// byte changed in it does not.
#include "tests/support/tool_run.h"
#include "codec/checksum_list.h"
#include "tests/support/sim_world.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

ToolRun Shell(const std::string& cmd) { return RunCommand("(" + cmd + ") 2>&1"); }

ToolRun Media(const std::string& args) { return Shell(std::string(MAVO_MEDIA_EXE) + " " + args); }

void Put32(std::string& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<char>(v >> (8 * i));
}
void Put16(std::string& b, std::size_t at, std::uint16_t v) {
    b[at] = static_cast<char>(v & 0xFF);
    b[at + 1] = static_cast<char>(v >> 8);
}

// The smallest 32-bit Windows program osslsigncode takes: the headers and
// one section holding a "ret".
std::string TinyProgram() {
    std::string b(0x400, '\0');
    b[0] = 'M', b[1] = 'Z';
    Put32(b, 0x3C, 0x40);
    b.replace(0x40, 4, std::string("PE\0\0", 4));
    Put16(b, 0x44, 0x14C);  // i386
    Put16(b, 0x46, 1);      // one section
    Put16(b, 0x54, 224);    // optional header
    Put16(b, 0x56, 0x0102);
    const std::size_t o = 0x58;
    Put16(b, o, 0x10B);  // PE32
    Put32(b, o + 4, 0x200);
    Put32(b, o + 16, 0x1000);  // entry
    Put32(b, o + 20, 0x1000);
    Put32(b, o + 28, 0x400000);
    Put32(b, o + 32, 0x1000);
    Put32(b, o + 36, 0x200);
    Put16(b, o + 40, 4);
    Put16(b, o + 48, 4);
    Put32(b, o + 56, 0x2000);
    Put32(b, o + 60, 0x200);
    Put16(b, o + 68, 2);  // GUI
    Put32(b, o + 72, 0x100000);
    Put32(b, o + 76, 0x1000);
    Put32(b, o + 80, 0x100000);
    Put32(b, o + 84, 0x1000);
    Put32(b, o + 92, 16);
    const std::size_t s = o + 224;
    b.replace(s, 5, ".text");
    Put32(b, s + 8, 0x1000);
    Put32(b, s + 12, 0x1000);
    Put32(b, s + 16, 0x200);
    Put32(b, s + 20, 0x200);
    Put32(b, s + 36, 0x60000020);
    b[0x200] = '\xC3';
    return b;
}

std::string Text(unsigned seed, std::size_t size) {
    std::mt19937 rng(seed);
    std::string s;
    while (s.size() < size) s += (rng() % 3 == 0) ? std::string(1, static_cast<char>(rng())) : std::string("bai hoc MAVO ");
    s.resize(size);
    return s;
}

class Verify : public ::testing::Test {
protected:
    void SetUp() override {
        dir = FreshFolder(std::string("verify-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        ::mkdir((dir + "/payload").c_str(), 0777);
        WriteWholeFile(dir + "/payload/mavo.exe", Text(1, 30000));
        WriteWholeFile(dir + "/payload/lesson.dat", Text(2, 90000));
        WriteWholeFile(dir + "/payload/mavo.ico", std::string(766, '\2'));
        WriteWholeFile(dir + "/payload/empty.txt", "");
        WriteWholeFile(dir + "/Setup.exe", TinyProgram());
    }
    ToolRun Build(const std::string& out, const std::string& extra = "") {
        return Media("--payload " + dir + "/payload --setup " + dir + "/Setup.exe --out " + dir + "/" + out + " " + extra);
    }
    std::string dir;
};

TEST_F(Verify, MediaAsMadeCheckCleanWithALineAFile) {
    ASSERT_EQ(Build("media").code, 0);
    ToolRun r = Media("verify " + dir + "/media");
    EXPECT_EQ(r.code, 0) << r.output;
    for (const char* line : {"ok   setup.inf: 4 packed files\n", "ok   setup.crc: 4 files\n",
                             "ok   lesson.daZ: installs as lesson.dat, 90000 bytes, CRC-32 ",
                             "ok   empty.txZ: installs as empty.txt, 0 bytes, CRC-32 00000000\n",
                             "note Setup.exe: not signed\n", "all is well (4 packed files checked)\n"})
        EXPECT_NE(r.output.find(line), std::string::npos) << line << "\n" << r.output;
    EXPECT_EQ(r.output.find("BAD"), std::string::npos) << r.output;
    ToolRun strict = Media("verify " + dir + "/media --require-signature");
    EXPECT_EQ(strict.code, 1);
    EXPECT_NE(strict.output.find("BAD  Setup.exe: not signed\n"), std::string::npos) << strict.output;
}

TEST_F(Verify, EachDamageIsNamedOnItsFilesLine) {
    ASSERT_EQ(Build("pristine").code, 0);
    auto edit = [](const std::string& file, const std::function<void(std::string&)>& change) {
        std::string b = ReadWholeFile(file);
        change(b);
        WriteWholeFile(file, b);
    };
    struct Case {
        const char* what;
        std::function<void(const std::string&)> damage;
        const char* line;
    };
    const Case cases[] = {
        {"a bit in a stream", [&](const std::string& m) { edit(m + "/lesson.daZ", [](std::string& b) { b[b.size() / 2] ^= 4; }); },
         "BAD  lesson.daZ: "},
        {"the size field", [&](const std::string& m) { edit(m + "/lesson.daZ", [](std::string& b) { b[257] ^= 1; }); },
         "BAD  lesson.daZ: damaged"},
        {"the stored name", [&](const std::string& m) { edit(m + "/lesson.daZ", [](std::string& b) { b[3] ^= 1; }); },
         "BAD  lesson.daZ: installs as \"lerson.dat\", setup.crc says \"lesson.dat\""},
        {"a cut file", [&](const std::string& m) { edit(m + "/mavo.exZ", [](std::string& b) { b.resize(b.size() - 10); }); },
         "BAD  mavo.exZ: damaged: the packed data ends before the size in its header"},
        {"bytes added", [&](const std::string& m) { edit(m + "/mavo.exZ", [](std::string& b) { b += "xyz"; }); },
         "BAD  mavo.exZ: damaged: bytes after the end of its packed data"},
        {"a missing file", [](const std::string& m) { ::unlink((m + "/mavo.exZ").c_str()); }, "BAD  mavo.exZ: no such file"},
        {"the checksum list", [&](const std::string& m) { edit(m + "/setup.crc", [](std::string& b) { b[20] ^= 1; }); },
         "BAD  setup.crc: damaged: line "},
        {"no checksum list", [](const std::string& m) { ::unlink((m + "/setup.crc").c_str()); }, "BAD  setup.crc: missing"},
        {"an unlisted packed file", [](const std::string& m) { ::link((m + "/mavo.exZ").c_str(), (m + "/spare.exZ").c_str()); },
         "BAD  spare.exZ: a packed file that setup.inf does not list"},
        {"two files installing as one", [&](const std::string& m) {
             ::link((m + "/mavo.exZ").c_str(), (m + "/copy.exZ").c_str());
             edit(m + "/setup.inf", [](std::string& b) { b.insert(b.rfind("[end]"), "copy.exZ\r\n"); });
         }, "BAD  copy.exZ: installs as \"mavo.exe\", as mavo.exZ does"},
        {"no [end]", [&](const std::string& m) { edit(m + "/setup.inf", [](std::string& b) { b.resize(b.find("[end]")); }); },
         "BAD  setup.inf: no [end] line"},
        {"a picture cut short", [&](const std::string& m) { edit(m + "/form.img", [](std::string& b) { b.resize(6000); }); },
         "BAD  form.img: 6000 bytes, fewer than the 6300 the installer reads"},
        {"no font", [](const std::string& m) { ::unlink((m + "/vn.bin").c_str()); }, "BAD  vn.bin: missing"},
        {"a slide that is not a GIF", [](const std::string& m) { WriteWholeFile(m + "/slide3.gif", "PNG"); },
         "BAD  slide3.gif: not a GIF picture"},
        {"no Setup.exe", [](const std::string& m) { ::unlink((m + "/Setup.exe").c_str()); }, "BAD  Setup.exe: missing"},
        {"Setup.exe not a program", [](const std::string& m) { WriteWholeFile(m + "/Setup.exe", "MZ but no more"); },
         "BAD  Setup.exe: not a 32-bit Windows program"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string m = dir + "/m";
        ASSERT_EQ(Shell("rm -rf '" + m + "' && cp -a '" + dir + "/pristine' '" + m + "'").code, 0);
        c.damage(m);
        ToolRun r = Media("verify " + m);
        EXPECT_EQ(r.code, 1) << r.output;
        EXPECT_NE(r.output.find(c.line), std::string::npos) << r.output;
        EXPECT_NE(r.output.find("problem"), std::string::npos);
    }
}

TEST_F(Verify, ListGivesSizesRatiosAndTotals) {
    ASSERT_EQ(Build("media").code, 0);
    ToolRun r = Media("list " + dir + "/media");
    EXPECT_EQ(r.code, 0) << r.output;
    struct stat st;
    ASSERT_EQ(::stat((dir + "/media/lesson.daZ").c_str(), &st), 0);
    char line[200];
    std::snprintf(line, sizeof line, "%-24s %12d %12lld %6.1f%%  lesson.dat\n", "lesson.daZ", 90000,
                  static_cast<long long>(st.st_size), 100.0 * static_cast<double>(st.st_size) / 90000);
    EXPECT_NE(r.output.find(line), std::string::npos) << line << r.output;
    std::snprintf(line, sizeof line, "%-24s %12d %12d %7s  empty.txt\n", "empty.txZ", 0, 262, "-");
    EXPECT_NE(r.output.find(line), std::string::npos) << line << r.output;
    EXPECT_NE(r.output.find("total: 4 files                 120766"), std::string::npos) << r.output;
}

// A throwaway certificate of our own, trusted by passing it with --ca.
class Signing : public Verify {
protected:
    void SetUp() override {
        Verify::SetUp();
        ToolRun r = Shell("cd '" + dir + "' && openssl req -x509 -newkey rsa:2048 -nodes -keyout key.pem -out cert.pem "
                        "-subj '/CN=MAVO test publisher' -days 2 -addext basicConstraints=critical,CA:TRUE "
                        "-addext keyUsage=digitalSignature,keyCertSign -addext extendedKeyUsage=codeSigning && "
                        "printf 'not on any command line' > pw.txt && "
                        "openssl pkcs12 -export -out cert.pfx -inkey key.pem -in cert.pem -passout file:pw.txt");
        ASSERT_EQ(r.code, 0) << r.output;
    }
};

TEST_F(Signing, ASignedSetupChecksAndAChangedByteDoesNot) {
    ToolRun b = Build("media", "--sign " + dir + "/cert.pfx --sign-password-file " + dir + "/pw.txt");
    ASSERT_EQ(b.code, 0) << b.output;
    EXPECT_NE(ReadWholeFile(dir + "/media/Setup.exe"), TinyProgram());
    ToolRun r = Media("verify " + dir + "/media --ca " + dir + "/cert.pem --require-signature");
    EXPECT_EQ(r.code, 0) << r.output;
    EXPECT_NE(r.output.find("ok   Setup.exe: signature valid\n"), std::string::npos) << r.output;
    // Not trusted: the system's certificates do not know ours.
    ToolRun untrusted = Media("verify " + dir + "/media");
    EXPECT_EQ(untrusted.code, 1) << untrusted.output;
    EXPECT_NE(untrusted.output.find("BAD  Setup.exe: signature not valid"), std::string::npos) << untrusted.output;
    for (std::size_t at : {std::size_t{0x200}, std::size_t{0x3FF}, std::size_t{0x10}}) {
        SCOPED_TRACE(at);
        std::string exe = ReadWholeFile(dir + "/media/Setup.exe");
        std::string changed = exe;
        changed[at] = static_cast<char>(changed[at] ^ 0x01);
        WriteWholeFile(dir + "/media/Setup.exe", changed);
        ToolRun bad = Media("verify " + dir + "/media --ca " + dir + "/cert.pem");
        EXPECT_EQ(bad.code, 1) << bad.output;
        EXPECT_NE(bad.output.find("BAD  Setup.exe: signature not valid"), std::string::npos) << bad.output;
        WriteWholeFile(dir + "/media/Setup.exe", exe);
    }
}

TEST_F(Signing, AWrongPasswordSignsNothingAndChangesNothing) {
    ASSERT_EQ(Build("media").code, 0);
    std::string before = ReadWholeFile(dir + "/media/Setup.exe");
    WriteWholeFile(dir + "/wrong.txt", "wrong");
    ToolRun b = Build("media", "--sign " + dir + "/cert.pfx --sign-password-file " + dir + "/wrong.txt");
    EXPECT_EQ(b.code, 1) << b.output;
    EXPECT_NE(b.output.find("signing Setup.exe with"), std::string::npos) << b.output;
    EXPECT_EQ(ReadWholeFile(dir + "/media/Setup.exe"), before);
    ToolRun noPassword = Build("media", "--sign " + dir + "/cert.pfx --sign-password-file " + dir + "/none.txt");
    EXPECT_EQ(noPassword.code, 1) << noPassword.output;
    EXPECT_NE(noPassword.output.find("none.txt: cannot read the password file"), std::string::npos) << noPassword.output;
    EXPECT_EQ(ReadWholeFile(dir + "/media/Setup.exe"), before);
}

// A certificate without a password signs with no password file and with an
// empty one alike.
TEST_F(Signing, ACertificateWithoutAPasswordSigns) {
    ToolRun r = Shell("cd '" + dir + "' && openssl pkcs12 -export -out open.pfx -inkey key.pem -in cert.pem -passout pass: "
                      "&& : > empty.txt");
    ASSERT_EQ(r.code, 0) << r.output;
    for (const std::string& extra : {std::string(), " --sign-password-file " + dir + "/empty.txt"}) {
        SCOPED_TRACE(extra.empty() ? "no password file" : "an empty password file");
        ToolRun b = Build("media", "--sign " + dir + "/open.pfx" + extra);
        ASSERT_EQ(b.code, 0) << b.output;
        ToolRun v = Media("verify " + dir + "/media --ca " + dir + "/cert.pem --require-signature");
        EXPECT_NE(v.output.find("ok   Setup.exe: signature valid\n"), std::string::npos) << v.output;
    }
}

}  // namespace
