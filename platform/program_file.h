// The running program as a file: where it is, what it was started with,
// and a copy of it, for the uninstaller (the same program as the
// installer, in another role). On Linux the stand-in takes what the
// runner sets.
#pragma once

#include <string>

// The program's own file: on Windows as GetModuleFileNameW has it (UTF-8);
// on the stand-in what SetStandInProgram set, "Setup.exe" by default.
std::string OwnProgramPath();
// The command line after the program's name ("/S"); "" when none.
std::string ProgramArguments();
// Copies the program's own file to target, under a temporary name first
// and over target once whole. False when that cannot be done. The
// stand-in copies the file OwnProgramPath names, or writes a short note
// in its place where there is none.
bool CopyOwnProgram(const std::string& target);
// Today's local date as "YYYYMMDD".
std::string LocalDateText();
// Asks that the file path, the program's own running file, go once the
// program has ended; false when that cannot be arranged. Windows cannot
// delete a running program: a copy of it in the temporary folder waits
// for this process to end and then deletes it (WipeAfterExit). The
// stand-in deletes it at once.
bool RemoveOwnProgramAfterExit(const std::string& path);
// The copy's part, in the copy: the process ident from its command line
// has ended (or 30 s have passed); then path goes, and the folder that
// held it if it is then empty.
void WipeAfterExit(const std::string& processIdent, const std::string& path);

// The stand-in's program file and command line, for a runner.
void SetStandInProgram(const std::string& path, const std::string& arguments);
// "Setup.exe" and no arguments again.
void ResetProgramFile();
