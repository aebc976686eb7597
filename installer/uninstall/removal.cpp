// Removing what an install record names, and only while it is unchanged.
#include "installer/uninstall/uninstaller.h"

#include "installer/install_log.h"
#include "installer/safe_paths.h"
#include "platform/files.h"
#include "platform/folder_list.h"

#include <algorithm>
#include <set>

namespace {

enum Outcome { Gone, Removed, Changed, Failed };

// A file is deleted only when both size and CRC match the record. A folder now standing at the
// path counts as Changed, and a file that cannot be measured as Failed, so neither is touched.
Outcome RemoveIfUnchanged(const RecordedFile& f) {
    if (FolderExists(f.path)) return Changed;
    if (!FileExists(f.path)) return Gone;
    std::int64_t size = 0;
    std::uint32_t crc = 0;
    if (!MeasureFile(f.path, size, crc)) return Failed;
    if (size != f.size || crc != f.crc) return Changed;
    return TryRemoveFile(f.path) ? Removed : Failed;
}

// The files left below folder, however deep; a link is one of the
// user's, never entered (two links pointing at each other end here too).
int CountFiles(const std::string& folder, int depth) {
    std::vector<FolderEntry> entries;
    if (depth > 64 || !ListFolder(folder, entries)) return 0;
    int n = 0;
    for (const FolderEntry& e : entries) n += e.folder && !e.link ? CountFiles(folder + "\\" + e.name, depth + 1) : 1;
    return n;
}

// The recorded folder a path lies below; "" for none.
const std::string* TopOf(const InstallRecord& record, const std::string& path) {
    for (const std::string& top : record.folders)
        if (IsBelowFolder(path, top)) return &top;
    return nullptr;
}

std::string Folded(const std::string& s) {
    std::string out = s;
    for (char& c : out) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    return out;
}

}  // namespace

RemovalResult RemoveInstalled(const InstallRecord& record, bool (*progress)(int done, int total)) {
    RemovalResult r;
    r.left = record;
    r.left.files.clear();
    r.left.links.clear();
    const int total = static_cast<int>(record.files.size() + record.links.size());
    int done = 0;
    bool utf8 = FileNamesUtf8;
    auto one = [&](const RecordedFile& f, std::vector<RecordedFile>& left, const std::string* top) {
        if (r.cancelled) {
            left.push_back(f);
            return;
        }
        // Through a link the file is another's: left as the user's.
        const bool linked = top != nullptr ? LinkOnTheWay(f.path, *top) : IsLinkOrReparsePoint(f.path);
        switch (linked ? Changed : RemoveIfUnchanged(f)) {
        case Removed: ++r.removed; break;
        case Gone: break;
        case Changed: ++r.stayed; break;
        case Failed: ++r.failed, left.push_back(f); break;
        }
        if (progress != nullptr && !progress(++done, total)) r.cancelled = true;
    };
    FileNamesUtf8 = record.utf8Names;
    for (const RecordedFile& f : record.files) one(f, r.left.files, TopOf(record, f.path));
    // The folders that held the files, deepest first, while empty; and the
    // folders the installs made, parents of a destination too. None of
    // them through a link.
    std::set<std::string> seen;
    std::vector<std::string> folders;
    auto note = [&](const std::string& folder) {
        if (seen.insert(Folded(folder)).second) folders.push_back(folder);
    };
    for (const std::string& f : record.folders) note(f);
    for (const std::string& f : record.made) note(f);
    for (const RecordedFile& f : record.files) {
        const std::string* top = TopOf(record, f.path);
        if (top == nullptr) continue;
        for (std::string p = FolderPart(f.path); p.size() > top->size() + 1; p = FolderPart(p)) {
            p.pop_back();
            if (!seen.insert(Folded(p)).second) break;  // its parents are noted already
            folders.push_back(p);
        }
    }
    std::sort(folders.begin(), folders.end(), [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    for (const std::string& folder : folders) {
        const std::string* top = TopOf(record, folder + "\\x");
        if (top != nullptr ? LinkOnTheWay(folder, *top) : IsLinkOrReparsePoint(folder)) continue;
        TryRemoveEmptyFolder(folder);
    }
    // Changed and added files stay where they are, and are counted there.
    int leftInFolders = 0;
    for (const std::string& folder : record.folders) {
        bool nested = false;
        for (const std::string& top : record.folders) nested = nested || IsBelowFolder(folder, top);
        if (!nested && !IsLinkOrReparsePoint(folder)) leftInFolders += CountFiles(folder, 0);
        else if (!nested) ++leftInFolders;  // the link itself
    }
    r.stayed = std::max(r.stayed, leftInFolders - r.failed);
    FileNamesUtf8 = true;  // the shell's names
    for (const RecordedFile& f : record.links) one(f, r.left.links, nullptr);
    FileNamesUtf8 = utf8;
    return r;
}
