// The names packed files install as: a relative path below the
// destination folder, "\" between folders. Media are written by others
// and may be hostile, so the installer checks every name itself before
// it creates anything, and makes only the folders below the destination
// folder that the name needs.
#pragma once

#include "formats/windows_name.h"  // the rule; HiddenCodePoint, CodePointName

#include <string>

// Why name cannot be installed exactly as it is named below a destination
// folder; "" when it can: WindowsPathVerdict (formats/windows_name.h), in
// the words of the installer's boxes and the media tools' messages.
std::string StoredNameProblem(const std::string& name, bool utf8);

// Creates the folders of name (a relative path that StoredNameProblem
// accepts) below folder ("" or ending in "\") that are not there yet,
// outermost first. False when one cannot be made (a file of that name is
// in the way); FileErrorText says why.
bool MakeStoredFolders(const std::string& folder, const std::string& name);
// Whether a symbolic link, junction or other reparse point stands at
// folder itself or where one of name's folders goes: the install never
// writes through one it did not make (an elevated install would write
// wherever the link points).
bool LinkInStoredFolders(const std::string& folder, const std::string& name);

// Whether every byte of name is below 128.
bool IsAsciiName(const std::string& name);
