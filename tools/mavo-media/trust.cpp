#include "tools/mavo-media/trust.h"

#include "tools/mavo-media/media_tool.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace mm {

namespace {

const char* const BeginCert = "-----BEGIN CERTIFICATE-----";
const char* const EndCert = "-----END CERTIFICATE-----";

// Base64 to bytes, white space skipped; false on any other letter.
bool FromBase64(const std::string& text, std::string& bytes) {
    std::uint32_t acc = 0;
    int bits = 0;
    for (unsigned char c : text) {
        int v;
        if (c >= 'A' && c <= 'Z') v = c - 'A';
        else if (c >= 'a' && c <= 'z') v = c - 'a' + 26;
        else if (c >= '0' && c <= '9') v = c - '0' + 52;
        else if (c == '+') v = 62;
        else if (c == '/') v = 63;
        else if (c == '=' || c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
        else return false;
        acc = acc << 6 | static_cast<std::uint32_t>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            bytes += static_cast<char>(acc >> bits & 0xFF);
        }
    }
    return true;
}

// The length of the DER element at the start of b (header and contents),
// 0 when it is no whole element.
std::size_t DerLength(const std::string& b, std::size_t at = 0) {
    if (at + 2 > b.size()) return 0;
    std::size_t len = static_cast<unsigned char>(b[at + 1]), head = 2;
    if (len & 0x80) {
        std::size_t n = len & 0x7F;
        if (n == 0 || n > 4 || at + 2 + n > b.size()) return 0;
        len = 0;
        for (std::size_t i = 0; i < n; ++i) len = len << 8 | static_cast<unsigned char>(b[at + 2 + i]);
        head += n;
    }
    return at + head + len <= b.size() ? head + len : 0;
}

std::size_t DerHead(const std::string& b, std::size_t at = 0) {
    unsigned char l = static_cast<unsigned char>(b[at + 1]);
    return l & 0x80 ? 2 + (l & 0x7F) : 2;
}

// A certificate: SEQUENCE { SEQUENCE tbsCertificate, ... }.
bool IsDerCertificate(const std::string& der) {
    if (der.size() < 4 || static_cast<unsigned char>(der[0]) != 0x30 || DerLength(der) != der.size()) return false;
    std::size_t inner = DerHead(der);
    return inner < der.size() && static_cast<unsigned char>(der[inner]) == 0x30 && DerLength(der, inner) != 0;
}

// A PKCS#12 file: SEQUENCE { INTEGER 3, ContentInfo ... }.
bool IsPkcs12(const std::string& der) {
    if (der.size() < 8 || static_cast<unsigned char>(der[0]) != 0x30 || DerLength(der) == 0) return false;
    return der.compare(DerHead(der), 3, std::string("\x02\x01\x03", 3)) == 0;
}

}  // namespace

std::string CaProblem(const std::string& file) {
    const std::string wants = "--ca takes a PEM certificate (text that begins \"" + std::string(BeginCert) + "\")";
    std::string text;
    if (!IsFile(file)) return Shown(file) + ": no such file; " + wants;
    struct stat st;
    // Certificate files are a few kilobytes; a bundle of every authority's
    // is a few hundred.
    if (::stat(file.c_str(), &st) == 0 && st.st_size > (16 << 20)) return Shown(file) + ": larger than 16 MiB; " + wants;
    if (!ReadAll(file, text)) return Shown(file) + ": cannot be read; " + wants;
    if (text.empty()) return Shown(file) + ": the file is empty; " + wants;
    // Every block must read: a certificate cut short trusts nothing.
    std::size_t found = 0;
    for (std::size_t at = text.find(BeginCert); at != std::string::npos; at = text.find(BeginCert, at + 1)) {
        std::size_t from = at + std::string(BeginCert).size(), to = text.find(EndCert, from);
        std::string der;
        if (to == std::string::npos || !FromBase64(text.substr(from, to - from), der) || !IsDerCertificate(der))
            return Shown(file) + ": its certificate number " + std::to_string(found + 1) + " does not read; " + wants;
        ++found;
    }
    if (found > 0) return "";
    if (IsPkcs12(text))
        return Shown(file) + ": a .pfx (PKCS#12) file, not a PEM certificate; " + wants +
               ": openssl pkcs12 -in " + Shown(file) + " -nokeys -out ca.pem";
    if (IsDerCertificate(text))
        return Shown(file) + ": a certificate in DER, not PEM; " + wants + ": openssl x509 -inform DER -in " + Shown(file) +
               " -out ca.pem";
    if (text.find("-----BEGIN ") != std::string::npos)
        return Shown(file) + ": PEM, but no certificate in it (a key?); " + wants;
    return Shown(file) + ": not a certificate; " + wants;
}

std::string SystemCertificates() {
    const char* const bundle = "/etc/ssl/certs/ca-certificates.crt";
    return IsFile(bundle) ? bundle : "";
}

TrustFile::~TrustFile() { Remove(); }

void TrustFile::Remove() {
    if (!path_.empty()) ::unlink(path_.c_str());
    path_.clear();
}

bool TrustFile::Add(const std::string& pem) {
    if (path_.empty()) {
        const char* tmp = std::getenv("TMPDIR");
        std::string templ = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/mavo-media-trust.XXXXXX";
        int fd = ::mkstemp(&templ[0]);
        if (fd < 0) return false;
        ::close(fd);
        path_ = templ;
    }
    int fd = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0) return false;
    std::string text = pem;
    if (!text.empty() && text.back() != '\n') text += '\n';
    bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    return ::close(fd) == 0 && ok;
}

}  // namespace mm
