// What a folder holds, and removing an empty one, for the uninstaller.
// Names as the file layer takes them (FileNamesUtf8).
#pragma once

#include <string>
#include <vector>

struct FolderEntry {
    std::string name;  // without the folder
    bool folder = false;
};

// The entries of folder, "." and ".." left out. False when it cannot be read.
bool ListFolder(const std::string& folder, std::vector<FolderEntry>& entries);
// Removes folder when it is empty; false otherwise (also when it holds anything).
bool TryRemoveEmptyFolder(const std::string& folder);
// Makes folder the current one; false when it cannot.
bool EnterFolder(const std::string& folder);
