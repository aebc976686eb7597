// The single file of a build (--single-file OUT.exe): Setup.exe with the
// whole media inside it, made from the new media's folder beside OUT.exe
// and put in its place in one step (single_file.h writes it).
#pragma once

#include "tools/mavo-media/build_run.h"
#include "tools/mavo-media/signing.h"

#include <cstddef>
#include <string>
#include <vector>

namespace mm {

// Whether the single file fits, before anything is written.
void CheckSingleFile(const BuildRun& run, const std::vector<Payload>& files, bool haveSetup,
                     const std::string& setupPath, std::size_t setupSize);
// The single file beside OUT.exe, from the sealed media, signed as a whole.
void MakeSingleFile(BuildRun& run, const std::vector<Payload>& files, const std::string& listText,
                    const Signing& signing);
// The single file over OUT.exe in one step.
void PlaceSingleFile(BuildRun& run);

}  // namespace mm
