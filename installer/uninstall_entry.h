// The product's entry in Windows' list of installed apps, per user:
// HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\<product>.
#pragma once

#include "installer/install_record.h"

#include <cstdint>
#include <string>

// Writes every value of the entry from Product, the destination folder
// (location, UTF-8, no "\" at the end) and the uninstall folder. False
// (nothing to remove it by) when the key cannot be made or the product's
// name cannot name a key.
bool WriteUninstallEntry(const InstallRecord& record, const std::string& location);
// EstimatedSize, in KiB rounded up, from the bytes installed.
void UpdateUninstallSize(std::int64_t bytes);
// The entry as the record names it; true when it is gone. Only the
// product's own key below the Uninstall key is ever removed.
bool RemoveUninstallEntry(const InstallRecord& record);
