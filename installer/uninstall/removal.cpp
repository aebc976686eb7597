// Removing what an install record names, and only while it is unchanged.
#include "installer/uninstall/uninstaller.h"

#include "installer/install_log.h"
#include "platform/files.h"
#include "platform/folder_list.h"

#include <algorithm>

namespace {

enum Outcome { Gone, Removed, Changed, Failed };

Outcome RemoveIfUnchanged(const RecordedFile& f) {
    if (FolderExists(f.path)) return Changed;
    if (!FileExists(f.path)) return Gone;
    std::int64_t size = 0;
    std::uint32_t crc = 0;
    if (!MeasureFile(f.path, size, crc)) return Failed;
    if (size != f.size || crc != f.crc) return Changed;
    return TryRemoveFile(f.path) ? Removed : Failed;
}

// The files left below folder, however deep.
int CountFiles(const std::string& folder, int depth) {
    std::vector<FolderEntry> entries;
    if (depth > 64 || !ListFolder(folder, entries)) return 0;
    int n = 0;
    for (const FolderEntry& e : entries) n += e.folder ? CountFiles(folder + "\\" + e.name, depth + 1) : 1;
    return n;
}

}  // namespace

RemovalResult RemoveInstalled(const InstallRecord& record, void (*progress)(int done, int total)) {
    RemovalResult r;
    r.left = record;
    r.left.files.clear();
    r.left.links.clear();
    const int total = static_cast<int>(record.files.size() + record.links.size());
    int done = 0;
    bool utf8 = FileNamesUtf8;
    auto one = [&](const RecordedFile& f, std::vector<RecordedFile>& left) {
        switch (RemoveIfUnchanged(f)) {
        case Removed: ++r.removed; break;
        case Gone: break;
        case Changed: ++r.stayed; break;
        case Failed: ++r.failed, left.push_back(f); break;
        }
        if (progress != nullptr) progress(++done, total);
    };
    FileNamesUtf8 = record.utf8Names;
    for (const RecordedFile& f : record.files) one(f, r.left.files);
    // The folders that held the files, deepest first, while empty.
    std::vector<std::string> folders = record.folders;
    // And the folders the installs made, parents of a destination too.
    folders.insert(folders.end(), record.made.begin(), record.made.end());
    for (const RecordedFile& f : record.files) {
        for (std::string p = FolderPart(f.path); p.size() > 1; p = FolderPart(p)) {
            p.pop_back();
            bool below = false;
            for (const std::string& top : record.folders) below = below || IsBelowFolder(p, top);
            if (!below) break;
            folders.push_back(p);
        }
    }
    std::sort(folders.begin(), folders.end(), [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    folders.erase(std::unique(folders.begin(), folders.end()), folders.end());
    for (const std::string& folder : folders) TryRemoveEmptyFolder(folder);
    // Changed and added files stay where they are, and are counted there.
    int leftInFolders = 0;
    for (const std::string& folder : record.folders) {
        bool nested = false;
        for (const std::string& top : record.folders) nested = nested || IsBelowFolder(folder, top);
        if (!nested) leftInFolders += CountFiles(folder, 0);
    }
    r.stayed = std::max(r.stayed, leftInFolders - r.failed);
    FileNamesUtf8 = true;  // the shell's names
    for (const RecordedFile& f : record.links) one(f, r.left.links);
    FileNamesUtf8 = utf8;
    return r;
}
