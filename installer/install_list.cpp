#include "installer/install_list.h"


const char* const InstallListName = "setup.inf";

void OpenInstallList(InstallList& list) {
    list.ended = false;
    OpenForRead(list.file, InstallListName);
    std::string header;
    // A list shorter than its headers is simply empty.
    for (int i = 0; i < 2 && !list.ended; ++i)
        if (!ReadTextLine(list.file, header)) list.ended = true;
}

bool NextListEntry(InstallList& list, std::string& entry) {
    if (list.ended) return false;
    // Past the end there are only empty lines; the list stops there
    // instead of reading them for ever.
    if (!ReadTextLine(list.file, entry) || entry == "[end]") {
        list.ended = true;
        entry.clear();
        return false;
    }
    return true;
}

void CloseInstallList(InstallList& list) { CloseFile(list.file); }

bool InstallListIsAscii() {
    FileHandle f;
    if (!TryOpenForRead(f, InstallListName)) return false;
    char buffer[16384];
    bool ascii = true;
    while (std::size_t n = ReadUpTo(f, buffer, sizeof buffer))
        for (std::size_t i = 0; i < n; ++i) ascii = ascii && static_cast<unsigned char>(buffer[i]) < 0x80;
    CloseFile(f);
    return ascii;
}
