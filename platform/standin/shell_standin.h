// The shell's folders in the stand-in: by default what a Windows of today
// has below USERPROFILE; a test or mavo-sim's --shell-folder sets or
// removes each.
#pragma once

#include "platform/shell_folders.h"

// The folder the shell reports: a path (UTF-8, a Windows path), or "" for
// none. Null goes back to the default.
void StandInSetShellFolder(ShellFolder which, const char* path);
// Every folder back to its default.
void StandInResetShellFolders();
// "desktop", "programs", "localappdata"; false for another name.
bool StandInShellFolderByName(const std::string& name, ShellFolder& which);
