// Faults the Linux file layer can be told to have, so that tests and the
// simulator can show what a whole run does on a full disk, a folder that
// refuses to be made, a read-only destination or a payload that stops
// reading. Each fault makes the operations of files.h fail as the system
// would, with its error number and text: a strict operation then ends the
// program with its run-time I/O error, a handled one returns false and
// FileErrorText says why. With no fault set (the state at start and after
// ClearFileFaults) the file layer behaves exactly as without this header.
//
// Names are the program's own, as it passes them to files.h (Windows
// names such as "C:\mavo", mapped as every name is); they match whatever
// name the program uses for the same file or folder, without regard to
// case, and a folder matches with or without its trailing "\". A name is
// mapped when its fault is set: map the drives (StandInSetDriveFolder)
// and choose the current folder first.
//
// For example, a disk that fills up during the copy:
//     StandInSetDriveFolder('C', dir);
//     FileFaultDiskFullAfter(20000);
//     ... run the installer; the write that passes 20000 bytes fails ...
//     ClearFileFaults();
//
// Linux build only.
#pragma once

#ifndef _WIN32

#include <cstdint>
#include <string>

// A disk that fills up: from now on, writes through WriteBlock (all files
// together) store `bytes` more bytes; the write that passes the limit
// stores what still fits and fails (no space left on device: run-time
// error 101). Creating, renaming and removing files still work.
void FileFaultDiskFullAfter(std::int64_t bytes);

// Creating this folder fails (permission denied), whether or not its
// parent exists.
void FileFaultFolderCannotBeCreated(const std::string& folder);

// A read-only folder: creating, replacing or removing a file in it, and
// creating a folder in it, fail (permission denied: run-time error 5 for
// the strict operations). What is in it can still be opened and read.
void FileFaultReadOnlyFolder(const std::string& folder);

// The file opens as usual, but reading it fails (input/output error:
// run-time error 100) once `bytes` of it have been read. Applies to the
// file's later openings.
void FileFaultReadFailsAfter(const std::string& file, std::int64_t bytes);

// Forgets every fault.
void ClearFileFaults();

#endif
