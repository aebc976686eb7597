// The new media's Setup.exe: sealed with the checksum list, then signed,
// so that the signature covers the seal.
#pragma once

#include "tools/mavo-media/build_run.h"
#include "tools/mavo-media/signing.h"

#include <string>

namespace mm {

void SealSetup(BuildRun& run, const std::string& listText);
// Whether the seal can go into this Setup.exe, before anything is written.
void CheckSealable(const std::string& setup);
// Whether the signing asked for can be done, before anything is written.
void CheckSigningAtBuild(Signing& s, bool haveSetup);
// Signs the program at path (shown by that name), the last change to it.
void SignProgram(BuildRun& run, const Signing& s, const std::string& path, const std::string& shown);
void SignSetup(BuildRun& run, const Signing& s);

}  // namespace mm
