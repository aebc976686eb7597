// The rights of files in the stand-in, which has no security descriptors:
// ProtectMachineFolder and ProtectMachineFile note the path as protected
// (true for a folder or a file that is there, as it must be on Windows),
// and WritableByOthers answers what the runner marked (mavo-sim's
// --writable-by-users, or a test), "marked writable by users" for why.
// Protecting a path leaves its mark alone: the runner's word is the answer.
// Paths match as the held files' do (held_files.h). A new run (ResetFiles)
// has nothing protected and nothing marked.
#pragma once

#include <string>
#include <vector>

// Marks path as one that users may write (writable) or takes the mark off.
void StandInSetWritableByOthers(const std::string& path, bool writable);
// Whether ProtectMachineFolder or ProtectMachineFile has protected path.
bool StandInProtected(const std::string& path);
// The paths protected so far, as the program named them, in order.
const std::vector<std::string>& StandInProtectedPaths();
// Nothing protected, nothing marked.
void StandInResetFileSecurity();
