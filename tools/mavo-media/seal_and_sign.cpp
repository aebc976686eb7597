// Sealing and signing the new media's Setup.exe (seal_and_sign.h).
#include "tools/mavo-media/seal_and_sign.h"

#include "codec/media_seal.h"
#include "tools/mavo-media/media_tool.h"
#include "tools/mavo-media/media_transaction.h"
#include "tools/mavo-media/setup_resources.h"

#include <cerrno>
#include <cstring>

namespace mm {

// Binds the media's Setup.exe to the checksum list: it then installs from
// exactly that list or nothing.
void SealSetup(BuildRun& run, const std::string& listText) {
    SetupEdits edits;
    edits.seal = FormatSeal(listText);
    std::string why;
    if (!EditSetupResources(run.stage + "/Setup.exe", edits, why)) Fail(run, "cannot seal Setup.exe: " + why);
}

// Whether the seal can go into this Setup.exe, before anything is written.
void CheckSealable(const std::string& setup) {
    std::string bytes, out, why;
    SetupEdits edits;
    edits.seal = FormatSeal("");
    if (!ReadAll(setup, bytes)) Die("cannot read " + setup + ": " + std::strerror(errno));
    if (!EditSetupBytes(bytes, edits, out, why)) Die(setup + ": cannot take the seal: " + why);
}

void CheckSigningAtBuild(Signing& s, bool haveSetup) {
    std::string problem;
    if (s.cert.empty()) {
        problem = CheckSigning(s);
        if (!problem.empty()) Die(problem);
        return;
    }
    if (!haveSetup) Die("--sign: there is no Setup.exe to sign");
    problem = CheckSigning(s);
    if (!problem.empty()) Die(problem);
}

// Signs the program at path (shown by that name), the last change to it.
void SignProgram(BuildRun& run, const Signing& s, const std::string& path, const std::string& shown) {
    std::string why, output;
    bool ok = SignFile(path, s, why, output);
    CheckStop(run);
    if (!ok) {
        SayLines(stderr, output);
        Fail(run, "signing " + shown + " with " + s.cert + " failed" + (why.empty() ? "" : ": " + why) + "; nothing was changed in " + run.mediaArg);
    }
    Say(stdout, "mavo-media: " + shown + " signed with " + s.cert + (s.timestamp.empty() ? "" : ", timestamped by " + Shown(s.timestamp)));
}

void SignSetup(BuildRun& run, const Signing& s) {
    if (s.cert.empty()) return;
    SignProgram(run, s, run.stage + "/Setup.exe", "Setup.exe");
}

}  // namespace mm
