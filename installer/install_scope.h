// Whose the install is: the user's (the default: their profile, HKCU) or
// the machine's (/ALLUSERS, or by itself when the program runs as
// LocalSystem, where a per-user install would land in no one's profile):
// Program Files, HKLM, the common desktop and Start menu, ProgramData.
#pragma once

#include "platform/shell_folders.h"

#include <string>

enum InstallScope { ScopeUser, ScopeMachine };

// The scope of this run, ScopeUser at reset; setting it also sends the
// registry calls to that scope's hive.
void SetInstallScope(InstallScope scope);
InstallScope CurrentInstallScope();
bool MachineScope();
// "per-user" or "per-machine", for the log.
const char* ScopeName();

// The shell's folder for the links and the record in this scope.
ShellFolder DesktopFolder();
ShellFolder ProgramsFolder();
ShellFolder RecordBaseFolder();
// "HKCU" or "HKLM", for the log.
const char* HiveName();

// The destination folder that a run offers when nothing names one: the
// product's own default per user; per machine its last part below the
// Program Files folder of a 32-bit program. "" where the shell has none.
std::string DefaultDestination();

// The name of the lock that one run of the product holds (Setup.exe and
// Uninstall.exe alike), per key and scope.
std::string RunLockName();

void ResetInstallScope();
