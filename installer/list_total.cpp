// The copy page's counting pass over the install list, with the box of a
// file that is missing; apart from the list's reader, which the tools use
// too.
#include "installer/install_list.h"
#include "installer/installer_box.h"

#include "gui/message_box.h"
#include "installer/file_names.h"

#include <limits>

std::int32_t FileSizeInRecords(const std::string& name) {
    FileHandle f;
    if (!TryOpenForRead(f, name)) {
        InstallerBox(100, 100, ShownFileName(name), "file not found", BoxOk);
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
