// The rights on the machine's record: a per-machine install keeps its
// record and Uninstall.exe in ProgramData, where by Windows' default rights
// any user may add a file, and an administrator runs the uninstaller. The
// folder therefore gets rights of its own, and an uninstaller with an
// administrator's rights refuses a record a user could have written.
#pragma once

#include <string>

// Gives folder (UTF-8 Windows path) an explicit, protected security
// descriptor: Administrators and SYSTEM full control, Users read and
// execute, nothing inherited from above; files and folders made in it
// inherit the same. False when it cannot be set. The stand-in notes it.
bool ProtectMachineFolder(const std::string& folder);
// The same rights on one file that is already there (the record,
// Uninstall.exe), for a folder made before it was protected.
bool ProtectMachineFile(const std::string& file);
// Whether someone other than Administrators and SYSTEM could have written
// path: its owner is another account, or its rights grant another account
// (Users, Everyone, Authenticated Users, a user) the right to write,
// append, delete, or change its rights or owner, or it has no rights at
// all (a NULL DACL). why names the first such thing. The stand-in answers
// what its runner set for the path (by default no one).
bool WritableByOthers(const std::string& path, std::string& why);
