/*
 * Settles from the install list's header whether names are UTF-8, and converts names to or from
 * the font's bytes on that basis.
 */
#include "installer/file_names.h"

#include "codec/vn_codepage.h"
#include "installer/install_list.h"
#include "platform/files.h"

const char* const Utf8NamesMark = "; names in UTF-8";

void ReadFileNamesKind() {
    // Set first, so a list that does not open leaves byte names.
    FileNamesUtf8 = false;
    FileHandle f;
    if (!TryOpenForRead(f, InstallListName)) return;
    std::string first, second;
    bool whole = ReadTextLine(f, first) && ReadTextLine(f, second);
    CloseFile(f);
    const std::string mark = Utf8NamesMark;
    // The length test comes first, since the subtraction would wrap on a shorter line.
    FileNamesUtf8 = whole && first == "MAVO install list" && second.size() >= mark.size() &&
                    second.compare(second.size() - mark.size(), mark.size(), mark) == 0;
}

std::string TypedFolderName(const std::string& typed) { return FileNamesUtf8 ? FontBytesToUtf8(typed) : typed; }

std::string ShownFileName(const std::string& name) { return FileNamesUtf8 ? Utf8ToFontShown(name) : name; }
