// mavo-media sign: signs media already built. The Setup.exe of a media
// folder (or a program file) is copied, the copy signed and checked as
// verify checks the media, and only then moved over the original in one
// step: a failure, an interrupt or a kill leaves the media as they were.
// Signing replaces a signature the program has (osslsigncode drops the
// old certificate table); nothing else in it changes, the seal over the
// checksum list above all, and that is checked before the move.
#include "tools/mavo-media/media_tool.h"
#include "tools/mavo-media/signing.h"
#include "tools/mavo-media/trust.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace mm {

namespace {

const char* const SignUsage =
    "usage: mavo-media sign MEDIA --sign CERT.pfx [--sign-password-file FILE]\n"
    "                  [--timestamp URL [--timestamp-timeout S]] [--ca FILE]\n";

std::uint32_t U32(const std::string& b, std::size_t at) {
    if (at + 4 > b.size()) return 0;
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(b[at + static_cast<std::size_t>(i)]);
    return v;
}

// A program without its signature: the bytes before its certificate table,
// with the two fields signing rewrites (the checksum and the table's
// place) blanked. False when it is no 32-bit program.
bool Unsigned(const std::string& exe, std::string& out) {
    const std::uint32_t pe = U32(exe, 0x3C);
    const std::size_t optional = static_cast<std::size_t>(pe) + 24, dir = optional + 128;
    if (exe.size() < 64 || exe.compare(0, 2, "MZ") != 0 || dir + 8 > exe.size() ||
        exe.compare(pe, 4, std::string("PE\0\0", 4)) != 0 || U32(exe, optional) % 0x10000 != 0x10B)
        return false;
    const std::uint32_t at = U32(exe, dir), size = U32(exe, dir + 4);
    if (size != 0 && static_cast<std::uint64_t>(at) + size > exe.size()) return false;
    out = size == 0 ? exe : exe.substr(0, at);
    out.replace(optional + 64, 4, 4, '\0');
    out.replace(dir, 8, 8, '\0');
    return true;
}

// Whether signed is before with only a signature added: the same bytes,
// then at most the zeros that align the certificate table.
bool OnlyTheSignatureDiffers(const std::string& before, const std::string& after) {
    std::string a, b;
    if (!Unsigned(before, a) || !Unsigned(after, b)) return false;
    if (b.size() < a.size() || b.size() - a.size() >= 8 || b.compare(0, a.size(), a) != 0) return false;
    return b.find_first_not_of('\0', a.size()) == std::string::npos;
}

bool WriteFile(const std::string& path, const std::string& bytes, mode_t mode) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0) return false;
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    return ::close(fd) == 0 && done == bytes.size();
}

// The certificates of the .pfx, as PEM, for checking what they signed.
bool PfxCertificates(const Signing& s, std::string& pem, std::string& why) {
    std::string tool = FindProgram("openssl");
    if (tool.empty()) {
        why = "openssl (Debian package openssl), which reads the certificate to check the signed copy, is not on the PATH";
        return false;
    }
    std::string password;
    ReadAll(s.passwordFile, password);
    const std::string passin = s.passwordFile.empty() || password.empty() ? "pass:" : "file:" + s.passwordFile;
    password.assign(password.size(), '\0');
    // A .pfx of older tools takes the legacy ciphers.
    for (bool legacy : {false, true}) {
        std::vector<std::string> argv = {tool, "pkcs12", "-in", s.cert, "-nokeys", "-passin", passin};
        if (legacy) argv.push_back("-legacy");
        pem.clear();
        std::string output;
        int code = RunProgram(argv, true, &output);
        if (code == 0 && output.find("-----BEGIN CERTIFICATE-----") != std::string::npos) {
            pem = output;
            return true;
        }
    }
    why = "openssl cannot read the certificates of " + s.cert + " (a wrong password?)";
    return false;
}

std::string Stage;  // the folder of the copy being signed
TrustFile* Trusted = nullptr;

void RemoveStage() {
    if (!Stage.empty()) RemoveTree(Stage);
    Stage.clear();
    if (Trusted != nullptr) Trusted->Remove();
}

[[noreturn]] void Fail(const std::string& message) {
    RemoveStage();
    Die(message);
}

void CheckStop(const std::string& shown) {
    if (Interrupted == 0) return;
    RemoveStage();
    Say(stderr, "mavo-media: stopped by signal " + std::to_string(static_cast<int>(Interrupted)) + "; " + shown +
                    " is as it was");
    EndByInterrupt();
}

}  // namespace

int SignMain(const std::vector<std::string>& args) {
    std::string media, ca;
    Signing signing;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= args.size()) {
                Say(stderr, "mavo-media: sign: " + a + " needs a value");
                std::fputs(SignUsage, stderr);
                std::exit(ExitUsage);
            }
            return args[++i];
        };
        if (a == "--sign") signing.cert = value();
        else if (a == "--sign-password-file") signing.passwordFile = value();
        else if (a == "--timestamp") signing.timestamp = value();
        else if (a == "--timestamp-timeout") {
            if (!ParseTimeout(value(), signing.timeout)) {
                std::fprintf(stderr, "mavo-media: --timestamp-timeout takes seconds from 1 to 600\n");
                return ExitUsage;
            }
        } else if (a == "--ca") ca = value();
        else if (media.empty() && !a.empty() && a[0] != '-') media = a;
        else {
            Say(stderr, "mavo-media: sign: unknown argument " + a);
            std::fputs(SignUsage, stderr);
            return ExitUsage;
        }
    }
    if (media.empty() || signing.cert.empty()) {
        std::fputs(SignUsage, stderr);
        return ExitUsage;
    }
    std::string problem = CheckSigning(signing);
    if (!problem.empty()) Die(problem);
    if (!ca.empty()) {
        problem = CaProblem(ca);
        if (!problem.empty()) Die(problem);
    }
    signing.cert = Absolute(signing.cert);
    if (!signing.passwordFile.empty()) signing.passwordFile = Absolute(signing.passwordFile);
    if (!ca.empty()) ca = Absolute(ca);

    // A media folder's Setup.exe, or a program file.
    struct stat st;
    if (::stat(media.c_str(), &st) != 0) Die(media + ": " + std::strerror(errno));
    const bool folder = S_ISDIR(st.st_mode);
    const std::string target = folder ? media + "/Setup.exe" : media;
    const std::string shown = folder ? target : media;
    if (!folder && !S_ISREG(st.st_mode)) Die(media + ": neither a media folder nor a program file");
    struct stat t;
    if (::lstat(target.c_str(), &t) != 0) Die(shown + ": " + std::strerror(errno) + (folder ? " (the media have no installer)" : ""));
    if (!S_ISREG(t.st_mode)) Die(shown + ": not a plain file; nothing was signed");
    const std::size_t slash = target.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : target.substr(0, slash);
    const std::string leaf = target.substr(slash == std::string::npos ? 0 : slash + 1);

    // One run at a time: the same lock as a build of these media takes.
    int lock = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (lock < 0) Die(dir + ": " + std::strerror(errno));
    if (::flock(lock, LOCK_EX | LOCK_NB) != 0) Die("another mavo-media run is writing " + dir + "; nothing was signed");

    std::string before;
    if (!ReadAll(target, before)) Die("cannot read " + shown + ": " + std::strerror(errno));
    std::string plain;
    if (!Unsigned(before, plain)) Die(shown + ": not a 32-bit Windows program; nothing was signed");
    const bool wasSigned = U32(before, U32(before, 0x3C) + 24 + 128 + 4) != 0;

    CatchInterrupts();
    // Beside the media folder (or the file), named as a build names its
    // new media: the next build removes what a killed run left.
    char* real = ::realpath((folder ? media : dir).c_str(), nullptr);
    if (real == nullptr) Die(media + ": " + std::strerror(errno));
    std::string home = real;
    std::free(real);
    while (home.size() > 1 && home.back() == '/') home.pop_back();
    const std::size_t cut = home.rfind('/');
    const std::string base = folder ? home.substr(cut == std::string::npos ? 0 : cut + 1) : leaf;
    const std::string parent = folder ? (cut == std::string::npos ? "." : cut == 0 ? "/" : home.substr(0, cut)) : dir;
    if (base.empty() || base == "." || base == "..") Die(media + ": not a folder that can be signed in place");
    Stage = parent + "/." + base + ".mavo-media-new." + std::to_string(::getpid());
    RemoveTree(Stage);
    if (::mkdir(Stage.c_str(), 0700) != 0) Die("cannot write beside " + shown + " in " + parent + ": " + std::strerror(errno));
    const std::string copy = Stage + "/" + leaf;
    if (!WriteFile(copy, before, t.st_mode & 0777)) Fail("cannot write " + copy + ": " + std::strerror(errno));
    CheckStop(shown);

    std::string why, output;
    bool ok = SignFile(copy, signing, why, output);
    CheckStop(shown);
    if (!ok) {
        SayLines(stderr, output);
        Fail("signing " + shown + " with " + signing.cert + " failed" + (why.empty() ? "" : ": " + why) + "; " + shown +
             " is as it was");
    }
    std::string after;
    if (!ReadAll(copy, after) || !OnlyTheSignatureDiffers(before, after))
        Fail("osslsigncode changed more of " + shown + " than its signature; " + shown + " is as it was");

    // The signed copy checked as verify checks the media, trusting the
    // certificate that signed it, --ca's and the system's.
    std::string pem;
    if (!PfxCertificates(signing, pem, why)) Fail(why + "; " + shown + " is as it was");
    TrustFile trust;
    Trusted = &trust;
    std::string text;
    bool written = trust.Add(pem);
    if (!ca.empty() && ReadAll(ca, text)) written = written && trust.Add(text);
    if (!SystemCertificates().empty() && ReadAll(SystemCertificates(), text)) written = written && trust.Add(text);
    if (!written) Fail("cannot write the certificates to trust: " + std::string(std::strerror(errno)));
    Say(stdout, "mavo-media: checking the signed copy of " + shown + " as verify does:");
    int packed = 0;
    const int bad = folder ? VerifyChecks(media, copy, trust.Path(), true, CoreCount(), packed)
                           : VerifyProgram(copy, leaf, trust.Path());
    CheckStop(shown);
    if (bad != 0)
        Fail("the signed copy has " + std::to_string(bad) + " problem" + (bad == 1 ? "" : "s") + " (above); " + shown +
             " is as it was");

    BlockInterrupts();
    if (::rename(copy.c_str(), target.c_str()) != 0) {
        std::string e = std::strerror(errno);
        UnblockInterrupts();
        Fail("cannot put the signed copy in place of " + shown + ": " + e);
    }
    RemoveStage();
    UnblockInterrupts();
    Say(stdout, "mavo-media: " + shown + " signed with " + signing.cert +
                    (signing.timestamp.empty() ? "" : ", timestamped by " + Shown(signing.timestamp)) +
                    (wasSigned ? ", in place of its earlier signature" : "") +
                    "; nothing else in it changed");
    return ExitDone;
}

bool ParseTimeout(const std::string& text, int& seconds) {
    char* end = nullptr;
    long n = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || n < 1 || n > 600) return false;
    seconds = static_cast<int>(n);
    return true;
}

}  // namespace mm
