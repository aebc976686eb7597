// The media folder's transaction: the lock on MEDIA, the new media made
// in a folder beside it and exchanged with it in one step when whole
// (renameat2 RENAME_EXCHANGE), the guard that removes them if the run is
// killed outright. MEDIA is always the earlier media or the new, whole,
// however the run ends.
#pragma once

#include "tools/mavo-media/build_run.h"

#include <string>
#include <vector>

namespace mm {

// A refusal before anything is written: no folder this run made is left.
[[noreturn]] void Refuse(BuildRun& run, const std::string& message);
// Makes MEDIA if missing and takes its lock, held until the program ends.
void LockMedia(BuildRun& run);
// The files of an earlier media in MEDIA, to be replaced; anything else
// there is refused, all of it named.
std::vector<std::string> EarlierMedia(BuildRun& run, const std::string& assets);
void RemoveStaleStages(BuildRun& run);
// Refuses a file system that cannot exchange two folders in one step.
void CheckExchange(BuildRun& run);
void RemoveStage(BuildRun& run);
void StartGuard(BuildRun& run);
void EndGuard(BuildRun& run);
// A failure after the first write: the new media go, the earlier stay.
[[noreturn]] void Fail(BuildRun& run, const std::string& message);
// A stop by a signal: as Fail, then the program ends by that signal.
[[noreturn]] void Stopped(BuildRun& run);
void CheckStop(BuildRun& run);
// A new file in the new media's folder, created exclusively.
void CopyInto(BuildRun& run, const std::string& from, const std::string& name);
void WriteNew(BuildRun& run, const std::string& name, const std::string& bytes);
// The new media in MEDIA's place in one step; the earlier ones go.
void Commit(BuildRun& run);

}  // namespace mm
