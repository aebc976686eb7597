// Authenticode signing of one file with osslsigncode: Setup.exe of folder
// media as they are built, or a program signed afterwards.
#pragma once

#include <string>

namespace mm {

struct Signing {
    std::string cert;          // the .pfx; empty: no signing
    std::string passwordFile;  // empty: the certificate has no password
    std::string tool;          // osslsigncode, found by CheckSigning
};

// Whether the signing can be done, before anything is written: the files
// readable, osslsigncode on the PATH. Empty when it can, else why not.
std::string CheckSigning(Signing& s);

// Signs the program at path: the signed copy is made beside it and moved
// over it only when osslsigncode succeeded, so a failure leaves the file
// as it was. False, with why (and osslsigncode's own words in output),
// when it failed.
bool SignFile(const std::string& path, const Signing& s, std::string& why, std::string& output);
// Whether SignFile's why is osslsigncode's refusal (its output says why).
bool ToolFailed(const std::string& why);

}  // namespace mm
