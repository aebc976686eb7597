// Between the file layer's common part (files.cpp) and its part for the
// host system (files_win32.cpp on Windows, files_posix.cpp elsewhere).
#pragma once

#include "platform/files.h"

#include <cstdint>
#include <cstdio>
#include <string>

namespace filehost {

// files.cpp: the error of the last failed operation, for FileErrorText
// and FileErrorCode; NoteErrno takes it from errno.
void NoteError(const std::string& text, int code);
void NoteErrno(int fallback = IoAccessDenied);

// The host's part. Faults (file_faults.h) exist on POSIX hosts only; on
// Windows each of these answers "no fault".
// Whether the folder that holds name is read-only; if so, the error says so.
bool InReadOnlyFolder(const std::string& name);
// What a file opened for reading may give before reading fails; -1: all of it.
std::int64_t ReadableBytes(const std::string& name);
// The bytes the disk still takes; -1: no limit.
std::int64_t DiskSpaceLeft();
void SpendDiskSpace(std::int64_t bytes);
// Opens an existing file for reading (or for reading and writing), null
// when it cannot, with the error noted. On POSIX hosts a folder never
// opens, and with regularOnly nothing but a regular file: a FIFO, a
// device or a socket is refused at once, without waiting for a writer at
// the other end.
std::FILE* OpenExisting(const std::string& name, bool readOnly, bool regularOnly);
// Whether an entry just opened for reading is a folder (the POSIX host
// opens those); if so, the error says so.
bool OpenedAFolder(std::FILE* fp);
// Creates the file name anew, refusing any entry of that name (whatever
// its case, a link included). Null when it cannot: exists is set when an
// entry of that name is there, else the error is noted.
std::FILE* CreateNew(const std::string& name, bool& exists);
// std::fopen of the name as the host takes it (FileNamesUtf8 on Windows:
// the wide-character call).
std::FILE* OpenStream(const std::string& name, const char* mode);
// Back to no faults, for a new run.
void ResetHost();

}  // namespace filehost
