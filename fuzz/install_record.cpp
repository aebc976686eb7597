// ParseInstallRecord on any bytes. The reader takes exactly what the
// writer writes: a record it accepts is the writer's text of what it read,
// byte for byte, names nothing outside its folders, and stops being one
// when any single byte changes (the byte and the change the input picks).
#include "installer/install_record.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    InstallRecord record;
    std::string why;
    if (!ParseInstallRecord(text, "MAVO", record, why)) {
        if (why.empty() || !record.files.empty() || !record.folders.empty()) std::abort();
        return 0;
    }
    if (FormatInstallRecord(record) != text) std::abort();
    for (const RecordedFile& f : record.files) {
        bool below = false;
        for (const std::string& folder : record.folders) below = below || IsBelowFolder(f.path, folder);
        if (!below) std::abort();
    }
    std::size_t at = (size > 0 ? data[size / 2] * 131u : 0) % (size == 0 ? 1 : size);
    std::string changed = text;
    changed[at] = static_cast<char>(changed[at] ^ (1 + data[0] % 255));
    InstallRecord other;
    if (ParseInstallRecord(changed, "MAVO", other, why)) std::abort();
    return 0;
}
