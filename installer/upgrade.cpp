#include "installer/upgrade.h"

#include "codec/vn_codepage.h"
#include "formats/numbers.h"
#include "installer/install_log.h"
#include "installer/install_scope.h"
#include "installer/product.h"
#include "installer/run_log.h"
#include "installer/uninstall/uninstaller.h"
#include "platform/files.h"
#include "platform/folder_list.h"
#include "platform/registry.h"
#include "platform/staged_file.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

EarlierInstall Found;
int CopiesKept = 0;

// The file layer's names in a kind of its own for a while.
struct NamesAs {
    bool was = FileNamesUtf8;
    explicit NamesAs(bool utf8) { FileNamesUtf8 = utf8; }
    ~NamesAs() { FileNamesUtf8 = was; }
};

std::string Backslashed(std::string path) {
    for (char& c : path) c = c == '/' ? '\\' : c;
    return path;
}

bool Numbers(const std::string& v, std::uint32_t out[4]) {
    for (int i = 0; i < 4; ++i) out[i] = 0;
    if (v.empty()) return false;
    // One to four numbers up to 65535, dots between.
    for (std::size_t at = 0, part = 0;; ++part) {
        std::size_t dot = v.find('.', at);
        std::uint64_t n = 0;
        if (part >= 4 || !ParseDecimal(v.substr(at, dot == std::string::npos ? std::string::npos : dot - at), 65535, n))
            return false;
        out[part] = static_cast<std::uint32_t>(n);
        if (dot == std::string::npos) return true;
        at = dot + 1;
    }
}

// "1.1.0.0" as people write it: "1.1".
std::string Short(const std::string& v) {
    std::string s = v;
    while (s.size() > 3 && s.compare(s.size() - 2, 2, ".0") == 0 && std::count(s.begin(), s.end(), '.') > 1)
        s.resize(s.size() - 2);
    return s;
}

bool Unchanged(const std::string& path, const RecordedFile& f) {
    std::int64_t size = 0;
    std::uint32_t crc = 0;
    return MeasureFile(path, size, crc) && size == f.size && crc == f.crc;
}

bool CopyFile(const std::string& from, const std::string& to) {
    FileHandle in;
    if (!TryOpenForRead(in, from)) return false;
    StagedFile out;
    if (!BeginStaged(out, to)) {
        DiscardFile(in);
        return false;
    }
    char buffer[65536];
    std::size_t got = 0;
    bool read = true;
    while ((read = TryReadUpTo(in, buffer, sizeof buffer, got)) && got > 0) WriteBlock(out.file, buffer, got);
    DiscardFile(in);
    if (!read) {
        DropStaged(out);
        return false;
    }
    return CommitStaged(out);
}

}  // namespace

std::string FourPartVersion(const std::string& version) {
    std::uint32_t n[4];
    if (!Numbers(version, n)) return "";
    return std::to_string(n[0]) + "." + std::to_string(n[1]) + "." + std::to_string(n[2]) + "." + std::to_string(n[3]);
}

int CompareVersions(const std::string& a, const std::string& b) {
    std::uint32_t x[4], y[4];
    if (!Numbers(a, x) || !Numbers(b, y)) return 0;
    for (int i = 0; i < 4; ++i)
        if (x[i] != y[i]) return x[i] < y[i] ? -1 : 1;
    return 0;
}

void FindEarlierInstall() {
    Found = EarlierInstall();
    std::string why, location, version, publisher;
    {
        NamesAs utf8(true);
        std::string folder = UninstallFolder();
        if (!folder.empty() && ReadInstallRecordFile(folder + "\\" + InstallRecordName, Found.record, why)) {
            Found.found = true;
        } else {
            Found.record = InstallRecord();
            // A record that reads but is another's: the same key in another
            // case, or another publisher's product.
            if (why.rfind("the record of another product", 0) == 0) Found.foreign = why;
        }
    }
    if (RegistryGetString(UninstallKey(), "InstallLocation", location)) Found.found = true;
    RegistryGetString(UninstallKey(), "DisplayVersion", version);
    RegistryGetString(UninstallKey(), "Publisher", publisher);
    Found.publisher = !Found.record.publisher.empty() ? Found.record.publisher : publisher;
    if (Found.foreign.empty() && Found.found && !Found.publisher.empty() && Found.publisher != Product.publisher)
        Found.foreign = "another product of the same key is installed: " + Found.publisher + "'s";
    if (!location.empty()) {
        Found.folder = location;
    } else if (!Found.record.folders.empty()) {
        NamesAs kind(Found.record.utf8Names);
        Found.folder = FileNameUtf8(Found.record.folders.back());
    }
    Found.version = !Found.record.version.empty() ? Found.record.version : FourPartVersion(version);
    if (Found.found)
        LogLine("earlier install: " + (Found.version.empty() ? std::string("version unknown") : Found.version) +
                (Found.folder.empty() ? std::string() : " in " + Found.folder));
}

const EarlierInstall& Earlier() { return Found; }

bool IsDowngrade() { return Found.found && CompareVersions(Found.version, Product.version) > 0; }

std::string UsersCopyName(const std::string& path, int n) {
    std::size_t slash = path.find_last_of("\\/");
    std::size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash) || dot == slash + 1) dot = path.size();
    std::string mark = FileNamesUtf8 ? "b\xE1\xBA\xA3n c\xC5\xA9 c\xE1\xBB\xA7" "a b\xE1\xBA\xA1n" : "ban cu cua ban";
    if (n > 1) {
        mark += ' ';
        mark += std::to_string(n);
    }
    return path.substr(0, dot) + " (" + mark + ")" + path.substr(dot);
}

void RemoveEarlierCopyElsewhere(const std::string& dest) {
    if (!Found.found || Found.record.files.empty()) return;
    std::string d = Backslashed(dest);
    while (d.size() > 3 && d.back() == '\\') d.pop_back();
    if (SameNameIgnoringCase(FileNameUtf8(d), Found.folder)) return;
    LogLine("the earlier copy in " + Found.folder + " goes first: the product is installed once");
    RemovalResult r = RemoveInstalled(Found.record, nullptr);
    LogLine("earlier copy: removed " + std::to_string(r.removed) + ", kept " + std::to_string(r.stayed) +
            " (changed or added by the user), left " + std::to_string(r.failed));
}

bool KeepUsersBytes(const std::string& target) {
    if (PlacedThisRun(target)) return true;
    const std::string path = Backslashed(target);
    const RecordedFile* known = KeptRecordedFile(path);
    if (KeptRecord() == nullptr)
        for (const RecordedFile& f : Found.record.files)
            if (SameNameIgnoringCase(f.path, path)) known = &f;
    std::int64_t size = 0;
    std::uint32_t crc = 0;
    // A file that does not read (another program holds it) is the in-use
    // rule's to wait for.
    if (known == nullptr || !MeasureFile(target, size, crc) || (size == known->size && crc == known->crc)) return true;
    for (int n = 1; n < 100; ++n) {
        std::string copy = UsersCopyName(target, n);
        if (FileExists(copy) || FolderExists(copy)) continue;
        if (!CopyFile(target, copy)) break;
        ++CopiesKept;
        LogLine("kept your copy: " + FileNameUtf8(target) + " -> " + FileNameUtf8(copy));
        return true;
    }
    LogLine("your copy of " + FileNameUtf8(target) + " could not be kept (" + FileErrorText() + "): the file stays as it is");
    return false;
}

void SettleUpgrade() {
    InstallRecord* record = KeptRecord();
    if (record == nullptr) return;
    NamesAs kind(record->utf8Names);
    std::vector<RecordedFile> files;
    std::vector<std::string> emptied;
    int removed = 0, stayed = 0;
    for (const RecordedFile& f : record->files) {
        if (PlacedThisRun(f.path)) {
            files.push_back(f);
            continue;
        }
        if (FileExists(f.path)) {
            if (!Unchanged(f.path, f)) {
                ++stayed;
                LogLine("kept (changed by the user, not in this version): " + FileNameUtf8(f.path));
            } else if (TryRemoveFile(f.path)) {
                ++removed;
                LogLine("removed (not in this version): " + FileNameUtf8(f.path));
            } else {
                files.push_back(f);  // the uninstaller tries again
                continue;
            }
        }
        emptied.push_back(FolderPart(f.path));
    }
    record->files = files;
    // Folders left empty, deepest first, below the recorded folders.
    std::vector<std::string> folders;
    for (std::string p : emptied) {
        for (; p.size() > 3; p = FolderPart(p)) {
            p.pop_back();
            bool below = false;
            for (const std::string& top : record->folders) below = below || IsBelowFolder(p, top) || SameNameIgnoringCase(p, top);
            if (!below) break;
            folders.push_back(p);
        }
    }
    std::sort(folders.begin(), folders.end(), [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    for (const std::string& folder : folders) TryRemoveEmptyFolder(folder);
    // A destination that holds nothing of the product any more is no longer its.
    std::vector<std::string> kept;
    for (const std::string& top : record->folders) {
        bool holds = false;
        for (const RecordedFile& f : record->files) holds = holds || IsBelowFolder(f.path, top);
        if (holds) kept.push_back(top);
        else TryRemoveEmptyFolder(top);
    }
    record->folders = kept;
    std::vector<std::string> made;
    for (const std::string& m : record->made)
        if (FolderExists(m)) made.push_back(m);
    record->made = made;
    if (removed + stayed > 0)
        LogLine("not in this version: removed " + std::to_string(removed) + ", kept " + std::to_string(stayed));
    SaveKeptRecord();
}

int UsersCopiesKept() { return CopiesKept; }

std::string UpgradeEndLines() {
    if (!Found.found) return "";
    std::string from = Found.version.empty() ? "?" : Short(Found.version);
    std::string to = Short(FourPartVersion(Product.version).empty() ? Product.version : FourPartVersion(Product.version));
    // Nâng cấp / Upgraded: 1.0 -> 1.1
    std::string text = Utf8ToFontShown("N\xC3\xA2ng c\xE1\xBA\xA5p / Upgraded: " + from + " -> " + to);
    if (CopiesKept > 0) {
        // Giữ bản cũ của bạn / Your copies kept: N
        std::string kept = "Gi\xE1\xBB\xAF b\xE1\xBA\xA3n c\xC5\xA9 / Your copies kept: ";
        kept += std::to_string(CopiesKept);
        text += '\r';
        text += Utf8ToFontShown(kept);
    }
    return text;
}

void ResetUpgrade() {
    Found = EarlierInstall();
    CopiesKept = 0;
}
