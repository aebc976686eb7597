// Signing media with a timestamp, at build time and afterwards. The
// time-stamping server is the tests' own (openssl ts -reply behind a few
// lines of Python on 127.0.0.1); osslsigncode and openssl judge what
// mavo-media made. A failure of any kind leaves the media as they were.
#include "tests/support/our_program.h"
#include "tests/support/sim_world.h"
#include "tests/support/tool_run.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

ToolRun Shell(const std::string& cmd) { return RunCommand("(" + cmd + ") 2>&1"); }
ToolRun Media(const std::string& args) { return Shell(std::string(MAVO_MEDIA_EXE) + " " + args); }

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Every file below a folder and its bytes: the media before and after.
std::map<std::string, std::string> Snapshot(const std::string& dir, const std::string& below = "") {
    std::map<std::string, std::string> files;
    for (const std::string& name : FolderNames(dir + below)) {
        std::string path = below + "/" + name;
        struct stat st;
        if (::lstat((dir + path).c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
            auto inner = Snapshot(dir, path);
            files.insert(inner.begin(), inner.end());
        } else {
            files[path] = ReadWholeFile(dir + path);
        }
    }
    return files;
}

// The tests' time-stamping server, answering as its mode says (see
// tsa_server.py); ended with the object.
class TsaServer {
public:
    TsaServer(const std::string& dir, const std::string& mode) {
        // Its port and messages beside the test's folder, which stays as the media leave it.
        const std::string port = dir + "." + mode + ".port";
        ToolRun r = RunCommand("python3 '" + std::string(TSA_SERVER) + "' '" + dir + "' " + mode + " > '" + port +
                               "' 2>'" + dir + "." + mode + ".log' & echo $!");
        pid_ = std::atoi(r.output.c_str());
        for (int i = 0; i < 100 && url_.empty(); ++i) {
            std::string p = ReadWholeFile(port);
            if (!p.empty() && p.back() == '\n') url_ = "http://127.0.0.1:" + p.substr(0, p.size() - 1) + "/";
            else std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    ~TsaServer() {
        if (pid_ > 0) ::kill(pid_, SIGKILL);
    }
    const std::string& Url() const { return url_; }

private:
    int pid_ = 0;
    std::string url_;
};

// "2027-01-05 02:29:21 UTC" as seconds since 1970, -1 when it is not.
long long UtcSeconds(const std::string& text) {
    std::tm t{};
    const char* end = ::strptime(text.c_str(), "%Y-%m-%d %H:%M:%S UTC", &t);
    return end == nullptr ? -1 : static_cast<long long>(::timegm(&t));
}

// A publisher's certificate and a time-stamping authority's, made with
// openssl; media built from a small payload with a Setup.exe of ours.
class Timestamp : public ::testing::Test {
protected:
    void SetUp() override {
        dir = FreshFolder(std::string("signing-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        ::mkdir((dir + "/payload").c_str(), 0777);
        WriteWholeFile(dir + "/payload/mavo.exe", std::string(3000, 'm') + "MAVO");
        WriteWholeFile(dir + "/payload/mavo.ico", std::string(766, '\2'));
        WriteWholeFile(dir + "/payload/lesson.dat", "Bài học 1");
        WriteWholeFile(dir + "/Setup.exe", OurTinyProgram());
        WriteWholeFile(dir + "/ts.cnf",
                       "[ tsa ]\ndefault_tsa = tsa_config\n[ tsa_config ]\nserial = ./serial\n"
                       "crypto_device = builtin\nsigner_digest = sha256\ndefault_policy = 1.2.3.4.1\n"
                       "digests = sha256, sha384, sha512\naccuracy = secs:1\nordering = yes\ntsa_name = no\n"
                       "ess_cert_id_chain = no\ness_cert_id_alg = sha256\n");
        WriteWholeFile(dir + "/serial", "01\n");
        ToolRun r = Shell("cd '" + dir + "' && openssl req -x509 -newkey rsa:2048 -nodes -keyout key.pem -out cert.pem "
                          "-subj '/CN=MAVO test publisher' -days 2 -addext basicConstraints=critical,CA:TRUE "
                          "-addext keyUsage=digitalSignature,keyCertSign -addext extendedKeyUsage=codeSigning && "
                          "printf 'not on any command line' > pw.txt && "
                          "openssl pkcs12 -export -out cert.pfx -inkey key.pem -in cert.pem -passout file:pw.txt && "
                          "openssl pkcs12 -export -out open.pfx -inkey key.pem -in cert.pem -passout pass: && "
                          "openssl req -x509 -newkey rsa:2048 -nodes -keyout tsa.key -out tsa.crt -subj '/CN=MAVO test TSA' "
                          "-days 2 -addext extendedKeyUsage=critical,timeStamping && cat cert.pem tsa.crt > both.pem");
        ASSERT_EQ(r.code, 0) << r.output;
    }
    ToolRun Build(const std::string& out, const std::string& extra = "") {
        return Media("--payload " + dir + "/payload --setup " + dir + "/Setup.exe --out " + dir + "/" + out + " " + extra);
    }
    std::string Sign(const std::string& pfx = "cert.pfx") {
        return " --sign " + dir + "/" + pfx + (pfx == "cert.pfx" ? " --sign-password-file " + dir + "/pw.txt" : "");
    }
    // What osslsigncode makes of a signed program, trusting both certificates.
    ToolRun Osslsigncode(const std::string& exe) {
        return Shell("osslsigncode verify -in '" + exe + "' -CAfile '" + dir + "/cert.pem' -TSA-CAfile '" + dir + "/tsa.crt'");
    }
    std::string dir;
};

TEST_F(Timestamp, MediaBuiltWithATimestampVerifyAndShowItsTime) {
    TsaServer tsa(dir, "good");
    ASSERT_FALSE(tsa.Url().empty());
    const long long before = static_cast<long long>(std::time(nullptr));
    ToolRun b = Build("media", Sign() + " --timestamp " + tsa.Url());
    ASSERT_EQ(b.code, 0) << b.output;
    EXPECT_TRUE(Has(b.output, "timestamped by " + tsa.Url())) << b.output;
    const long long after = static_cast<long long>(std::time(nullptr));

    ToolRun o = Osslsigncode(dir + "/media/Setup.exe");
    EXPECT_EQ(o.code, 0) << o.output;
    EXPECT_TRUE(Has(o.output, "Timestamp time:")) << o.output;
    EXPECT_TRUE(Has(o.output, "Timestamp Server Signature verification: ok")) << o.output;

    ToolRun v = Media("verify " + dir + "/media --ca " + dir + "/both.pem --require-signature");
    EXPECT_EQ(v.code, 0) << v.output;
    EXPECT_TRUE(Has(v.output, "ok   Setup.exe: signature valid\n")) << v.output;
    const std::string head = "ok   Setup.exe: timestamp ";
    std::size_t at = v.output.find(head);
    ASSERT_NE(at, std::string::npos) << v.output;
    const std::string line = v.output.substr(at + head.size(), v.output.find('\n', at) - at - head.size());
    EXPECT_EQ(line.substr(23), " by CN=MAVO test TSA") << line;
    const long long stamped = UtcSeconds(line.substr(0, 23));
    EXPECT_GE(stamped, before - 1) << line;
    EXPECT_LE(stamped, after + 1) << line;

    // The authority not trusted: the timestamp does not verify.
    ToolRun untrusted = Media("verify " + dir + "/media --ca " + dir + "/cert.pem");
    EXPECT_EQ(untrusted.code, 1) << untrusted.output;
    EXPECT_TRUE(Has(untrusted.output, "BAD  Setup.exe: timestamp ")) << untrusted.output;
    EXPECT_TRUE(Has(untrusted.output, "does not verify")) << untrusted.output;

    // A byte changed afterwards breaks the signature, timestamp or not.
    std::string exe = ReadWholeFile(dir + "/media/Setup.exe");
    for (std::size_t where : {std::size_t{0x10}, std::size_t{0x200}, exe.size() / 2}) {
        SCOPED_TRACE(where);
        std::string changed = exe;
        changed[where] = static_cast<char>(changed[where] ^ 0x20);
        WriteWholeFile(dir + "/media/Setup.exe", changed);
        EXPECT_NE(Osslsigncode(dir + "/media/Setup.exe").code, 0);
        ToolRun bad = Media("verify " + dir + "/media --ca " + dir + "/both.pem");
        EXPECT_EQ(bad.code, 1) << bad.output;
        EXPECT_TRUE(Has(bad.output, "BAD  Setup.exe: ")) << bad.output;
    }
}

// A single file (--single-file) signed with a timestamp as a whole, at its
// build and afterwards with sign: osslsigncode verifies it and shows the
// timestamp, verify and list read it; a byte changed in its media part
// breaks the signature and makes verify BAD.
TEST_F(Timestamp, ASingleFileIsSignedAndTimestampedAsAWhole) {
    TsaServer tsa(dir, "good");
    ASSERT_FALSE(tsa.Url().empty());
    ToolRun b = Media("--payload " + dir + "/payload --setup " + dir + "/Setup.exe --single-file " + dir + "/one.exe" + Sign() +
                      " --timestamp " + tsa.Url());
    ASSERT_EQ(b.code, 0) << b.output;
    EXPECT_TRUE(Has(b.output, "one.exe signed with ")) << b.output;
    ASSERT_EQ(Media("--payload " + dir + "/payload --setup " + dir + "/Setup.exe --single-file " + dir + "/later.exe").code, 0);
    ToolRun later = Media("sign " + dir + "/later.exe" + Sign() + " --timestamp " + tsa.Url() + " --ca " + dir + "/both.pem");
    ASSERT_EQ(later.code, 0) << later.output;
    for (const char* name : {"/one.exe", "/later.exe"}) {
        SCOPED_TRACE(name);
        ToolRun o = Osslsigncode(dir + name);
        EXPECT_EQ(o.code, 0) << o.output;
        EXPECT_TRUE(Has(o.output, "Timestamp time:")) << o.output;
        ToolRun v = Media("verify " + dir + name + " --ca " + dir + "/both.pem --require-signature");
        EXPECT_EQ(v.code, 0) << v.output;
        EXPECT_TRUE(Has(v.output, "ok   Setup.exe: signature valid\n")) << v.output;
        EXPECT_TRUE(Has(v.output, "ok   Setup.exe: timestamp ")) << v.output;
        EXPECT_TRUE(Has(v.output, "ok   lesson.daZ: installs as lesson.dat")) << v.output;
        ToolRun l = Media("list " + dir + name);
        EXPECT_EQ(l.code, 0) << l.output;
        EXPECT_TRUE(Has(l.output, "total: 3 files")) << l.output;
    }
    // The media part: from the end of the program's last section to the
    // certificate table, as the PE headers say.
    const std::string exe = ReadWholeFile(dir + "/one.exe");
    auto u32 = [&](std::size_t at) {
        std::uint32_t v = 0;
        for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(exe[at + static_cast<std::size_t>(i)]);
        return v;
    };
    const std::uint32_t pe = u32(0x3C), table = u32(pe + 24 + 128);
    const std::size_t sections = static_cast<unsigned char>(exe[pe + 6]), first = pe + 24 + (u32(pe + 20) & 0xFFFF);
    std::size_t programEnd = 0;
    for (std::size_t i = 0; i < sections; ++i) programEnd = std::max<std::size_t>(programEnd, u32(first + 40 * i + 20) + u32(first + 40 * i + 16));
    ASSERT_LT(programEnd, table);
    for (std::size_t where : {programEnd, (programEnd + table) / 2, std::size_t{table} - 1}) {
        SCOPED_TRACE(where);
        std::string changed = exe;
        changed[where] = static_cast<char>(changed[where] ^ 0x20);
        WriteWholeFile(dir + "/changed.exe", changed);
        EXPECT_NE(Osslsigncode(dir + "/changed.exe").code, 0);
        ToolRun bad = Media("verify " + dir + "/changed.exe --ca " + dir + "/both.pem");
        EXPECT_EQ(bad.code, 1) << bad.output;
        EXPECT_TRUE(Has(bad.output, "BAD  ")) << bad.output;
    }
}

TEST_F(Timestamp, WithoutATimestampVerifySaysSoAsANote) {
    ASSERT_EQ(Build("media", Sign()).code, 0);
    ToolRun v = Media("verify " + dir + "/media --ca " + dir + "/cert.pem --require-signature");
    EXPECT_EQ(v.code, 0) << v.output;
    EXPECT_TRUE(Has(v.output, "note Setup.exe: no timestamp: ")) << v.output;
    EXPECT_FALSE(Has(v.output, "BAD")) << v.output;
}

// A server that fails, answers wrongly, never answers or is not there:
// a clear message, and the earlier media stay as they were.
TEST_F(Timestamp, AServerThatFailsLeavesTheEarlierMediaAsTheyWere) {
    ASSERT_EQ(Build("media").code, 0);
    const auto earlier = Snapshot(dir + "/media");
    const auto beside = FolderNames(dir);
    struct Case {
        const char* mode;
        const char* says;
    } cases[] = {
        {"error", "gave no timestamp"},
        {"garbage", "gave no timestamp"},
        {"silent", "did not answer within 2 s"},
        {"absent", "gave no timestamp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        std::string url = "http://127.0.0.1:9/";  // the discard port: nothing listens
        std::unique_ptr<TsaServer> tsa;
        if (std::string(c.mode) != "absent") {
            tsa = std::make_unique<TsaServer>(dir, c.mode);
            url = tsa->Url();
        }
        ToolRun b = Build("media", Sign() + " --timestamp " + url + " --timestamp-timeout 2");
        EXPECT_EQ(b.code, 1) << b.output;
        EXPECT_TRUE(Has(b.output, "the time-stamping server " + url + " " + c.says)) << b.output;
        EXPECT_TRUE(Has(b.output, "nothing was changed in")) << b.output;
        EXPECT_TRUE(Snapshot(dir + "/media") == earlier);
        EXPECT_EQ(FolderNames(dir), beside);
    }
}

// Media already built, signed afterwards: only the certificate table
// changes (the seal and every other byte stay), the copy is checked before
// it replaces Setup.exe, and a signature there is replaced.
TEST_F(Timestamp, SignSignsBuiltMediaAndChangesNothingElse) {
    TsaServer tsa(dir, "good");
    ASSERT_EQ(Build("media").code, 0);
    const auto unsignedMedia = Snapshot(dir + "/media");
    const auto beside = FolderNames(dir);
    const std::string plain = ReadWholeFile(dir + "/media/Setup.exe");
    ToolRun s = Media("sign " + dir + "/media" + Sign() + " --timestamp " + tsa.Url() + " --ca " + dir + "/tsa.crt");
    ASSERT_EQ(s.code, 0) << s.output;
    EXPECT_TRUE(Has(s.output, "ok   Setup.exe: sealed with this setup.crc\n")) << s.output;
    const std::string exe = ReadWholeFile(dir + "/media/Setup.exe");
    ToolRun o = Osslsigncode(dir + "/media/Setup.exe");
    EXPECT_EQ(o.code, 0) << o.output;
    EXPECT_TRUE(Has(o.output, "Timestamp Server Signature verification: ok")) << o.output;
    // Every other file as it was; in Setup.exe, the bytes before the
    // certificate table as they were, but the checksum and the table's
    // place in the headers.
    auto now = Snapshot(dir + "/media");
    ASSERT_EQ(now.size(), unsignedMedia.size());
    for (const auto& [name, bytes] : unsignedMedia)
        if (name != "/Setup.exe") {
            EXPECT_EQ(now[name], bytes) << name;
        }
    ASSERT_GT(exe.size(), plain.size());
    const std::size_t pe = static_cast<unsigned char>(plain[0x3C]) | static_cast<unsigned char>(plain[0x3D]) << 8;
    std::string a = plain, b = exe.substr(0, plain.size());
    for (std::string* x : {&a, &b}) {
        x->replace(pe + 24 + 64, 4, 4, '\0');
        x->replace(pe + 24 + 128, 8, 8, '\0');
    }
    EXPECT_TRUE(a == b);
    ToolRun v = Media("verify " + dir + "/media --ca " + dir + "/both.pem --require-signature");
    EXPECT_EQ(v.code, 0) << v.output;

    // Signed again, with the other certificate file: one signature, the new one.
    ToolRun again = Media("sign " + dir + "/media" + Sign("open.pfx"));
    ASSERT_EQ(again.code, 0) << again.output;
    EXPECT_TRUE(Has(again.output, "in place of its earlier signature")) << again.output;
    ToolRun o2 = Osslsigncode(dir + "/media/Setup.exe");
    EXPECT_EQ(o2.code, 0) << o2.output;
    EXPECT_TRUE(Has(o2.output, "Number of verified signatures: 1")) << o2.output;
    EXPECT_TRUE(Has(o2.output, "Timestamp is not available")) << o2.output;
    EXPECT_EQ(FolderNames(dir), beside);
}

// Whatever goes wrong, the media are as they were, nothing is left beside.
TEST_F(Timestamp, ASignThatFailsLeavesTheMediaAsTheyWere) {
    TsaServer good(dir, "good"), error(dir, "error"), silent(dir, "silent");
    ASSERT_EQ(Build("media", Sign("open.pfx")).code, 0);
    ASSERT_EQ(Build("damaged").code, 0);
    WriteWholeFile(dir + "/damaged/lesson.daZ", ReadWholeFile(dir + "/damaged/lesson.daZ") + "x");
    WriteWholeFile(dir + "/wrong.txt", "wrong");
    struct Case {
        const char* what;
        std::string media, args, says;
    } cases[] = {
        {"a server that fails", "media", Sign() + " --timestamp " + error.Url(), "gave no timestamp"},
        {"a server that never answers", "media", Sign() + " --timestamp " + silent.Url() + " --timestamp-timeout 1",
         "did not answer within 1 s"},
        {"a wrong password", "media", " --sign " + dir + "/cert.pfx --sign-password-file " + dir + "/wrong.txt", "failed"},
        {"an authority not trusted", "media", Sign() + " --timestamp " + good.Url(), "does not verify"},
        {"damaged media", "damaged", Sign(), "BAD  lesson.daZ"},
        {"a URL that is none", "media", Sign() + " --timestamp -verbose", "--timestamp takes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto earlier = Snapshot(dir + "/" + c.media);
        const auto beside = FolderNames(dir);
        // Its temporary files too: the certificates it trusted.
        const std::string tmp = FreshFolder(std::string("signing-tmp-") + c.media);
        ToolRun s = Shell("TMPDIR='" + tmp + "' " + MAVO_MEDIA_EXE + " sign " + dir + "/" + c.media + c.args);
        EXPECT_EQ(s.code, 1) << s.output;
        EXPECT_TRUE(Has(s.output, c.says)) << s.output;
        EXPECT_TRUE(Snapshot(dir + "/" + c.media) == earlier);
        EXPECT_EQ(FolderNames(dir), beside);
        EXPECT_TRUE(FolderNames(tmp).empty());
    }
}

// --ca wants a PEM certificate: anything else is refused, saying so, for a
// .pfx and a DER certificate with the openssl command that makes one.
TEST_F(Timestamp, CaTakesOnlyAPemCertificate) {
    ASSERT_EQ(Build("media", Sign()).code, 0);
    ToolRun r = Shell("cd '" + dir + "' && openssl x509 -in cert.pem -outform DER -out cert.der && "
                      "head -c 3000 /dev/urandom > noise.bin && : > empty.pem && "
                      "sed '3s/./#/' cert.pem > broken.pem");
    ASSERT_EQ(r.code, 0) << r.output;
    struct Case {
        const char* file;
        std::string says;
    } cases[] = {
        {"cert.pfx", "a .pfx (PKCS#12) file, not a PEM certificate; --ca takes a PEM certificate"},
        {"cert.der", "a certificate in DER, not PEM"},
        {"noise.bin", "not a certificate"},
        {"empty.pem", "the file is empty"},
        {"missing.pem", "no such file"},
        {"key.pem", "PEM, but no certificate in it"},
        {"broken.pem", "its certificate number 1 does not read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string ca = dir + "/" + c.file;
        for (const std::string& command : {"verify " + dir + "/media --ca " + ca, "sign " + dir + "/media" + Sign() + " --ca " + ca}) {
            ToolRun v = Media(command);
            EXPECT_EQ(v.code, 1) << v.output;
            EXPECT_TRUE(Has(v.output, "mavo-media: " + ca + ": " + c.says)) << v.output;
            EXPECT_TRUE(Has(v.output, "--ca takes a PEM certificate (text that begins \"-----BEGIN CERTIFICATE-----\")"))
                << v.output;
        }
    }
    // The commands the messages give make what --ca takes (the password,
    // which openssl would ask for, given from the file).
    for (const std::string file : {"cert.pfx", "cert.der"}) {
        SCOPED_TRACE(file);
        ToolRun v = Media("verify " + dir + "/media --ca " + dir + "/" + file);
        std::size_t at = v.output.find("openssl ");
        ASSERT_NE(at, std::string::npos) << v.output;
        std::string command = v.output.substr(at, v.output.find('\n', at) - at);
        ToolRun made = Shell("cd '" + dir + "' && rm -f ca.pem && " + command + (file == "cert.pfx" ? " -passin file:pw.txt" : ""));
        ASSERT_EQ(made.code, 0) << command << "\n" << made.output;
        ToolRun ok = Media("verify " + dir + "/media --ca " + dir + "/ca.pem --require-signature");
        EXPECT_EQ(ok.code, 0) << ok.output;
    }
}

// Stopped (SIGTERM) while the server keeps it waiting: a build and a sign
// both end by the signal at once, the media as they were.
TEST_F(Timestamp, StoppedWhileTheServerWaitsLeavesTheMediaAsTheyWere) {
    TsaServer silent(dir, "silent");
    ASSERT_EQ(Build("media").code, 0);
    const auto earlier = Snapshot(dir + "/media");
    const auto beside = FolderNames(dir);
    const std::string media = std::string(MAVO_MEDIA_EXE) + " ";
    for (const std::string& run :
         {media + "--payload " + dir + "/payload --setup " + dir + "/Setup.exe --out " + dir + "/media" + Sign(),
          media + "sign " + dir + "/media" + Sign()}) {
        SCOPED_TRACE(run);
        const auto start = std::chrono::steady_clock::now();
        // Stopped once the server has the request.
        const std::string log = dir + ".silent.log";
        ToolRun r = Shell(": > '" + log + "'; " + run + " --timestamp " + silent.Url() +
                          " & pid=$!; for i in $(seq 200); do grep -q request '" + log +
                          "' && break; sleep 0.05; done; kill -TERM $pid; wait $pid; echo code=$?");
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
        EXPECT_TRUE(Has(r.output, "code=143")) << r.output;
        EXPECT_TRUE(Has(r.output, "stopped by signal 15")) << r.output;
        EXPECT_TRUE(Snapshot(dir + "/media") == earlier);
        EXPECT_EQ(FolderNames(dir), beside);
    }
}


// The certificate commands docs/signing.md prints, run as written in a
// scratch folder; what they make signs (with a password and without, at a
// build and afterwards) and verifies.
TEST_F(Timestamp, TheCommandsOfTheSigningDocWorkAsWritten) {
    const std::string doc = ReadWholeFile(std::string(MAVO_SOURCE_DIR) + "/docs/signing.md");
    const std::size_t from = doc.find("\n## A certificate of one's own\n");
    ASSERT_NE(from, std::string::npos);
    const std::string section = doc.substr(from, doc.find("\n## ", from + 1) - from);
    std::string script;
    for (std::size_t at = section.find("```sh\n"); at != std::string::npos; at = section.find("```sh\n", at)) {
        at += 6;
        std::size_t end = section.find("```\n", at);
        ASSERT_NE(end, std::string::npos);
        script += section.substr(at, end - at);
        at = end;
    }
    ASSERT_TRUE(Has(script, "openssl pkcs12 -export")) << script;
    const std::string work = dir + "/doc";
    ::mkdir(work.c_str(), 0777);
    WriteWholeFile(dir + "/doc.sh", script);
    ToolRun made = Shell("cd '" + work + "' && sh -e ../doc.sh");
    ASSERT_EQ(made.code, 0) << script << made.output;
    ASSERT_EQ(FolderNames(work), (std::vector<std::string>{"ca.pem", "cert.pem", "cert.pfx", "key.pem", "open.pfx",
                                                           "password.txt"}));
    ASSERT_EQ(Shell("cd '" + work + "' && cat ca.pem ../tsa.crt > trusted.pem").code, 0);

    TsaServer tsa(dir, "good");
    ToolRun b = Build("media", " --sign " + work + "/cert.pfx --sign-password-file " + work + "/password.txt --timestamp " +
                                   tsa.Url());
    ASSERT_EQ(b.code, 0) << b.output;
    ASSERT_EQ(Build("later").code, 0);
    ToolRun s = Media("sign " + dir + "/later --sign " + work + "/open.pfx --timestamp " + tsa.Url() + " --ca " + dir +
                      "/tsa.crt");
    ASSERT_EQ(s.code, 0) << s.output;
    for (const char* media : {"media", "later"}) {
        SCOPED_TRACE(media);
        ToolRun v = Media("verify " + dir + "/" + media + " --ca " + work + "/trusted.pem --require-signature");
        EXPECT_EQ(v.code, 0) << v.output;
        EXPECT_TRUE(Has(v.output, "ok   Setup.exe: signature valid\n")) << v.output;
        EXPECT_TRUE(Has(v.output, "ok   Setup.exe: timestamp ")) << v.output;
        EXPECT_TRUE(Has(Osslsigncode(dir + "/" + media + "/Setup.exe").output, "Subject: /CN=My Publisher"));
    }
    // The .pfx given to --ca: the message gives the doc's own command.
    ToolRun wrong = Media("verify " + dir + "/media --ca " + work + "/cert.pfx");
    EXPECT_EQ(wrong.code, 1);
    EXPECT_TRUE(Has(wrong.output, "openssl pkcs12 -in " + work + "/cert.pfx -nokeys")) << wrong.output;
    EXPECT_TRUE(Has(script, "openssl pkcs12 -in cert.pfx -nokeys")) << script;
}

}  // namespace
