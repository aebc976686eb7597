// The install list setup.inf: two header lines, then one packed payload
// file a line, used exactly as written, up to the first line that is
// exactly "[end]". A list that has no "[end]" ends at the end of the file.
#pragma once

#include "platform/files.h"

#include <cstdint>
#include <string>

extern const char* const InstallListName;  // "setup.inf"

struct InstallList {
    FileHandle file;
    bool ended = false;
};

// Opens the list and reads its two header lines (failures are fatal).
void OpenInstallList(InstallList& list);
// The next entry; false at "[end]" or at the end of the file, and on
// every call after that.
bool NextListEntry(InstallList& list, std::string& entry);
void CloseInstallList(InstallList& list);
// Whether every entry of the list (and its header) is plain ASCII; false
// when the list does not open.
bool InstallListIsAscii();

// A payload file's share of the progress: its size div 128. A file that
// does not open shows the box "file not found" with its name and counts 0.
std::int32_t FileSizeInRecords(const std::string& name);
// The sum of FileSizeInRecords over the whole list, in a pass of its own.
std::int32_t CountListTotal();
