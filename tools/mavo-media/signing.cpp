// Authenticode signing of one file with osslsigncode.
#include "tools/mavo-media/signing.h"

#include "tools/mavo-media/media_tool.h"
#include "tools/mavo-media/setup_resources.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace mm {

std::string CheckSigning(Signing& s) {
    if (s.cert.empty()) return s.passwordFile.empty() ? "" : "--sign-password-file needs --sign";
    if (!IsFile(s.cert) || ::access(s.cert.c_str(), R_OK) != 0) return s.cert + ": cannot read the certificate";
    if (!s.passwordFile.empty() && (!IsFile(s.passwordFile) || ::access(s.passwordFile.c_str(), R_OK) != 0))
        return s.passwordFile + ": cannot read the password file";
    s.tool = FindProgram("osslsigncode");
    if (s.tool.empty()) return "--sign needs osslsigncode (Debian package osslsigncode), which is not on the PATH";
    return "";
}

namespace {
const char* const ToolRefused = "osslsigncode failed";
}

bool ToolFailed(const std::string& why) { return why == ToolRefused; }

bool SignFile(const std::string& path, const Signing& s, std::string& why, std::string& output) {
    const std::size_t slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : path.substr(0, slash);
    const std::string out = dir + "/.signed.exe";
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
    std::string exe;
    ReadAll(path, exe);
    argv.insert(argv.end(), {"-h", "sha256", "-n", SetupDescription(exe), "-in", path, "-out", out});
    int code = RunProgram(argv, false, &output);
    if (code != 0 || !IsFile(out)) {
        ::unlink(out.c_str());
        why = ToolRefused;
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
