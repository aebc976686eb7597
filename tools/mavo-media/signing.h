// Authenticode signing of one file with osslsigncode: Setup.exe of folder
// media as they are built, or a program signed afterwards (mavo-media
// sign). With a timestamp URL the signature carries an RFC 3161 timestamp,
// so that it keeps verifying after the certificate has expired.
#pragma once

#include <string>

namespace mm {

struct Signing {
    std::string cert;          // the .pfx; empty: no signing
    std::string passwordFile;  // empty: the certificate has no password
    std::string timestamp;     // the time-stamping server's URL; empty: none
    int timeout = 60;          // seconds the server is given to answer
    std::string tool;          // osslsigncode, found by CheckSigning
};

// Whether the signing can be done, before anything is written: the files
// readable, the URL one of http or https, osslsigncode on the PATH. Empty
// when it can, else why not.
std::string CheckSigning(Signing& s);

// Signs the program at path: the signed copy is made beside it and moved
// over it only when osslsigncode succeeded and, with a timestamp URL, the
// signature carries the timestamp, so a failure leaves the file as it
// was. False when it failed, with why (a clause, empty when osslsigncode's
// own words in output say it) .
bool SignFile(const std::string& path, const Signing& s, std::string& why, std::string& output);

// Whether the program's certificate table holds an RFC 3161 timestamp.
bool HasTimestamp(const std::string& exe);

}  // namespace mm
