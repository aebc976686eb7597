// Per-user registry keys (below HKEY_CURRENT_USER), for the entry in the
// list of installed apps. Key paths use "\" between keys; names and string
// values are UTF-8. On Windows they go to advapi32, loaded late from the
// system folder; on Linux the stand-in keeps the keys in a text file on
// the simulated drive C: (docs/uninstall.md).
#pragma once

#include <cstdint>
#include <string>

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

// Nothing loaded yet (Windows loads advapi32 again at the next call); the
// stand-in keeps nothing between calls.
void ResetRegistry();
