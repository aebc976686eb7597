// The user's folders as the Windows shell names them: where the desktop
// really is (it may be redirected, to a cloud folder or by policy), the
// Start menu's Programs and the local application data.
#pragma once

#include <string>

// The machine's folders too, for a per-machine install: the common
// desktop, the common Start menu's Programs, the common application data
// (ProgramData) and the Program Files folder of a 32-bit program
// (CSIDL_PROGRAM_FILESX86: "C:\Program Files (x86)" on 64-bit Windows,
// "C:\Program Files" on 32-bit).
enum ShellFolder {
    ShellDesktop,
    ShellPrograms,
    ShellLocalAppData,
    ShellCommonDesktop,
    ShellCommonPrograms,
    ShellCommonAppData,
    ShellProgramFilesX86,
    // The folders a destination may never be (with the drive's root and
    // those above): the Windows folder, the native Program Files ("C:\Program
    // Files" also for a 32-bit program on 64-bit Windows), the user's
    // profile, Documents and the roaming application data.
    ShellWindows,
    ShellProgramFiles,
    ShellProfile,
    ShellDocuments,
    ShellRoamingAppData,
};
constexpr int ShellFolderCount = 12;

// The folder as the shell reports it, UTF-8, without a trailing "\";
// "" when the shell gives none.
std::string ShellFolderPath(ShellFolder which);
