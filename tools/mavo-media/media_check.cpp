#include "tools/mavo-media/media_check.h"

#include "codec/checksum_list.h"
#include "codec/media_seal.h"
#include "codec/packed_file.h"
#include "codec/stored_copy.h"
#include "codec/stored_path.h"
#include "installer/file_names.h"
#include "installer/install_list.h"
#include "installer/media_list.h"
#include "installer/product.h"
#include "installer/settings.h"
#include "platform/files.h"
#include "platform/own_resources.h"
#include "platform/short_string.h"
#include "platform/standin/win32_standin.h"
#include "tools/mavo-media/media_tool.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

namespace mm {

namespace {

// A name that leaves less room than this for the folder is noted: a
// folder a user types (below the profile, in Vietnamese) is seldom longer.
constexpr std::size_t NotedFolderRoom = 100;

// How the installer's UnpackFile ended for one entry.
enum EntryOutcome { EntryInstalled, EntryMissing, EntryDamaged, EntryNotWritten };

struct EntryResult {
    int outcome = EntryNotWritten;
    std::string stored;
    std::int32_t size = 0;
    bool isStored = false;
    std::string message;
};

std::string BoxText;
void KeepBox(std::int16_t, std::int16_t, const std::string& text, const std::string&) { BoxText = text; }
bool Fatal = false;
void KeepFatal(int, const std::string&, const std::string&) { Fatal = true; }

// The folder a run installs into by default: the product block's, as the
// installer loads it from Setup.exe, else the built-in one.
std::string DefaultFolder() {
    ProductInfo saved = Product;
    ResetProduct();
    std::string folder = Product.defaultFolder, block, why;
    ProductInfo read;
    if (ReadOwnResource(ProductBlockResource, block) && ParseProductBlock(block, read, why)) folder = read.defaultFolder;
    Product = saved;
    while (folder.size() > 3 && folder.back() == '\\') folder.pop_back();
    return folder;
}

// One entry as the copy page installs it: the check the list sets, then
// UnpackFile into the default folder on a C: of its own, removed after.
EntryResult CheckEntry(const std::string& entry, const ChecksumList* sums, const std::string& folder) {
    EntryResult r;
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/mavo-verify-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (::mkdtemp(name.data()) == nullptr) {
        r.message = std::string("cannot make a scratch folder: ") + std::strerror(errno);
        return r;
    }
    const std::string root = name.data();
    // The folder's own drive stands for the scratch folder.
    const char drive = static_cast<char>(folder[0] >= 'a' && folder[0] <= 'z' ? folder[0] - 'a' + 'A' : folder[0]);
    const char* oldC = StandInDriveFolder(drive);
    const std::string savedC = oldC != nullptr ? oldC : "";
    StandInSetDriveFolder(drive, root.c_str());
    TryCreateFolder(folder);

    PackedFileStop = nullptr;
    PackedFileBox = KeepBox;
    PackedFileFatal = KeepFatal;
    BoxText.clear();
    Fatal = false;
    NextUnpackCheck = UnpackCheck();
    const ChecksumEntry* sum = sums != nullptr ? FindChecksum(*sums, entry) : nullptr;
    if (sum != nullptr) NextUnpackCheck = CheckOf(*sums, *sum);
    UnpackFile(entry, folder);
    const std::string reason = PackedFailureReason;
    ReadPackedHeader(entry, r.stored, r.size);
    FileHandle f;
    std::uint8_t field[PackedNameField];
    if (TryOpenForRead(f, entry)) {
        r.isStored = ReadUpTo(f, field, sizeof field) == sizeof field && IsStoredField(field);
        DiscardFile(f);
    }
    if (LastUnpack == UnpackInstalled) r.outcome = EntryInstalled;
    else if (LastUnpack == UnpackMissing) {
        r.outcome = EntryMissing;
        int code = FileErrorCode();
        r.message = code == IoFileNotFound || code == IoPathNotFound ? "no such file" : "cannot be read: " + FileErrorText();
    } else if (LastUnpack == UnpackDamaged || Fatal) {
        r.outcome = EntryDamaged;
        r.message = reason;
    } else {
        r.outcome = EntryNotWritten;
        r.message = "the installer cannot write it (" + (BoxText.empty() ? reason : BoxText + ": " + reason) +
                    ") and ends the run there";
    }
    ResetPackedFiles();
    StandInSetDriveFolder(drive, savedC.empty() ? nullptr : savedC.c_str());
    RemoveTree(root);
    return r;
}

// The line of a file the installer installs.
std::string InstalledText(const EntryResult& r, const ChecksumEntry* sum, int version) {
    std::string text = "installs as " + Shown(r.stored) + ", " + std::to_string(r.size) + " bytes" +
                       (r.isStored ? ", stored" : "");
    if (sum == nullptr) return text + ", unchecked";
    if (version == 1) {
        char crc[16];
        std::snprintf(crc, sizeof crc, "%08x", sum->crc);
        return text + ", CRC-32 " + crc;
    }
    return text + ", SHA-256 " + sum->sha256;
}

}  // namespace

MediaVerdict CheckMediaPayload(const std::string& media, int jobs) {
    MediaVerdict v;
    auto line = [&](const char* kind, const std::string& name, const std::string& text) {
        v.lines.push_back({kind, name, text});
        if (std::strcmp(kind, "BAD") == 0) ++v.bad;
    };
    char here[4096];
    const bool haveHere = ::getcwd(here, sizeof here) != nullptr;
    const std::string absMedia = Absolute(media);
    if (::chdir(absMedia.c_str()) != 0) {
        line("BAD", media, std::string("cannot enter the media folder: ") + std::strerror(errno));
        return v;
    }
    // The kind of names, as the installer takes it at its start.
    const bool namesWere = FileNamesUtf8;
    ReadFileNamesKind();
    const bool utf8 = FileNamesUtf8;

    // The install list, through the installer's own reader. A list that
    // does not open ends the installer's run with a run-time error.
    std::vector<std::string> entries;
    {
        FileHandle probe;
        if (!TryOpenForRead(probe, InstallListName)) {
            line("BAD", ListName, "cannot be read (" + FileErrorText() + "): the installer stops with a run-time error");
            FileNamesUtf8 = namesWere;
            if (haveHere && ::chdir(here) != 0) {}
            return v;
        }
        DiscardFile(probe);
        InstallList list;
        OpenInstallList(list);
        std::string entry;
        while (NextListEntry(list, entry)) entries.push_back(entry);
        CloseInstallList(list);
    }
    line("ok", ListName, std::to_string(entries.size()) + " packed files");
    v.packedFiles = entries.size();

    // The checksum list, read and matched as the copy page does.
    ChecksumList sums;
    std::string why;
    // The seal, as the copy page checks it before the list.
    std::string seal, damaged;
    ReadOwnResource(SealResource, seal);
    const bool sealBroken = CheckSeal(seal, why) == SealBroken;
    if (sealBroken) line("BAD", "Setup.exe", "its seal does not hold (" + why + "): the installer installs nothing");
    else if (!seal.empty()) line("ok", "Setup.exe", "sealed with this setup.crc");
    else if (IsFile("Setup.exe") && !OwnProgramDamaged(damaged))
        line("note", "Setup.exe", "not sealed: it installs from whatever setup.crc is beside it, or unchecked without one");
    ChecksumListState state = ReadMediaChecksums(sums, why);
    struct stat st;
    if (state == ChecksumListAbsent) {
        bool there = ::lstat(ChecksumListName, &st) == 0;
        line("BAD", ChecksumListName,
             there ? "not a file that can be read (" + FileErrorText() + "): the files cannot be checked"
                   : std::string("missing: the files cannot be checked"));
    } else if (state == ChecksumListDamaged) {
        line("BAD", ChecksumListName, "damaged (" + why + "): the installer installs nothing");
    } else if (!seal.empty() && !sealBroken && sums.version < 2) {
        // A seal stands for a list whose digests cannot be forged to
        // order; a CRC-32 can.
        line("BAD", ChecksumListName, "version " + std::to_string(sums.version) +
                                          " (CRC-32) under a seal: a sealed Setup.exe needs a list of version 2 (SHA-256)");
    } else {
        line("ok", ChecksumListName, std::to_string(sums.entries.size()) + " files, version " + std::to_string(sums.version));
    }
    const ChecksumList* checks = state == ChecksumListRead && !sealBroken ? &sums : nullptr;

    // Every entry, through UnpackFile, into the folder a run takes by default.
    const std::string folder = DefaultFolder();
    std::vector<EntryResult> results(entries.size());
    if (jobs <= 0) {
        for (std::size_t i = 0; i < entries.size(); ++i) results[i] = CheckEntry(entries[i], checks, folder);
    } else {
        auto work = [&](std::size_t i, WorkerSlot& slot) {
            EntryResult r = CheckEntry(entries[i], checks, folder);
            slot.outcome = r.outcome + 1;  // 0: the worker never got here
            slot.size = r.size;
            slot.isStored = r.isStored;
            std::snprintf(slot.stored, sizeof slot.stored, "%s", r.stored.c_str());
            std::snprintf(slot.message, sizeof slot.message, "%s", r.message.c_str());
        };
        auto done = [&](std::size_t i, bool, WorkerSlot& slot) {
            bool reported = slot.outcome > 0;
            results[i].outcome = reported ? slot.outcome - 1 : EntryNotWritten;
            results[i].size = slot.size;
            results[i].isStored = slot.isStored;
            results[i].stored = slot.stored;
            results[i].message = reported ? std::string(slot.message) : "the check of it failed: " + std::string(slot.message);
        };
        int workers = std::max(1, std::min<int>(jobs, static_cast<int>(entries.size())));
        if (!RunWorkers(entries.size(), workers, work, done, [](const std::vector<WorkerSlot*>&) {})) EndByInterrupt();
    }

    std::map<std::string, std::string> storedBy;  // stored name, folded as Windows folds it -> entry
    std::string longest;                          // the longest name installed
    std::string stoppedAt;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::string& e = entries[i];
        const EntryResult& r = results[i];
        bool again = false;
        for (std::size_t j = 0; j < i && !again; ++j) again = SameNameIgnoringCase(entries[j], e);
        if (!stoppedAt.empty()) {
            line("BAD", e, "not installed: the run ends at " + Shown(stoppedAt));
            continue;
        }
        if (r.outcome != EntryInstalled) {
            const bool tooLong = r.message.find("over 255 bytes with the destination folder") != std::string::npos;
            line("BAD", e, r.message + (tooLong ? " (" + folder + ", the product's default)" : ""));
            if (r.outcome == EntryNotWritten) stoppedAt = e;
            continue;
        }
        if (again) {
            line("note", e, "listed again in setup.inf: installed once more");
            continue;
        }
        // What the installer cannot know: bytes beyond ASCII that the media
        // do not call UTF-8 become whatever the user's code page makes of
        // them.
        if (!utf8 && !IsAsciiName(r.stored)) {
            line("BAD", e, "stores the name \"" + Shown(r.stored) + "\" beyond ASCII, but line 2 of setup.inf does not "
                           "say names are UTF-8: Setup would create it under another name");
            continue;
        }
        if (r.stored.find('\\') == std::string::npos && IsInstallerName(r.stored)) {
            line("BAD", e, "installs as \"" + Shown(r.stored) + "\", a file the installer itself reads or writes");
            continue;
        }
        auto [it, fresh] = storedBy.emplace(NameKey(r.stored), e);
        if (!fresh) {
            line("BAD", e, "installs as \"" + Shown(r.stored) + "\", as " + Shown(it->second) + " does");
            continue;
        }
        const ChecksumEntry* sum = checks != nullptr ? FindChecksum(sums, e) : nullptr;
        line("ok", e, InstalledText(r, sum, sums.version));
        if (longest.empty() || r.stored.size() > longest.size()) longest = r.stored;
        if (::lstat(DiskPath(e).c_str(), &st) == 0 && S_ISLNK(st.st_mode))
            line("note", e, "a link: media copied without following links lose it");
    }

    // A folder the user types in place of the default may be longer.
    const std::size_t room = longest.size() + 1 >= MaxShortString ? 0 : MaxShortString - 1 - longest.size();
    if (room < NotedFolderRoom)
        line("note", ListName, "the longest name, " + longest + " (" + std::to_string(longest.size()) +
                                   " bytes), installs only into a folder of at most " + std::to_string(room) +
                                   " bytes (the default, " + folder + ", has " + std::to_string(folder.size()) +
                                   "): a longer folder chosen at install cannot hold it");

    // What else is there: a packed file nobody lists is one the installer
    // leaves alone. Folders that hold listed files are looked into.
    std::vector<std::string> known = {"Setup.exe", ListName, ChecksumListName};
    for (const char* a : RequiredAssets) known.push_back(a);
    for (const char* a : SlidePictures) known.push_back(a);
    std::vector<std::string> folders;
    for (const std::string& e : entries) {
        std::string path = DiskPath(e);
        known.push_back(path);
        for (std::size_t cut = path.find('/'); cut != std::string::npos; cut = path.find('/', cut + 1))
            folders.push_back(path.substr(0, cut));
    }
    auto listed = [](const std::vector<std::string>& names, const std::string& name) {
        for (const std::string& k : names)
            if (SameNameIgnoringCase(k, name)) return true;
        return false;
    };
    std::vector<std::string> todo = ListFolder(absMedia);
    for (std::size_t t = 0; t < todo.size(); ++t) {
        const std::string name = todo[t];
        if (listed(known, name)) continue;
        if (listed(folders, name) && !IsFile(absMedia + "/" + name)) {
            for (const std::string& leaf : ListFolder(absMedia + "/" + name)) todo.push_back(name + "/" + leaf);
            continue;
        }
        std::string stored;
        std::int32_t size = 0;
        bool packed = IsFile(absMedia + "/" + name) && StoredNameProblem(WindowsName(name), false).empty() &&
                      ReadPackedHeader(WindowsName(name), stored, size) == PackedHeaderOk && size >= 0 &&
                      StoredNameProblem(stored, utf8).empty();
        line("note", WindowsName(name), packed ? "a packed file that setup.inf does not list: the installer leaves it alone"
                                               : "not part of the media");
    }
    FileNamesUtf8 = namesWere;
    if (haveHere && ::chdir(here) != 0) line("BAD", media, "cannot go back to the folder the check started in");
    return v;
}

}  // namespace mm
