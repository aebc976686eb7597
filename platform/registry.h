// Registry keys for the entry in the list of installed apps: below
// HKEY_CURRENT_USER for a per-user install, below HKEY_LOCAL_MACHINE (its
// 32-bit view) for a per-machine one. Key paths use "\" between keys; names and string
// values are UTF-8. On Windows they go to advapi32, loaded late from the
// system folder; on Linux the stand-in keeps each hive in a text file on
// the simulated drive C: (C:\registry\HKCU.reg, HKLM.reg; docs/uninstall.md).
#pragma once

#include <cstdint>
#include <string>

enum RegistryHive { RegistryUser, RegistryMachine };
// The hive every call below goes to from now on; RegistryUser at reset.
void UseRegistryHive(RegistryHive hive);
RegistryHive CurrentRegistryHive();

// Creates the key (and the keys above it) where it is missing and sets
// one value in it. False when the key or value cannot be written.
bool RegistrySetString(const std::string& key, const std::string& name, const std::string& value);
bool RegistrySetNumber(const std::string& key, const std::string& name, std::uint32_t value);
// False when the key or value is missing or of another type.
bool RegistryGetString(const std::string& key, const std::string& name, std::string& value);
bool RegistryGetNumber(const std::string& key, const std::string& name, std::uint32_t& value);
bool RegistryKeyExists(const std::string& key);
// Removes the key with its values; it must have no keys below it. True
// when the key is gone afterwards (also when it was never there).
bool RegistryDeleteKey(const std::string& key);

// Adds from and to (UTF-8 Windows paths) to the renames the system makes at
// its next start, as MoveFileExW(MOVEFILE_DELAY_UNTIL_REBOOT) records them
// (HKLM\System\CurrentControlSet\Control\Session Manager,
// PendingFileRenameOperations). Needs administrator rights; false when it
// cannot be recorded. The stand-in records it in its HKLM file.
bool ReplaceFileAtRestart(const std::string& from, const std::string& to);

// The user's hive, nothing loaded yet (Windows loads advapi32 again at the next call); the
// stand-in keeps nothing between calls.
void ResetRegistry();
