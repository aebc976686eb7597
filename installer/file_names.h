// How the media name their files: as bytes of the system's code page
// (older media), or as UTF-8 (line 2 of setup.inf says so), which the
// file layer then opens and creates through the wide-character calls.
#pragma once

#include <string>

// The text that ends line 2 of setup.inf on media whose names are UTF-8.
extern const char* const Utf8NamesMark;  // "; names in UTF-8"

// Reads the two header lines of setup.inf and sets FileNamesUtf8 for the
// run: true when line 1 is "MAVO install list" and line 2 ends in the
// mark. A list that does not open leaves names as bytes (the copy page
// finds it missing in its turn).
void ReadFileNamesKind();

// The folder the user typed (the font's bytes) as a name of the media's
// kind: UTF-8 on UTF-8 media, as typed otherwise.
std::string TypedFolderName(const std::string& typed);

// A name of the media as the font shows it: on UTF-8 media its letters
// in the font's bytes, "?" for a letter the font lacks; otherwise as it is.
std::string ShownFileName(const std::string& name);
