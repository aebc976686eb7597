// The names packed files install as: a relative path below the
// destination folder, "\" between folders. Media are written by others
// and may be hostile, so the installer checks every name itself before
// it creates anything, and makes only the folders below the destination
// folder that the name needs.
#pragma once

#include <string>

// Why name cannot be installed exactly as it is named below a destination
// folder; "" when it can. Each part between "\" must be a name Windows
// keeps as written: not empty (no root, no doubled "\"), no "." or "..",
// no drive or stream (":"), none of / * ? " < > | or a control byte, no
// trailing dot or space (Windows drops them), no device name (con, nul,
// lpt1, ...) with or without an extension. With utf8 the name must also
// be UTF-8, as the wide-character calls take it.
std::string StoredNameProblem(const std::string& name, bool utf8);

// Creates the folders of name (a relative path that StoredNameProblem
// accepts) below folder ("" or ending in "\") that are not there yet,
// outermost first. False when one cannot be made (a file of that name is
// in the way); FileErrorText says why.
bool MakeStoredFolders(const std::string& folder, const std::string& name);

// Whether every byte of name is below 128.
bool IsAsciiName(const std::string& name);
