// The packing run: every payload file packed by the installer's own
// PackFile into the new media, each in a worker process of its own (the
// codec has one state a process), as many at once as asked. A file's
// packed bytes depend on that file alone and the list is in name order, so
// the media are the same whatever the number of processes.
#pragma once

#include "tools/mavo-media/build_run.h"

#include <string>
#include <vector>

namespace mm {

// Packs files (below the folder payload) into the new media, filling in
// what packing found of each; a failure or a stop ends the run.
void PackAll(BuildRun& run, std::vector<Payload>& files, const std::string& payload, int jobs);
// setup.inf of these files.
std::string InstallListText(const std::vector<Payload>& files);
// Every payload file as it was found before packing, or the run fails.
void CheckPayloadUnchanged(BuildRun& run, const std::vector<Payload>& files, const std::string& payload);

}  // namespace mm
