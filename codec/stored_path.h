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
// be UTF-8, as the wide-character calls take it, and hold no HiddenCodePoint.
std::string StoredNameProblem(const std::string& name, bool utf8);

// The first code point of UTF-8 text that a name must not hold because it
// does not show as a letter, or changes how the letters around it show:
// the C1 controls (U+0080 to U+009F), the line and paragraph separators
// (U+2028, U+2029), the bidirectional marks, embeddings, overrides and
// isolates (U+200E, U+200F, U+202A to U+202E, U+2066 to U+2069), the
// zero-width characters (U+200B to U+200D, U+2060) and U+FEFF; 0 when
// there is none (bytes that are not UTF-8 are passed over).
char32_t HiddenCodePoint(const std::string& text);
// "U+202E", as messages name one.
std::string CodePointName(char32_t cp);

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
