// Who the program runs as, and asking Windows to run it again with an
// administrator's rights: a per-machine install needs them, and a
// deployment tool may start it as LocalSystem.
#pragma once

#include <string>

// Whether the rights in effect are an administrator's: a member of the
// Administrators group with the group enabled (an elevated token under
// UAC; a filtered token is not). The stand-in answers what its runner set.
bool RunsAsAdministrator();
// Whether the process runs as LocalSystem (S-1-5-18).
bool RunsAsLocalSystem();

enum ElevationResult { ElevationRan, ElevationDeclined, ElevationFailed };
// Starts the program's own file again with arguments, asking Windows for
// an administrator's rights (ShellExecuteExW, "runas"), waits for it to end
// and gives its exit code. Declined: the user said No to Windows' question.
// The stand-in starts nothing: it answers what its runner set (declined by
// default).
ElevationResult RunElevatedAndWait(const std::string& arguments, int& exitCode);
