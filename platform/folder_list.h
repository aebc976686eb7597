// What a folder holds, and removing an empty one, for the uninstaller.
// Names as the file layer takes them (FileNamesUtf8).
#pragma once

#include <string>
#include <vector>

struct FolderEntry {
    std::string name;  // without the folder
    bool folder = false;
    // A symbolic link, a junction or another reparse point (on Linux a
    // symbolic link): never entered or removed through, whatever it
    // points at.
    bool link = false;
};

// Whether the entry itself (not what it points at) is a symbolic link, a
// junction or another reparse point. False when it does not exist.
bool IsLinkOrReparsePoint(const std::string& path);

// The entries of folder, "." and ".." left out. False when it cannot be read.
bool ListFolder(const std::string& folder, std::vector<FolderEntry>& entries);
// Removes folder when it is empty; false otherwise (also when it holds anything).
bool TryRemoveEmptyFolder(const std::string& folder);
// Makes folder the current one; false when it cannot.
bool EnterFolder(const std::string& folder);
