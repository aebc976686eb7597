// The certificates verify and sign trust: --ca must be a PEM certificate,
// and what osslsigncode is given to check a signature and its timestamp.
#pragma once

#include <string>

namespace mm {

// Empty when file holds at least one PEM certificate; else a message that
// says what it is and what --ca wants (for a .pfx or a DER certificate,
// the openssl command that makes the PEM file).
std::string CaProblem(const std::string& file);

// The system's trusted certificates (Debian's bundle), empty when missing.
std::string SystemCertificates();

// A file of our own, removed when the object goes: the certificates
// osslsigncode is to trust, put together from several files.
class TrustFile {
public:
    TrustFile() = default;
    TrustFile(const TrustFile&) = delete;
    TrustFile& operator=(const TrustFile&) = delete;
    ~TrustFile();
    // Adds the PEM text; false when the file cannot be written.
    bool Add(const std::string& pem);
    const std::string& Path() const { return path_; }
    // Removes the file now: before a program ends without unwinding.
    void Remove();

private:
    std::string path_;
};

}  // namespace mm
