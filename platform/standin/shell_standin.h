// The shell's folders in the stand-in: by default what a Windows of today
// has below USERPROFILE for the user's, and on a 64-bit machine for the
// machine's (C:\Users\Public\Desktop, C:\ProgramData\Microsoft\Windows\Start
// Menu\Programs, C:\ProgramData, C:\Program Files (x86), C:\Windows,
// C:\Program Files), whatever the environment; the profile is USERPROFILE
// itself (none without it); a test or mavo-sim's --shell-folder sets or removes each.
#pragma once

#include "platform/shell_folders.h"

// The folder the shell reports: a path (UTF-8, a Windows path), or "" for
// none. Null goes back to the default.
void StandInSetShellFolder(ShellFolder which, const char* path);
// Every folder back to its default.
void StandInResetShellFolders();
// "desktop", "programs", "localappdata", "common-desktop",
// "common-programs", "common-appdata", "programfiles-x86", "windows",
// "programfiles", "profile", "documents", "appdata"; false for another
// name.
bool StandInShellFolderByName(const std::string& name, ShellFolder& which);
// Those names, in that order, joined by ", ", for a runner's messages.
std::string StandInShellFolderNames();
