#include "installer/install_log.h"

#include "codec/checksum_list.h"

#include "installer/install_scope.h"
#include "installer/installer_state.h"
#include "installer/run_log.h"
#include "installer/safe_paths.h"
#include "platform/file_security.h"
#include "platform/folder_list.h"
#include "installer/upgrade.h"
#include "installer/product.h"
#include "installer/uninstall_entry.h"
#include "platform/files.h"
#include "platform/shell_folders.h"
#include "platform/program_file.h"
#include "platform/staged_file.h"

#include <cstdio>
#include <set>
#include <unordered_map>

const char* const UninstallerPictures[] = {
    "vn.bin",    "form.img",    "close.img",   "HELP16.img", "butt.img",    "butt1.img",
    "butt-def.img", "mini.img", "exit32.img",  "Exit32a.img", "win32.img", "Win32a.img",
    "help32.img", "help32a.img",
};
const int UninstallerPictureCount = sizeof UninstallerPictures / sizeof UninstallerPictures[0];

namespace {

bool Begun = false;
bool Kept = false;  // a record is being kept this run
InstallRecord Record;
std::vector<std::string> FoldersMade;  // before the record begins
std::set<std::string> Placed;          // this run's files, folded to lower case

// The uninstall folder's path comes from the shell in UTF-8, whatever the
// media's names are.
struct Utf8Names {
    bool was = FileNamesUtf8;
    Utf8Names() { FileNamesUtf8 = true; }
    ~Utf8Names() { FileNamesUtf8 = was; }
};

std::string RecordPath() { return UninstallFolder() + "\\" + InstallRecordName; }

// A text from a record, for a box: control bytes as \xNN, so that none
// reaches a box or a log raw.
std::string EscapedText(const std::string& text) {
    std::string out;
    for (char c : text) {
        auto u = static_cast<unsigned char>(c);
        if (u >= 0x20 && u != 0x7F) {
            out += c;
            continue;
        }
        char hex[8];
        std::snprintf(hex, sizeof hex, "\\x%02X", u);
        out += hex;
    }
    return out;
}

std::string Folded(const std::string& path) {
    std::string out = path;
    for (char& c : out) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c == '/' ? '\\' : c;
    return out;
}

void AddMade(const std::string& folder) {
    for (const std::string& m : Record.made)
        if (SameNameIgnoringCase(m, folder)) return;
    if (IsPlainFullPath(folder) && folder.size() > 2) Record.made.push_back(folder);
}

// Windows takes "/" between folders as "\"; the record has "\" alone.
std::string Backslashed(std::string path) {
    for (char& c : path) c = c == '/' ? '\\' : c;
    return path;
}

std::string Destination() {
    std::string d = Backslashed(DestDir);
    while (d.size() > 2 && d.back() == '\\') d.pop_back();
    return d;
}

// The files placed since the record was last written whole, one checked
// line each, appended as each is placed: an install's cost grows with its
// files, not with their square, and one cut short can still be removed
// as far as it came (the readers fold the journal into the record).
FileHandle Journal;
bool JournalOpen = false;
int JournalLines = 0;
constexpr int FoldEvery = 1024;  // lines, after which the record is written whole again
std::unordered_map<std::string, std::size_t> FileIndex;  // folded path -> Record.files

std::string JournalPath() { return UninstallFolder() + "\\" + InstallJournalName; }

void IndexFiles() {
    FileIndex.clear();
    for (std::size_t i = 0; i < Record.files.size(); ++i) FileIndex[Folded(Record.files[i].path)] = i;
}

void NoteFile(const RecordedFile& f) {
    auto it = FileIndex.find(Folded(f.path));
    if (it != FileIndex.end()) {
        Record.files[it->second] = f;
        return;
    }
    FileIndex[Folded(f.path)] = Record.files.size();
    Record.files.push_back(f);
}

void CloseJournal() {
    if (JournalOpen) DiscardFile(Journal);
    Journal = FileHandle{};
    JournalOpen = false;
    JournalLines = 0;
}

// The whole record again, under a temporary name first; then the journal
// it holds goes.
void WriteRecord() {
    Utf8Names utf8;
    StagedFile out;
    if (!BeginStaged(out, RecordPath())) return;
    std::string text = FormatInstallRecord(Record);
    WriteBlock(out.file, text.data(), text.size());
    if (!CommitStaged(out)) return;
    CloseJournal();
    TryRemoveFile(JournalPath());
}

void JournalFile(const RecordedFile& f) {
    if (JournalLines >= FoldEvery) WriteRecord();
    Utf8Names utf8;
    if (!JournalOpen) JournalOpen = TryOpenForAppend(Journal, JournalPath());
    std::string line = JournalLine(f);
    if (!JournalOpen || std::fwrite(line.data(), 1, line.size(), Journal.fp) != line.size()) {
        // No journal: the whole record then, as before.
        CloseJournal();
        WriteRecord();
        return;
    }
    ++JournalLines;
}

// Copies a file of the media beside the uninstaller, noting it; a file the
// media lack is left out (the uninstaller then draws without it).
void PlaceOwnFile(const std::string& name) {
    FileHandle in;
    if (!TryOpenForRead(in, name)) return;
    std::string target = UninstallFolder() + "\\" + name;
    StagedFile out;
    if (!BeginStaged(out, target)) {
        DiscardFile(in);
        return;
    }
    char buffer[16384];
    while (std::size_t n = ReadUpTo(in, buffer, sizeof buffer)) WriteBlock(out.file, buffer, n);
    CloseFile(in);
    if (!CommitStaged(out)) return;
    RecordedFile f;
    f.path = name;
    if (MeasureFile(target, f.size, f.crc)) NoteRecordedFile(Record.own, f);
}

void Begin() {
    Begun = true;
    bool utf8Media = FileNamesUtf8;
    // Where the list of installed apps shows it: in UTF-8, from the media's names.
    const std::string location = FileNameUtf8(Destination());
    Utf8Names utf8;
    std::string folder = UninstallFolder();
    // The local application data folder is the shell's to make; a profile
    // without one gets no record.
    if (folder.empty() || !FolderExists(FolderPart(folder))) return;
    if (!FolderExists(folder) && !TryCreateFolder(folder)) return;
    // An earlier install of the product: one record goes on covering both.
    std::string why;
    if (!ReadInstallRecordFile(RecordPath(), Record, why)) Record = InstallRecord();
    IndexFiles();
    Record.product = Product.id;
    Record.publisher = Product.publisher;
    Record.utf8Names = utf8Media;
    Record.version = FourPartVersion(Product.version);
    for (const std::string& m : FoldersMade) AddMade(m);
    std::string dest = Destination();
    bool known = false;
    for (const std::string& f : Record.folders) known = known || SameNameIgnoringCase(f, dest);
    if (!known && IsPlainFullPath(dest)) Record.folders.push_back(dest);
    Kept = true;
    // The machine's record lies where users may add files: its folder gets
    // rights of its own before anything goes in, so that an administrator's
    // uninstaller never runs what a user planted beside it.
    if (MachineScope()) LogLine(ProtectMachineFolder(folder) ? "rights: the record's folder is the administrators'"
                                                             : "rights: the record's folder could not be protected");
    CopyOwnProgram(folder + "\\Uninstall.exe");
    for (int i = 0; i < UninstallerPictureCount; ++i) PlaceOwnFile(UninstallerPictures[i]);
    // The product's welcome picture (setup.img unless it names its own),
    // which the removal's window shows.
    PlaceOwnFile(Product.welcomePicture);
    if (WriteUninstallEntry(Record, location)) {
        Record.entry = UninstallKey();
        LogLine(std::string("entry: ") + HiveName() + "\\" + Record.entry);
    } else {
        LogLine(std::string("entry: not written (") + HiveName() + "\\" + UninstallKey() + ")");
    }
    WriteRecord();
    if (MachineScope()) {
        ProtectMachineFile(folder + "\\Uninstall.exe");
        ProtectMachineFile(RecordPath());
    }
    LogLine("record: " + RecordPath());
}

std::int64_t RecordedBytes() {
    std::int64_t total = 0;
    for (const RecordedFile& f : Record.files) total += f.size;
    return total;
}

}  // namespace

std::string UninstallFolder() {
    std::string base = ShellFolderPath(RecordBaseFolder());
    while (!base.empty() && (base.back() == '\\' || base.back() == '/')) base.pop_back();
    // The key becomes a folder: a plain name only ("..", "a\\b" or "con" would name another place).
    if (base.empty() || !IsPlainName(Product.id)) return std::string();
    return base + "\\" + Product.id;
}

std::string UninstallKey() { return UninstallKeyPrefix + Product.id; }

bool RightsKeptBeside(const std::string& folder) {
    Utf8Names utf8;
    const std::string probe = FolderPart(folder) + "~mvrights.tmp";
    TryRemoveEmptyFolder(probe);
    if (!TryCreateFolder(probe)) return false;
    std::string why;
    const bool kept = ProtectMachineFolder(probe) && !WritableByOthers(probe, why);
    TryRemoveEmptyFolder(probe);
    return kept;
}

std::string MachineRecordProblem() {
    Utf8Names utf8;
    const std::string folder = UninstallFolder();
    if (folder.empty() || !RightsKeptBeside(folder)) return "";
    for (const std::string& path : {folder, RecordPath(), folder + "\\Uninstall.exe"}) {
        std::string why;
        if (FileExists(path) || FolderExists(path))
            if (WritableByOthers(path, why)) return "a user could have written " + path + " (" + why + ")";
    }
    return "";
}

bool MeasureFile(const std::string& path, std::int64_t& size, std::uint32_t& crc) {
    FileHandle f;
    if (!TryOpenForRead(f, path)) return false;
    size = 0;
    crc = 0;
    char buffer[65536];
    while (std::size_t n = ReadUpTo(f, buffer, sizeof buffer)) {
        crc = Crc32Update(crc, buffer, n);
        size += static_cast<std::int64_t>(n);
    }
    CloseFile(f);
    return true;
}

bool ReadInstallRecordFile(const std::string& path, InstallRecord& record, std::string& why) {
    FileHandle f;
    if (!TryOpenForRead(f, path)) {
        why = "no install record (" + FileErrorText() + ")";
        return false;
    }
    std::string text;
    char buffer[16384];
    // A record is small; anything far larger is not one.
    while (std::size_t n = ReadUpTo(f, buffer, sizeof buffer)) {
        text.append(buffer, n);
        if (text.size() > (64u << 20)) break;
    }
    CloseFile(f);
    if (!ParseInstallRecord(text, Product.id, record, why)) return false;
    // The files an install placed since it last wrote the record whole.
    FileHandle j;
    if (TryOpenForRead(j, FolderPart(path) + InstallJournalName)) {
        std::string lines;
        while (std::size_t n = ReadUpTo(j, buffer, sizeof buffer)) {
            lines.append(buffer, n);
            if (lines.size() > (64u << 20)) break;
        }
        CloseFile(j);
        FoldJournal(lines, record);
    }
    // One key, one product: another publisher's record is not ours.
    if (!record.publisher.empty() && record.publisher != Product.publisher) {
        why = "the record of another product (" + EscapedText(record.publisher.substr(0, 60)) + "'s " + record.product + ")";
        record = InstallRecord();
        return false;
    }
    // A record naming a folder no product may be removed from is damaged.
    for (const std::string& folder : record.folders) {
        bool was = FileNamesUtf8;
        FileNamesUtf8 = record.utf8Names;
        std::string utf8 = FileNameUtf8(folder);
        FileNamesUtf8 = was;
        std::string problem = ProtectedFolderProblem(utf8);
        if (!problem.empty()) {
            why = "damaged: it names " + problem + " (" + EscapedText(utf8) + ")";
            record = InstallRecord();
            return false;
        }
    }
    return true;
}

namespace {

std::string Hex8(std::uint32_t v) {
    char text[9];
    std::snprintf(text, sizeof text, "%08X", v);
    return text;
}

void LogPlaced(const char* kind, const std::string& path, const RecordedFile& f) {
    LogLine(std::string(kind) + ": " + path + " " + std::to_string(f.size) + " bytes, CRC-32 " + Hex8(f.crc));
}

}  // namespace

namespace {

// A placed file, measured on disk (measured null) or as it was written.
void RecordFile(const std::string& path, const RecordedFile* measured) {
    if (!Begun) Begin();
    RecordedFile f;
    f.path = Backslashed(path);
    Placed.insert(Folded(f.path));
    auto measure = [&] {
        if (measured == nullptr) return MeasureFile(path, f.size, f.crc);
        f.size = measured->size;
        f.crc = measured->crc;
        return true;
    };
    if (!Kept) {
        if (RunLogOpen() && measure()) LogPlaced("file", FileNameUtf8(f.path), f);
        return;
    }
    bool below = false;
    for (const std::string& folder : Record.folders) below = below || IsBelowFolder(f.path, folder);
    if (!below || !measure()) return;
    NoteFile(f);
    JournalFile(f);
    if (RunLogOpen()) LogPlaced("file", FileNameUtf8(f.path), f);
}

}  // namespace

void RecordInstalledFile(const std::string& path) { RecordFile(path, nullptr); }

void RecordPlacedFile(const std::string& path, std::int64_t size, std::uint32_t crc) {
    RecordedFile m;
    m.size = size;
    m.crc = crc;
    RecordFile(path, &m);
}

void RecordInstalledFileFrom(const std::string& path, const std::string& measured) {
    if (!Begun) Begin();
    RecordedFile f;
    f.path = Backslashed(path);
    Placed.insert(Folded(f.path));
    if (!Kept || !MeasureFile(measured, f.size, f.crc)) return;
    bool below = false;
    for (const std::string& folder : Record.folders) below = below || IsBelowFolder(f.path, folder);
    if (!below) return;
    NoteFile(f);
    JournalFile(f);
}

void NoteFolderMade(const std::string& path) {
    std::string folder = Backslashed(path);
    while (folder.size() > 3 && folder.back() == '\\') folder.pop_back();
    if (!Kept) {
        FoldersMade.push_back(folder);
        return;
    }
    AddMade(folder);
    WriteRecord();
}

bool PlacedThisRun(const std::string& path) { return Placed.count(Folded(Backslashed(path))) != 0; }

InstallRecord* KeptRecord() { return Kept ? &Record : nullptr; }

const RecordedFile* KeptRecordedFile(const std::string& path) {
    if (!Kept) return nullptr;
    auto it = FileIndex.find(Folded(Backslashed(path)));
    return it == FileIndex.end() ? nullptr : &Record.files[it->second];
}

void SaveKeptRecord() {
    if (!Kept) return;
    IndexFiles();
    WriteRecord();
    if (!Record.entry.empty()) UpdateUninstallSize(RecordedBytes());
}

void RecordShortcut(const std::string& path) {
    if (!Begun) Begin();
    if (!Kept) return;
    RecordedFile f;
    f.path = path;
    Utf8Names utf8;
    if (!MeasureFile(path, f.size, f.crc)) return;
    NoteRecordedFile(Record.links, f);
    WriteRecord();
    LogPlaced("link", path, f);
}

void FinishInstallRecord() {
    if (!Kept) return;
    WriteRecord();
    if (!Record.entry.empty()) UpdateUninstallSize(RecordedBytes());
}

void ResetInstallLog() {
    CloseJournal();
    FileIndex.clear();
    Begun = false;
    Kept = false;
    Record = InstallRecord();
    FoldersMade.clear();
    Placed.clear();
}
