// Files that "another program" holds open without sharing, in the
// stand-in: while a Windows path is held, the file layer (files_posix.cpp)
// refuses to open it for reading or writing, to replace it (onto it or
// from it) and to remove it, with FileErrorCode() == IoFileInUse, as
// Windows refuses with a sharing violation. Paths are matched as Windows
// matches names: without regard to ASCII case, "/" taken as "\"; the file
// layer also matches any other name of the same file.
#pragma once

#include <string>
#include <vector>

// Holds path from now on (once, however often it is held).
void StandInHoldFile(const std::string& path);
// Lets go of path; nothing when it is not held.
void StandInReleaseFile(const std::string& path);
void StandInReleaseAllFiles();
// The paths held, as they were given.
const std::vector<std::string>& StandInHeldFiles();
