// Authenticode signing of one file with osslsigncode.
#include "tools/mavo-media/signing.h"

#include "tools/mavo-media/media_tool.h"
#include "tools/mavo-media/setup_resources.h"

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace mm {

namespace {

std::uint32_t U32(const std::string& b, std::size_t at) {
    if (at + 4 > b.size()) return 0;
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(b[at + static_cast<std::size_t>(i)]);
    return v;
}

// The URL goes to osslsigncode as one argument: only a plain http or
// https URL, so that it can never read as one of its options.
bool PlainUrl(const std::string& url) {
    if (url.rfind("http://", 0) != 0 && url.rfind("https://", 0) != 0) return false;
    if (url.size() > 2000) return false;
    for (unsigned char c : url)
        if (c <= ' ' || c >= 0x7F) return false;
    return url.size() > (url[4] == 's' ? 8u : 7u);
}

// At most limit bytes from offset of the file at path.
std::string ReadPart(const std::string& path, std::uint64_t offset, std::size_t limit) {
    std::string bytes;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return bytes;
    if (offset <= 0x7FFFFFFF && std::fseek(f, static_cast<long>(offset), SEEK_SET) == 0) {
        bytes.resize(limit);
        bytes.resize(std::fread(bytes.data(), 1, limit, f));
    }
    std::fclose(f);
    return bytes;
}

// Whether the signed program at path carries a timestamp: its headers and
// its certificate table read, not the whole file (a single file carries
// its media too).
bool FileHasTimestamp(const std::string& path) {
    std::string head = ReadPart(path, 0, 4096);
    const std::uint32_t pe = U32(head, 0x3C);
    if (head.size() < 64 || pe > head.size() - 24 - 136) return false;
    const std::uint32_t at = U32(head, pe + 24 + 128), size = U32(head, pe + 24 + 132);
    if (size == 0 || size > (64u << 20)) return false;
    // HasTimestamp reads the table through the headers' offsets: the
    // headers with the entry pointing just after them, then the table.
    std::string shaped = head;
    for (int i = 0; i < 4; ++i) shaped[pe + 24 + 128 + static_cast<std::uint32_t>(i)] = static_cast<char>(head.size() >> (8 * i));
    return HasTimestamp(shaped + ReadPart(path, at, size));
}

}  // namespace

std::string CheckSigning(Signing& s) {
    if (s.cert.empty()) {
        if (!s.passwordFile.empty()) return "--sign-password-file needs --sign";
        if (!s.timestamp.empty()) return "--timestamp needs --sign";
        return "";
    }
    if (!IsFile(s.cert) || ::access(s.cert.c_str(), R_OK) != 0) return s.cert + ": cannot read the certificate";
    if (!s.passwordFile.empty() && (!IsFile(s.passwordFile) || ::access(s.passwordFile.c_str(), R_OK) != 0))
        return s.passwordFile + ": cannot read the password file";
    if (!s.timestamp.empty() && !PlainUrl(s.timestamp))
        return "--timestamp takes the time-stamping server's URL, http://... or https://..., not \"" + Shown(s.timestamp) + "\"";
    s.tool = FindProgram("osslsigncode");
    if (s.tool.empty()) return "--sign needs osslsigncode (Debian package osslsigncode), which is not on the PATH";
    return "";
}

bool HasTimestamp(const std::string& exe) {
    // The certificate table (data directory 4) of a 32-bit program, and in
    // it the attribute that carries an RFC 3161 timestamp
    // (1.3.6.1.4.1.311.3.3.1).
    const std::uint32_t pe = U32(exe, 0x3C);
    const std::size_t dir = static_cast<std::size_t>(pe) + 24 + 128;
    const std::uint32_t at = U32(exe, dir), size = U32(exe, dir + 4);
    if (size == 0 || static_cast<std::uint64_t>(at) + size > exe.size()) return false;
    static const char oid[] = "\x06\x0A\x2B\x06\x01\x04\x01\x82\x37\x03\x03\x01";
    return exe.substr(at, size).find(std::string(oid, sizeof oid - 1)) != std::string::npos;
}

bool SignFile(const std::string& path, const Signing& s, std::string& why, std::string& output) {
    const std::size_t slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : path.substr(0, slash);
    // A name of this run's own beside the file (the rename must stay on its
    // disk), so that two runs in one folder, or a file of the user's, are
    // never taken for it.
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::string out = dir + "/." + base + ".mavo-media-sign." + std::to_string(::getpid());
    why.clear();
    // The password never on a command line: osslsigncode reads it from the
    // file. A certificate without a password takes no -readpass at all
    // (osslsigncode refuses an empty one), so no file and an empty file
    // both mean the empty password.
    std::vector<std::string> argv = {s.tool, "sign", "-pkcs12", s.cert};
    std::string password;
    if (!s.passwordFile.empty() && !ReadAll(s.passwordFile, password)) {
        why = s.passwordFile + ": cannot read the password file";
        return false;
    }
    if (!password.empty()) argv.insert(argv.end(), {"-readpass", s.passwordFile});
    password.assign(password.size(), '\0');
    // The program's name from its resources, which lie well within its
    // first 64 MiB: a single file's media are not read for it.
    argv.insert(argv.end(), {"-h", "sha256", "-n", SetupDescription(ReadPart(path, 0, 64u << 20))});
    if (!s.timestamp.empty()) argv.insert(argv.end(), {"-ts", s.timestamp});
    argv.insert(argv.end(), {"-in", path, "-out", out});
    ::unlink(out.c_str());
    // Only a server can keep osslsigncode waiting: without one, no limit.
    int code = RunProgram(argv, false, &output, s.timestamp.empty() ? 0 : s.timeout);
    bool ok = code == 0 && IsFile(out);
    if (code == RunTimedOut)
        why = "the time-stamping server " + Shown(s.timestamp) + " did not answer within " + std::to_string(s.timeout) + " s";
    else if (!ok && !s.timestamp.empty() && output.find("Connecting to") != std::string::npos)
        why = "the time-stamping server " + Shown(s.timestamp) + " gave no timestamp";
    else if (ok && !s.timestamp.empty() && !FileHasTimestamp(out)) {
        ok = false;
        why = "the signature from osslsigncode carries no timestamp from " + Shown(s.timestamp);
    }
    if (!ok) {
        ::unlink(out.c_str());
        return false;
    }
    if (::rename(out.c_str(), path.c_str()) != 0) {
        why = std::string("cannot move the signed ") + path.substr(slash + 1) + ": " + std::strerror(errno);
        ::unlink(out.c_str());
        return false;
    }
    return true;
}

}  // namespace mm
