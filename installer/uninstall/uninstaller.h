// Uninstall.exe: the installer's own program in its second role, started
// as Uninstall.exe (by the list of installed apps, or by hand). It reads
// the install record beside it and removes exactly what the install put
// there and nobody has changed since; docs/uninstall.md.
#pragma once

#include "installer/install_record.h"

#include <string>
#include <vector>

#include "installer/exit_codes.h"

// Exit codes: the installer's table.
constexpr int UninstallDone = ExitDone;
constexpr int UninstallCancelled = ExitCancelled;
constexpr int UninstallIncomplete = ExitFailed;  // something could not be removed, or the record is bad

// What a removal did.
struct RemovalResult {
    int removed = 0;
    int stayed = 0;   // changed or added by the user: kept
    int failed = 0;   // unchanged but could not be removed
    bool cancelled = false;  // the progress said stop: what was not reached is left
    InstallRecord left;  // the recorded items that could not be removed, or were not reached
};

// The whole uninstaller: arguments as on its command line ("/S": no
// window, no box; "/LOG=FILE"; "/ALLUSERS" or "/CURRENTUSER", where its
// own folder does not say the scope). Returns its exit code.
int RunUninstall(const std::string& arguments);
// The page names a runner may wait for.
std::vector<std::string> UninstallPageNames();

// Removes what the record names below its folders and its links, each
// only while it is as recorded, then the folders that are left empty;
// progress(done, total) after each item; false from it stops the removal
// there (Cancel). The own files and the entry are not touched.
RemovalResult RemoveInstalled(const InstallRecord& record, bool (*progress)(int done, int total));
