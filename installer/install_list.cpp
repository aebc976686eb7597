#include "installer/install_list.h"

#include "gui/message_box.h"
#include "installer/file_names.h"

#include <limits>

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

std::int32_t FileSizeInRecords(const std::string& name) {
    FileHandle f;
    if (!TryOpenForRead(f, name)) {
        MessageBox(100, 100, ShownFileName(name), "file not found", BoxOk);
        return 0;
    }
    std::int64_t records = FileLength(f) / 128;
    CloseFile(f);
    return records > std::numeric_limits<std::int32_t>::max() ? std::numeric_limits<std::int32_t>::max()
                                                              : static_cast<std::int32_t>(records);
}

std::int32_t CountListTotal() {
    InstallList list;
    OpenInstallList(list);
    std::int64_t sum = 0;
    std::string entry;
    while (NextListEntry(list, entry)) sum += FileSizeInRecords(entry);
    CloseInstallList(list);
    constexpr std::int64_t Max = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(sum > Max ? Max : sum);
}
