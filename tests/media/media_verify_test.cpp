// mavo-media verify, list and --sign: media as mavo-media makes them check
// clean; each kind of damage is named on its file's line and fails the
// check; a signed Setup.exe checks against the certificate trusted, and a
// byte changed in it does not.
#include "tests/support/tool_run.h"
#include "codec/checksum_list.h"
#include "tests/support/sim_world.h"
#include "tests/support/our_program.h"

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

// The parentheses run the command in a subshell, so 2>&1 covers a whole chain such as "cd x &&
// openssl y" and not only its last command. Tests can then look for error text in output.
ToolRun Shell(const std::string& cmd) { return RunCommand("(" + cmd + ") 2>&1"); }

// The arguments go to the shell unquoted, so a path with a space in it would split in two. What
// Media() returns holds the tool's error lines together with its normal ones, which the searches
// for BAD lines depend on.
ToolRun Media(const std::string& args) { return Shell(std::string(MAVO_MEDIA_EXE) + " " + args); }

// A file of the media changed in place.
void Edit(const std::string& file, const std::function<void(std::string&)>& change) {
    // The change works on the whole file in memory and may lengthen or shorten it; the size
    // written is whatever the string has afterwards.
    std::string b = ReadWholeFile(file);
    change(b);
    WriteWholeFile(file, b);
}

// The standard fixes the sequence of mt19937 for a seed, so the same seed and size give the same
// bytes on each run. About two draws in three add a 13-byte phrase and the rest one random byte:
// the text repeats enough to pack well, yet is not uniform.
std::string Text(unsigned seed, std::size_t size) {
    std::mt19937 rng(seed);
    std::string s;
    while (s.size() < size) s += (rng() % 3 == 0) ? std::string(1, static_cast<char>(rng())) : std::string("bai hoc MAVO ");
    // The last phrase can run up to 12 bytes past the size. The cut makes the length exact, which
    // the tests rely on when they expect 90000 bytes for lesson.dat.
    s.resize(size);
    return s;
}

// Gives each test its own folder with a payload of four files and an unsigned Setup.exe; Build()
// turns these into media under the same folder. Paths in the tests all start from dir, which is
// set in SetUp(), so nothing may use it earlier.
class Verify : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder is named after the running test, so tests of this fixture do not share files.
        // A test of the same name in another fixture using this SetUp() would share its folder.
        dir = FreshFolder(std::string("verify-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        ::mkdir((dir + "/payload").c_str(), 0777);
        // The sizes are part of what the tests expect: 30000 + 90000 + 766 + 0 = 120766, the total
        // that the list test looks for. A change to one of these files needs that sum changed too.
        WriteWholeFile(dir + "/payload/mavo.exe", Text(1, 30000));
        WriteWholeFile(dir + "/payload/lesson.dat", Text(2, 90000));
        WriteWholeFile(dir + "/payload/mavo.ico", std::string(766, '\2'));
        // An empty file is the edge case of the packer: it has no data to pack, and shows up as
        // "stored" in the output of verify and list.
        WriteWholeFile(dir + "/payload/empty.txt", "");
        // OurTinyProgram() can be called again to get the unsigned bytes, which the signing test
        // compares with the Setup.exe in the media.
        WriteWholeFile(dir + "/Setup.exe", OurTinyProgram());
    }
    // out is a folder name below dir, not a path. Options in extra come last on the command line.
    // A second call with the same out builds over the earlier media, which the signing tests use
    // on purpose.
    ToolRun Build(const std::string& out, const std::string& extra = "") {
        return Media("--payload " + dir + "/payload --setup " + dir + "/Setup.exe --out " + dir + "/" + out + " " + extra);
    }
    std::string dir;
};

TEST_F(Verify, MediaAsMadeCheckCleanWithALineAFile) {
    ASSERT_EQ(Build("media").code, 0);
    ToolRun r = Media("verify " + dir + "/media");
    EXPECT_EQ(r.code, 0) << r.output;
    // The long digest is the SHA-256 of no bytes at all, so it can be written out here. The line
    // for lesson.dat stops before its digest, and the lines that end in \n must match to their
    // very end.
    for (const char* line : {"ok   setup.inf: 4 packed files\n", "ok   setup.crc: 4 files, version 2\n",
                             "ok   lesson.daZ: installs as lesson.dat, 90000 bytes, SHA-256 ",
                             "ok   empty.txZ: installs as empty.txt, 0 bytes, stored, SHA-256 "
                             "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855\n",
                             "note Setup.exe: not signed\n", "all is well (4 packed files checked)\n"})
        EXPECT_NE(r.output.find(line), std::string::npos) << line << "\n" << r.output;
    EXPECT_EQ(r.output.find("BAD"), std::string::npos) << r.output;
    // The same media give two verdicts: an unsigned Setup.exe is a note by default, but with
    // --require-signature it becomes a BAD line and exit code 1.
    ToolRun strict = Media("verify " + dir + "/media --require-signature");
    EXPECT_EQ(strict.code, 1);
    EXPECT_NE(strict.output.find("BAD  Setup.exe: not signed\n"), std::string::npos) << strict.output;
}

TEST_F(Verify, EachDamageIsNamedOnItsFilesLine) {
    ASSERT_EQ(Build("pristine").code, 0);
    struct Case {
        const char* what;
        std::function<void(const std::string&)> damage;
        const char* line;
    };
    const Case cases[] = {
        {"a bit in a stream", [&](const std::string& m) { Edit(m + "/lesson.daZ", [](std::string& b) { b[b.size() / 2] ^= 4; }); },
         "BAD  lesson.daZ: "},
        {"the size field", [&](const std::string& m) { Edit(m + "/lesson.daZ", [](std::string& b) { b[257] ^= 1; }); },
         "BAD  lesson.daZ: damaged"},
        {"the stored name", [&](const std::string& m) { Edit(m + "/lesson.daZ", [](std::string& b) { b[3] ^= 1; }); },
         "BAD  lesson.daZ: damaged: the name stored in it is not the name in setup.crc"},
        // The installer does not cut a name at a NUL.
        {"a NUL taken into the name", [&](const std::string& m) { Edit(m + "/lesson.daZ", [](std::string& b) { b[0] += 1; }); },
         "BAD  lesson.daZ: damaged: the name stored in it is not the name in setup.crc"},
        {"a cut file", [&](const std::string& m) { Edit(m + "/mavo.exZ", [](std::string& b) { b.resize(b.size() - 10); }); },
         "BAD  mavo.exZ: damaged: the packed data ends before the size in its header"},
        {"a missing file", [](const std::string& m) { ::unlink((m + "/mavo.exZ").c_str()); }, "BAD  mavo.exZ: no such file"},
        {"the checksum list", [&](const std::string& m) { Edit(m + "/setup.crc", [](std::string& b) { b[20] ^= 1; }); },
         "BAD  setup.crc: damaged (line "},
        // The installer's reader ends a line at a CR: the header's second
        // line becomes an entry that the checksum list does not know.
        {"a CR in a header line", [&](const std::string& m) { Edit(m + "/setup.inf", [](std::string& b) { b[4] = '\r'; }); },
         "BAD  setup.crc: damaged (it does not list "},
        {"a FIFO for a packed file", [](const std::string& m) {
             ::unlink((m + "/mavo.exZ").c_str());
             ::mkfifo((m + "/mavo.exZ").c_str(), 0666);
         }, "BAD  mavo.exZ: cannot be read: not a regular file"},
        {"a folder for a packed file", [](const std::string& m) {
             ::unlink((m + "/mavo.exZ").c_str());
             ::mkdir((m + "/mavo.exZ").c_str(), 0777);
         }, "BAD  mavo.exZ: cannot be read: Is a directory"},
        {"a link to a device for a packed file", [](const std::string& m) {
             ::unlink((m + "/mavo.exZ").c_str());
             ::symlink("/dev/zero", (m + "/mavo.exZ").c_str());
         }, "BAD  mavo.exZ: cannot be read: not a regular file"},
        {"a dangling link for a packed file", [](const std::string& m) {
             ::unlink((m + "/mavo.exZ").c_str());
             ::symlink("nowhere", (m + "/mavo.exZ").c_str());
         }, "BAD  mavo.exZ: no such file"},
        {"a FIFO for the checksum list", [](const std::string& m) {
             ::unlink((m + "/setup.crc").c_str());
             ::mkfifo((m + "/setup.crc").c_str(), 0666);
         }, "BAD  setup.crc: not a file that can be read"},
        {"a FIFO for the font", [](const std::string& m) {
             ::unlink((m + "/vn.bin").c_str());
             ::mkfifo((m + "/vn.bin").c_str(), 0666);
         }, "BAD  vn.bin: missing"},
        {"a FIFO for Setup.exe", [](const std::string& m) {
             ::unlink((m + "/Setup.exe").c_str());
             ::mkfifo((m + "/Setup.exe").c_str(), 0666);
         }, "BAD  Setup.exe: missing"},
        {"Setup.exe cut short", [&](const std::string& m) { Edit(m + "/Setup.exe", [](std::string& b) { b.resize(0x300); }); },
         "BAD  Setup.exe: not a 32-bit Windows program"},
        {"no checksum list", [](const std::string& m) { ::unlink((m + "/setup.crc").c_str()); }, "BAD  setup.crc: missing"},
        {"two files installing as one", [&](const std::string& m) {
             ::link((m + "/mavo.exZ").c_str(), (m + "/copy.exZ").c_str());
             Edit(m + "/setup.inf", [](std::string& b) { b.insert(b.rfind("[end]"), "copy.exZ\r\n"); });
         }, "BAD  copy.exZ: installs as \"mavo.exe\", as mavo.exZ does"},
        {"a picture cut short", [&](const std::string& m) { Edit(m + "/form.img", [](std::string& b) { b.resize(6000); }); },
         "BAD  form.img: 6000 bytes, fewer than the 6300 the installer reads"},
        {"no font", [](const std::string& m) { ::unlink((m + "/vn.bin").c_str()); }, "BAD  vn.bin: missing"},
        {"a slide that is not a GIF", [](const std::string& m) { WriteWholeFile(m + "/slide3.gif", "PNG"); },
         "BAD  slide3.gif: pages.slides picture 3: is not a GIF picture"},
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

// What the installer installs whole is no problem, however unusual: at
// most a note.
TEST_F(Verify, WhatInstallsWholeIsNoProblem) {
    ASSERT_EQ(Build("pristine").code, 0);
    struct Case {
        const char* what;
        std::function<void(const std::string&)> change;
        const char* line;
    };
    // Unlike the damage cases, each of these must leave the exit code at 0. The expected line
    // shows that verify still took in the odd file or entry.
    const Case cases[] = {
        {"bytes after a stream", [&](const std::string& m) { Edit(m + "/mavo.exZ", [](std::string& b) { b += "xyz"; }); },
         "ok   mavo.exZ: installs as mavo.exe"},
        {"an unlisted packed file", [](const std::string& m) { ::link((m + "/mavo.exZ").c_str(), (m + "/spare.exZ").c_str()); },
         "note spare.exZ: a packed file that setup.inf does not list"},
        {"no [end]", [&](const std::string& m) { Edit(m + "/setup.inf", [](std::string& b) { b.resize(b.rfind("[end]")); }); },
         "ok   setup.inf: 4 packed files"},
        {"upper-case names in setup.inf", [&](const std::string& m) {
             // Both names are 10 characters long, so nothing else in the list moves. Only the
             // entry changes case: the file on disk stays lesson.daZ and the name stored in it
             // stays lesson.dat, so verify has to match the entry without regard to case.
             Edit(m + "/setup.inf", [](std::string& b) {
                 std::size_t at = b.find("lesson.daZ");
                 b.replace(at, 10, "LESSON.DAZ");
             });
         }, "ok   LESSON.DAZ: installs as lesson.dat"},
        {"a stray file", [](const std::string& m) { WriteWholeFile(m + "/readme.txt", "hello"); }, "note readme.txt: not part"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string m = dir + "/m";
        ASSERT_EQ(Shell("rm -rf '" + m + "' && cp -a '" + dir + "/pristine' '" + m + "'").code, 0);
        c.change(m);
        ToolRun r = Media("verify " + m);
        EXPECT_EQ(r.code, 0) << r.output;
        EXPECT_NE(r.output.find(c.line), std::string::npos) << r.output;
        // The same, lines for lines, given as a path relative to the
        // current folder.
        ToolRun rel = Shell("cd '" + dir + "' && " + MAVO_MEDIA_EXE + " verify m");
        EXPECT_EQ(rel.code, 0) << rel.output;
        // Each output is compared up to its last "mavo-media:"; the text from there on is left out
        // and may differ between the two runs. Without that mark rfind gives npos, and substr then
        // keeps the whole output.
        EXPECT_EQ(rel.output.substr(0, rel.output.rfind("mavo-media:")), r.output.substr(0, r.output.rfind("mavo-media:")));
    }
}

TEST_F(Verify, ListGivesSizesRatiosAndTotals) {
    ASSERT_EQ(Build("media").code, 0);
    ToolRun r = Media("list " + dir + "/media");
    EXPECT_EQ(r.code, 0) << r.output;
    struct stat st;
    // The packed size depends on the packer, so it is taken from the file itself and not written
    // as a constant.
    ASSERT_EQ(::stat((dir + "/media/lesson.daZ").c_str(), &st), 0);
    char line[200];
    // The percentage is packed size over original size, so smaller is better: 45000 packed bytes
    // would show as 50.0%. The empty file has no such ratio, as it would divide by zero; its row
    // has the word "stored" in the same seven columns.
    std::snprintf(line, sizeof line, "%-24s %12d %12lld %6.1f%%  lesson.dat\n", "lesson.daZ", 90000,
                  static_cast<long long>(st.st_size), 100.0 * static_cast<double>(st.st_size) / 90000);
    EXPECT_NE(r.output.find(line), std::string::npos) << line << r.output;
    // An empty file is stored: a stream is never shorter than nothing.
    std::snprintf(line, sizeof line, "%-24s %12d %12d %7s  empty.txt\n", "empty.txZ", 0, 260, "stored");
    EXPECT_NE(r.output.find(line), std::string::npos) << line << r.output;
    EXPECT_NE(r.output.find("total: 4 files                 120766"), std::string::npos) << r.output;
}

// A throwaway certificate of our own, trusted by passing it with --ca.
class Signing : public Verify {
protected:
    // The base SetUp() must run first, since it sets dir and makes the folder that the openssl
    // commands work in.
    void SetUp() override {
        Verify::SetUp();
        // The certificate is self-signed and marked as a CA, so cert.pem can be passed as the
        // trusted root for its own signature. -nodes leaves the key unencrypted, so openssl asks
        // for no passphrase. printf adds no newline, so pw.txt holds the password alone. The &&
        // chain makes a failure at any step reach the exit code.
        ToolRun r = Shell("cd '" + dir + "' && openssl req -x509 -newkey rsa:2048 -nodes -keyout key.pem -out cert.pem "
                        "-subj '/CN=MAVO test publisher' -days 2 -addext basicConstraints=critical,CA:TRUE "
                        "-addext keyUsage=digitalSignature,keyCertSign -addext extendedKeyUsage=codeSigning && "
                        "printf 'not on any command line' > pw.txt && "
                        "openssl pkcs12 -export -out cert.pfx -inkey key.pem -in cert.pem -passout file:pw.txt");
        // A fatal failure in SetUp() makes GoogleTest skip the test body, so no signing test runs
        // without its certificate.
        ASSERT_EQ(r.code, 0) << r.output;
    }
};

TEST_F(Signing, ASignedSetupChecksAndAChangedByteDoesNot) {
    ToolRun b = Build("media", "--sign " + dir + "/cert.pfx --sign-password-file " + dir + "/pw.txt");
    ASSERT_EQ(b.code, 0) << b.output;
    // Guards against a build that accepts --sign but copies Setup.exe as it was.
    EXPECT_NE(ReadWholeFile(dir + "/media/Setup.exe"), OurTinyProgram());
    ToolRun r = Media("verify " + dir + "/media --ca " + dir + "/cert.pem --require-signature");
    EXPECT_EQ(r.code, 0) << r.output;
    EXPECT_NE(r.output.find("ok   Setup.exe: signature valid\n"), std::string::npos) << r.output;
    // Not trusted: the system's certificates do not know ours.
    ToolRun untrusted = Media("verify " + dir + "/media");
    EXPECT_EQ(untrusted.code, 1) << untrusted.output;
    EXPECT_NE(untrusted.output.find("BAD  Setup.exe: signature not valid"), std::string::npos) << untrusted.output;
    // 0x10 lies in the DOS header, and 0x200 and 0x3FF are the first and last bytes of one
    // 512-byte block. Not every offset would do: the signature of a Windows program leaves out the
    // checksum field of its header, for one.
    for (std::size_t at : {std::size_t{0x200}, std::size_t{0x3FF}, std::size_t{0x10}}) {
        SCOPED_TRACE(at);
        std::string exe = ReadWholeFile(dir + "/media/Setup.exe");
        std::string changed = exe;
        changed[at] = static_cast<char>(changed[at] ^ 0x01);
        WriteWholeFile(dir + "/media/Setup.exe", changed);
        ToolRun bad = Media("verify " + dir + "/media --ca " + dir + "/cert.pem");
        EXPECT_EQ(bad.code, 1) << bad.output;
        EXPECT_NE(bad.output.find("BAD  Setup.exe: signature not valid"), std::string::npos) << bad.output;
        // The signed bytes go back after each round, so each offset is tried as the only change.
        WriteWholeFile(dir + "/media/Setup.exe", exe);
    }
}

TEST_F(Signing, AWrongPasswordSignsNothingAndChangesNothing) {
    // The first build leaves an unsigned Setup.exe in place, so the failed builds below have
    // something they could have spoiled.
    ASSERT_EQ(Build("media").code, 0);
    std::string before = ReadWholeFile(dir + "/media/Setup.exe");
    WriteWholeFile(dir + "/wrong.txt", "wrong");
    ToolRun b = Build("media", "--sign " + dir + "/cert.pfx --sign-password-file " + dir + "/wrong.txt");
    EXPECT_EQ(b.code, 1) << b.output;
    EXPECT_NE(b.output.find("signing Setup.exe with"), std::string::npos) << b.output;
    EXPECT_EQ(ReadWholeFile(dir + "/media/Setup.exe"), before);
    // none.txt is never created, so this fails at reading the password, whereas the build above
    // fails at the signing itself. The media must be untouched in both cases.
    ToolRun noPassword = Build("media", "--sign " + dir + "/cert.pfx --sign-password-file " + dir + "/none.txt");
    EXPECT_EQ(noPassword.code, 1) << noPassword.output;
    EXPECT_NE(noPassword.output.find("none.txt: cannot read the password file"), std::string::npos) << noPassword.output;
    EXPECT_EQ(ReadWholeFile(dir + "/media/Setup.exe"), before);
}

// A certificate without a password signs with no password file and with an
// empty one alike.
TEST_F(Signing, ACertificateWithoutAPasswordSigns) {
    // "pass:" with nothing after it gives the export an empty password. The key and certificate
    // are those of SetUp(), so cert.pem still serves for --ca.
    ToolRun r = Shell("cd '" + dir + "' && openssl pkcs12 -export -out open.pfx -inkey key.pem -in cert.pem -passout pass: "
                      "&& : > empty.txt");
    ASSERT_EQ(r.code, 0) << r.output;
    // The second string starts with a space because it is joined straight onto "open.pfx"; the
    // first adds no option at all.
    for (const std::string& extra : {std::string(), " --sign-password-file " + dir + "/empty.txt"}) {
        SCOPED_TRACE(extra.empty() ? "no password file" : "an empty password file");
        // Both rounds build into the same folder, so the second signs over media that already hold
        // a signed Setup.exe. The exit code is asserted first, or a failed second build could pass
        // on the signature left by the first.
        ToolRun b = Build("media", "--sign " + dir + "/open.pfx" + extra);
        ASSERT_EQ(b.code, 0) << b.output;
        ToolRun v = Media("verify " + dir + "/media --ca " + dir + "/cert.pem --require-signature");
        EXPECT_NE(v.output.find("ok   Setup.exe: signature valid\n"), std::string::npos) << v.output;
    }
}

}  // namespace
