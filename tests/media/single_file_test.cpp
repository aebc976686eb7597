// mavo-media --single-file: one program with the media inside. It verifies
// and lists as the folder media of the same build do, installs alone in a
// folder in mavo-sim, signs as a whole (osslsigncode's own verify is the
// judge), comes out byte for byte the same from two builds, is refused past
// its limit before anything is written, and every kind of damage ends as
// damaged folder media end, with verify saying BAD.
#include "platform/media_archive.h"
#include "tests/support/our_program.h"
#include "tests/support/sim_world.h"
#include "tests/support/tool_run.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

ToolRun Shell(const std::string& cmd) { return RunCommand("(" + cmd + ") 2>&1"); }
ToolRun Media(const std::string& args) { return Shell(std::string(MAVO_MEDIA_EXE) + " " + args); }

std::string Noise(unsigned seed, std::size_t size) {
    std::mt19937 rng(seed);
    std::string s(size, '\0');
    for (char& c : s) c = static_cast<char>(rng());
    return s;
}

std::string Words(unsigned seed, std::size_t size) {
    std::mt19937 rng(seed);
    std::string s;
    while (s.size() < size) s += rng() % 4 == 0 ? "bài học " : "MAVO lesson ";
    s.resize(size);
    return s;
}

std::uint32_t U32(const std::string& b, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(b[at + static_cast<std::size_t>(i)]);
    return v;
}

// Where the media lie in a single file, read off its PE headers as any
// PE tool would: after the last section's bytes, up to the certificate
// table or the end of the file.
struct Layout {
    std::size_t programEnd = 0, mediaEnd = 0, checksumAt = 0, certificateEntryAt = 0;
};
Layout LayoutOf(const std::string& b) {
    Layout l;
    const std::size_t pe = U32(b, 0x3C), sections = static_cast<unsigned char>(b[pe + 6]);
    const std::size_t optSize = static_cast<unsigned char>(b[pe + 20]) | static_cast<unsigned char>(b[pe + 21]) << 8;
    for (std::size_t i = 0; i < sections; ++i) {
        const std::size_t at = pe + 24 + optSize + 40 * i;
        l.programEnd = std::max<std::size_t>(l.programEnd, U32(b, at + 20) + U32(b, at + 16));
    }
    l.checksumAt = pe + 24 + 64;
    l.certificateEntryAt = pe + 24 + 128;
    l.mediaEnd = U32(b, l.certificateEntryAt + 4) != 0 ? U32(b, l.certificateEntryAt) : b.size();
    return l;
}

class Single : public ::testing::Test {
protected:
    void SetUp() override {
        dir = FreshFolder(std::string("single-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        ::mkdir((dir + "/payload").c_str(), 0777);
        ::mkdir((dir + "/payload/bài học").c_str(), 0777);
        WriteWholeFile(dir + "/payload/mavo.exe", Words(1, 40000));
        WriteWholeFile(dir + "/payload/bài học/Ấn bản.dat", Words(2, 20000));
        WriteWholeFile(dir + "/payload/video.dat", Noise(3, 300000));  // stored
        WriteWholeFile(dir + "/payload/mavo.ico", std::string(766, '\2'));
        WriteWholeFile(dir + "/payload/empty.txt", "");
        WriteWholeFile(dir + "/Setup.exe", OurTinyProgram());
    }
    ToolRun Build(const std::string& extra, const std::string& payload = "payload") {
        return Media("--payload " + dir + "/" + payload + " --setup " + dir + "/Setup.exe " + extra);
    }
    // The single file alone in a fresh folder as Setup.exe, run silently
    // in mavo-sim: its exit code; log: the run's log.
    int Install(const std::string& single, std::string& log, const std::string& name = "run") {
        const std::string run = dir + "/" + name;
        Shell("rm -rf '" + run + "'");
        ::mkdir(run.c_str(), 0777);
        ::mkdir((run + "/dl").c_str(), 0777);
        for (const char* d : {"/C", "/C/Users", "/C/Users/An", "/C/Users/An/Desktop", "/C/Users/An/AppData", "/C/Users/An/AppData/Local",
                              "/C/Users/An/AppData/Roaming", "/C/Users/An/AppData/Roaming/Microsoft",
                              "/C/Users/An/AppData/Roaming/Microsoft/Windows",
                              "/C/Users/An/AppData/Roaming/Microsoft/Windows/Start Menu",
                              "/C/Users/An/AppData/Roaming/Microsoft/Windows/Start Menu/Programs"})
            ::mkdir((run + d).c_str(), 0777);
        WriteWholeFile(run + "/dl/Setup.exe", single);
        ToolRun r = Shell(std::string(MAVO_SIM_EXE) + " --cwd '" + run + "/dl' --drive C='" + run + "/C' --shots '" + run +
                          "/shots' --quiet --env 'USERPROFILE=C:\\Users\\An' --args '/S /LOG=C:\\run.log'");
        log = ReadWholeFile(run + "/C/run.log");
        return r.code;
    }
    // Every file installed below C:\mavo is the payload's, byte for byte;
    // how many there are.
    int InstalledWhole(const std::string& name = "run") {
        int files = 0;
        for (const char* f : {"mavo.exe", "bài học/Ấn bản.dat", "video.dat", "mavo.ico", "empty.txt"}) {
            const std::string at = dir + "/" + name + "/C/mavo/" + f;
            struct stat st;
            if (::stat(at.c_str(), &st) != 0) continue;
            EXPECT_EQ(ReadWholeFile(at), ReadWholeFile(dir + "/payload/" + f)) << f << " installed wrong";
            ++files;
        }
        return files;
    }
    std::string dir;
};

// Verify's and list's lines for the single file are those for the folder
// media of the same build; alone in a folder it installs every file, and
// its uninstaller is the program without the media.
TEST_F(Single, ReadsAsItsFolderMediaAndInstallsAlone) {
    ToolRun b = Build("--out " + dir + "/media --single-file " + dir + "/one.exe");
    ASSERT_EQ(b.code, 0) << b.output;
    ToolRun folder = Media("verify " + dir + "/media"), single = Media("verify " + dir + "/one.exe");
    EXPECT_EQ(single.code, 0) << single.output;
    auto body = [](std::string s) { return s.substr(0, s.rfind("mavo-media: ")); };
    EXPECT_EQ(body(single.output), body(folder.output));
    EXPECT_NE(single.output.find("ok   video.daZ: installs as video.dat, 300000 bytes, stored, SHA-256 "), std::string::npos)
        << single.output;
    EXPECT_NE(single.output.find("one.exe: all is well (5 packed files checked)"), std::string::npos) << single.output;
    ToolRun listFolder = Media("list " + dir + "/media"), listSingle = Media("list " + dir + "/one.exe");
    EXPECT_EQ(listSingle.code, 0);
    EXPECT_EQ(listSingle.output, listFolder.output);

    const std::string one = ReadWholeFile(dir + "/one.exe");
    std::string log;
    EXPECT_EQ(Install(one, log), 0) << log;
    EXPECT_EQ(InstalledWhole(), 5);
    EXPECT_EQ(FolderNames(dir + "/run/dl"), std::vector<std::string>{"Setup.exe"});
    const std::string uninstaller = ReadWholeFile(dir + "/run/C/Users/An/AppData/Local/MAVO/Uninstall.exe");
    const Layout l = LayoutOf(one);
    ASSERT_EQ(uninstaller.size(), l.programEnd) << "the uninstaller is not the program alone";
    EXPECT_EQ(uninstaller.compare(0, l.checksumAt, one, 0, l.checksumAt), 0);
}

// Without --out only the single file is made, and nothing else is left.
TEST_F(Single, AloneLeavesNothingBeside) {
    ::mkdir((dir + "/out").c_str(), 0777);
    ToolRun b = Build("--single-file " + dir + "/out/MAVO-Setup.exe");
    ASSERT_EQ(b.code, 0) << b.output;
    EXPECT_EQ(FolderNames(dir + "/out"), std::vector<std::string>{"MAVO-Setup.exe"});
    EXPECT_EQ(Media("verify " + dir + "/out/MAVO-Setup.exe").code, 0);
}

// Where it would be taken for a payload file or a file of the folder
// media, or has no folder to go into, nothing is written.
TEST_F(Single, RefusedWhereItCannotGo) {
    const std::string payloadBefore = Shell("cd '" + dir + "/payload' && find . | sort").output;
    struct Case {
        const char* extra;
        const char* says;
    } const cases[] = {
        {"--single-file DIR/payload/one.exe", "inside the payload folder"},
        {"--out DIR/media --single-file DIR/media/one.exe", "inside the media folder"},
        {"--single-file DIR/no-such/one.exe", "its folder does not exist"},
    };
    for (const Case& c : cases) {
        std::string extra = c.extra;
        for (std::size_t at; (at = extra.find("DIR")) != std::string::npos;) extra.replace(at, 3, dir);
        ToolRun r = Build(extra);
        EXPECT_EQ(r.code, 1) << r.output;
        EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
        EXPECT_EQ(Shell("cd '" + dir + "/payload' && find . | sort").output, payloadBefore);
        EXPECT_EQ(FolderNames(dir), (std::vector<std::string>{"Setup.exe", "payload"}));
    }
}

// The same build gives the same bytes, whatever the folder and the number
// of packing processes; signed, the same up to the signature (the
// checksum and the certificate table's entry aside).
TEST_F(Single, TwoBuildsGiveTheSameBytes) {
    ASSERT_EQ(Build("--jobs 1 --single-file " + dir + "/a.exe").code, 0);
    ::mkdir((dir + "/elsewhere").c_str(), 0777);
    ASSERT_EQ(Build("--jobs 4 --single-file " + dir + "/elsewhere/b.exe").code, 0);
    EXPECT_EQ(ReadWholeFile(dir + "/a.exe"), ReadWholeFile(dir + "/elsewhere/b.exe"));

    ToolRun key = Shell("cd '" + dir + "' && openssl req -x509 -newkey rsa:2048 -nodes -keyout key.pem -out cert.pem "
                        "-subj '/CN=MAVO test publisher' -days 2 -addext extendedKeyUsage=codeSigning && "
                        "openssl pkcs12 -export -out cert.pfx -inkey key.pem -in cert.pem -passout pass:");
    ASSERT_EQ(key.code, 0) << key.output;
    ASSERT_EQ(Build("--sign " + dir + "/cert.pfx --single-file " + dir + "/sa.exe").code, 0);
    ASSERT_EQ(Build("--sign " + dir + "/cert.pfx --single-file " + dir + "/elsewhere/sb.exe").code, 0);
    std::string a = ReadWholeFile(dir + "/sa.exe"), c = ReadWholeFile(dir + "/elsewhere/sb.exe");
    const Layout la = LayoutOf(a), lc = LayoutOf(c);
    ASSERT_EQ(la.mediaEnd, lc.mediaEnd);
    for (std::string* s : {&a, &c}) {
        s->replace(la.checksumAt, 4, 4, '\0');
        s->replace(la.certificateEntryAt, 8, 8, '\0');
    }
    EXPECT_EQ(a.substr(0, la.mediaEnd), c.substr(0, lc.mediaEnd));
    EXPECT_EQ(a.substr(0, la.mediaEnd), ReadWholeFile(dir + "/a.exe").replace(la.checksumAt, 4, 4, '\0'))
        << "signing changed more than the signature";
}

// Signed as a whole: osslsigncode accepts it, mavo-media verify too; a
// byte changed anywhere in the media part breaks the signature, and
// verify says BAD.
TEST_F(Single, TheSignatureCoversTheMedia) {
    ToolRun key = Shell("cd '" + dir + "' && openssl req -x509 -newkey rsa:2048 -nodes -keyout key.pem -out cert.pem "
                        "-subj '/CN=MAVO test publisher' -days 2 -addext basicConstraints=critical,CA:TRUE "
                        "-addext keyUsage=digitalSignature,keyCertSign -addext extendedKeyUsage=codeSigning && "
                        "printf secret > pw.txt && "
                        "openssl pkcs12 -export -out cert.pfx -inkey key.pem -in cert.pem -passout file:pw.txt");
    ASSERT_EQ(key.code, 0) << key.output;
    ToolRun b = Build("--sign " + dir + "/cert.pfx --sign-password-file " + dir + "/pw.txt --single-file " + dir + "/one.exe");
    ASSERT_EQ(b.code, 0) << b.output;
    ToolRun ossl = Shell("osslsigncode verify -in '" + dir + "/one.exe' -CAfile '" + dir + "/cert.pem'");
    EXPECT_EQ(ossl.code, 0) << ossl.output;
    ToolRun v = Media("verify " + dir + "/one.exe --ca " + dir + "/cert.pem --require-signature");
    EXPECT_EQ(v.code, 0) << v.output;
    EXPECT_NE(v.output.find("ok   Setup.exe: signature valid\n"), std::string::npos) << v.output;
    const std::string one = ReadWholeFile(dir + "/one.exe");
    const Layout l = LayoutOf(one);
    std::string log;
    EXPECT_EQ(Install(one, log), 0) << log;
    EXPECT_EQ(InstalledWhole(), 5);
    // The first byte of the media, one in the stored file, the trailer's last.
    for (std::size_t at : {l.programEnd, l.programEnd + (l.mediaEnd - l.programEnd) / 2, l.mediaEnd - 1}) {
        SCOPED_TRACE(at);
        std::string changed = one;
        changed[at] = static_cast<char>(changed[at] ^ 0x04);
        WriteWholeFile(dir + "/changed.exe", changed);
        EXPECT_NE(Shell("osslsigncode verify -in '" + dir + "/changed.exe' -CAfile '" + dir + "/cert.pem'").code, 0);
        ToolRun bad = Media("verify " + dir + "/changed.exe --ca " + dir + "/cert.pem");
        EXPECT_EQ(bad.code, 1) << bad.output;
        EXPECT_NE(bad.output.find("BAD  "), std::string::npos) << bad.output;
    }
}

// The limit is checked from the payload before anything is written: two
// sparse files of 1.1 GiB (no disk taken, nothing read) are refused at
// once with a word for folder media; with a small limit set for the test,
// just past it is refused and a limit that holds the file builds it.
TEST_F(Single, PastTheLimitNothingIsWritten) {
    ::mkdir((dir + "/big").c_str(), 0777);
    ::mkdir((dir + "/out").c_str(), 0777);
    for (const char* f : {"/big/a.dat", "/big/b.dat"}) ASSERT_EQ(::truncate((WriteWholeFile(dir + f, ""), (dir + f).c_str()), 1200000000), 0);
    WriteWholeFile(dir + "/big/mavo.exe", "x");
    ToolRun r = Build("--single-file " + dir + "/out/big.exe", "big");
    EXPECT_EQ(r.code, 1) << r.output;
    EXPECT_NE(r.output.find("make folder media (--out MEDIA)"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("nothing was written"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("packing"), std::string::npos) << r.output;
    EXPECT_TRUE(FolderNames(dir + "/out").empty());

    ToolRun fits = Shell("MAVO_MEDIA_SINGLE_FILE_LIMIT=20000000 " + std::string(MAVO_MEDIA_EXE) + " --payload " + dir +
                         "/payload --setup " + dir + "/Setup.exe --single-file " + dir + "/out/fits.exe");
    ASSERT_EQ(fits.code, 0) << fits.output;
    const std::string limit = std::to_string(ReadWholeFile(dir + "/out/fits.exe").size());
    ToolRun over = Shell("MAVO_MEDIA_SINGLE_FILE_LIMIT=" + limit + " " + std::string(MAVO_MEDIA_EXE) + " --payload " + dir +
                         "/payload --setup " + dir + "/Setup.exe --single-file " + dir + "/out/over.exe");
    EXPECT_EQ(over.code, 1) << over.output;
    EXPECT_NE(over.output.find("more than the " + limit + " a single Setup.exe can hold"), std::string::npos) << over.output;
    EXPECT_EQ(over.output.find("packing"), std::string::npos) << over.output;
    EXPECT_EQ(FolderNames(dir + "/out"), std::vector<std::string>{"fits.exe"});
}

// Each damage of the media part ends as damaged folder media end: the
// damaged box ("file damaged: Setup.exe") or the incomplete end, exit
// code 1603, nothing wrong installed; verify says BAD.
TEST_F(Single, DamageEndsAsDamagedMediaEnd) {
    ASSERT_EQ(Build("--single-file " + dir + "/one.exe").code, 0);
    ::mkdir((dir + "/other").c_str(), 0777);
    WriteWholeFile(dir + "/other/mavo.exe", Words(9, 5000));
    ASSERT_EQ(Build("--single-file " + dir + "/other.exe", "other").code, 0);
    const std::string one = ReadWholeFile(dir + "/one.exe"), other = ReadWholeFile(dir + "/other.exe");
    const Layout l = LayoutOf(one), lo = LayoutOf(other);
    const std::string media = one.substr(l.programEnd), otherMedia = other.substr(lo.programEnd);
    // Where the members lie, as the archive's own reader finds them.
    std::string why;
    ASSERT_TRUE(MountMediaOf(dir + "/one.exe", why)) << why;
    const MediaArchive mounted = MountedMedia();
    ResetMediaArchive();
    auto member = [&](const std::string& name) -> std::size_t {
        for (const MediaMember& m : mounted.members)
            if (m.name == name) return static_cast<std::size_t>(m.offset + m.size / 2);
        ADD_FAILURE() << "no member " << name;
        return l.programEnd;
    };
    struct Case {
        const char* what;
        std::function<std::string()> make;
        const char* end;  // in the log
    };
    auto flip = [&](std::size_t at) {
        std::string b = one;
        b[at] = static_cast<char>(b[at] ^ 0x01);
        return b;
    };
    const char* const box = "file damaged: Setup.exe";
    const char* const incomplete = "the installation is incomplete";
    const Case cases[] = {
        {"cut one byte short", [&] { return one.substr(0, one.size() - 1); }, box},
        {"cut in the middle of the media", [&] { return one.substr(0, l.programEnd + media.size() / 2); }, box},
        {"cut to the program alone", [&] { return one.substr(0, l.programEnd); }, box},
        {"a byte of setup.inf", [&] { return flip(member("setup.inf")); }, box},
        {"a byte of setup.crc", [&] { return flip(member("setup.crc")); }, box},
        {"a byte of a packed file", [&] { return flip(member("mavo.exZ")); }, incomplete},
        {"a byte of the stored file", [&] { return flip(member("video.daZ")); }, incomplete},
        {"a byte of a picture", [&] { return flip(member("form.img")); }, box},
        {"a byte of the font", [&] { return flip(member("vn.bin")); }, box},
        {"a byte of the directory", [&] { return flip(one.size() - 64 - 30); }, box},
        {"a byte of the trailer", [&] { return flip(one.size() - 40); }, box},
        {"another file's media appended", [&] { return one + otherMedia; }, box},
        {"another product's media in their place", [&] { return one.substr(0, l.programEnd) + otherMedia; }, box},
        {"the same length of another's media", [&] {
             std::string b = one;
             b.replace(l.programEnd, std::min(media.size(), otherMedia.size()), otherMedia.substr(0, std::min(media.size(), otherMedia.size())));
             return b;
         }, box},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string damaged = c.make();
        std::string log;
        EXPECT_EQ(Install(damaged, log), 1603 & 255) << log;
        EXPECT_NE(log.find(c.end), std::string::npos) << log;
        EXPECT_LT(InstalledWhole(), 5);
        WriteWholeFile(dir + "/damaged.exe", damaged);
        ToolRun v = Media("verify " + dir + "/damaged.exe");
        EXPECT_EQ(v.code, 1) << v.output;
        EXPECT_NE(v.output.find("BAD  "), std::string::npos) << v.output;
    }
}

}  // namespace
