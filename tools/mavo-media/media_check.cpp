#include "tools/mavo-media/media_check.h"

#include "codec/checksum_list.h"
#include "codec/media_seal.h"
#include "codec/packed_file.h"
#include "formats/le_bytes.h"
#include "codec/stored_copy.h"
#include "codec/stored_path.h"
#include "installer/file_names.h"
#include "installer/install_list.h"
#include "installer/product.h"
#include "installer/settings.h"
#include "platform/files.h"
#include "platform/media_archive.h"
#include "platform/own_resources.h"
#include "platform/short_string.h"
#include "tools/mavo-media/media_tool.h"
#include "tools/mavo-media/product_pictures.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <unordered_map>
#include <unordered_set>

namespace mm {

namespace {

// A name that leaves less room than this for the folder is noted: a
// folder a user types (below the profile, in Vietnamese) is seldom longer.
constexpr std::size_t NotedFolderRoom = 100;

// How the installer's UnpackFile ended for one entry.
enum EntryOutcome { EntryInstalled, EntryMissing, EntryDamaged, EntryNotWritten };

// The outcome starts as EntryNotWritten, so a result handed back early, as when no scratch folder
// can be made, counts as a failure that ends the run.
struct EntryResult {
    int outcome = EntryNotWritten;
    std::string stored;
    std::int32_t size = 0;
    bool isStored = false;
    std::string message;
};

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

// Lower-case ASCII, as SameNameIgnoringCase compares names.
std::string Folded(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// What CheckPackedFile calls bytes after a stream: UnpackFile never reads
// them, and installs the file.
const char* const BytesAfterStream = "damaged: bytes after the end of its packed data";

EntryResult Damaged(EntryResult r, const std::string& why) {
    r.outcome = EntryDamaged;
    r.message = why;
    return r;
}

// One entry as the copy page's UnpackFile judges it, in its order: the
// file opens, its name field against the list, the stored name's rule and
// its length with the default folder, the size field against the list;
// then the stream, decoded by CheckPackedFile into its digests in memory,
// and the digest the list sets. Nothing is written: in a fresh folder the
// output UnpackFile makes can only fail for want of a disk.
EntryResult CheckEntry(const std::string& entry, const ChecksumEntry* sum, int version, const std::string& folder) {
    EntryResult r;
    FileHandle f;
    if (!TryOpenForRead(f, entry)) {
        r.outcome = EntryMissing;
        int code = FileErrorCode();
        r.message = code == IoFileNotFound || code == IoPathNotFound ? "no such file" : "cannot be read: " + FileErrorText();
        return r;
    }
    std::uint8_t header[PackedHeaderSize];
    const std::size_t got = ReadUpTo(f, header, sizeof header);
    DiscardFile(f);
    const char* const shortHeader = "not a packed file: shorter than its 260-byte header";
    if (got < static_cast<std::size_t>(PackedNameField)) return Damaged(r, shortHeader);
    r.stored.assign(reinterpret_cast<const char*>(header + 1), header[0]);
    r.isStored = IsStoredField(header);
    if (got == sizeof header)
        r.size = static_cast<std::int32_t>(ReadLe32(header + PackedNameField));
    if (sum != nullptr && r.stored != sum->stored)
        return Damaged(r, std::string("damaged: the name stored in it is not the name in ") + ChecksumListName);
    std::string problem = StoredNameProblem(r.stored, FileNamesUtf8);
    const std::size_t into = folder.empty() || folder.back() == '\\' ? folder.size() : folder.size() + 1;
    if (problem.empty() && into + r.stored.size() > MaxShortString)
        problem = "over 255 bytes with the destination folder";
    if (!problem.empty()) return Damaged(r, "damaged: the name stored in it cannot be installed as named: " + problem);
    if (got < sizeof header) return Damaged(r, shortHeader);
    if (r.size < 0) return Damaged(r, "damaged: a negative size (" + std::to_string(r.size) + ") in its header");
    if (sum != nullptr && r.size != sum->size)
        return Damaged(r, "damaged: the size in its header (" + std::to_string(r.size) + ") is not the size in " +
                              ChecksumListName + " (" + std::to_string(sum->size) + ")");
    PackedCheck check;
    if (!CheckPackedFile(entry, check) && check.problem != BytesAfterStream) return Damaged(r, check.problem);
    if (sum != nullptr && version != 1 && check.sha256.empty())
        return Damaged(r, "cannot be checked: this system takes no SHA-256");
    if (sum != nullptr && (version == 1 ? check.crc != sum->crc : check.sha256 != sum->sha256))
        return Damaged(r, std::string("damaged: what it unpacks to does not have the checksum in ") + ChecksumListName);
    r.outcome = EntryInstalled;
    return r;
}

// ReadMediaChecksums, step for step, with the names looked up in a table
// rather than the list scanned for each: the same verdict and the same
// why, at any number of files. The list's names are unique without regard
// to case (its reader refuses a name twice), so the table finds the one
// FindChecksum finds.
ChecksumListState ReadMatchedChecksums(const std::vector<std::string>& entries, ChecksumList& sums, std::string& why) {
    ChecksumListState state = ReadChecksumList(ChecksumListName, sums, why);
    if (state != ChecksumListRead) return state;
    std::unordered_map<std::string, std::size_t> at;
    for (std::size_t i = 0; i < sums.entries.size(); ++i) at.emplace(Folded(sums.entries[i].name), i);
    std::vector<bool> named(sums.entries.size(), false);
    bool matched = true;
    for (std::size_t k = 0; matched && k < entries.size(); ++k) {
        auto it = at.find(Folded(entries[k]));
        if (it == at.end()) why = "it does not list " + entries[k] + ", which setup.inf lists";
        else named[it->second] = true;
        matched = it != at.end();
    }
    for (std::size_t i = 0; matched && i < named.size(); ++i) {
        if (!named[i]) why = "it lists " + sums.entries[i].name + ", which setup.inf does not";
        matched = named[i];
    }
    if (matched) return ChecksumListRead;
    sums.entries.clear();
    return ChecksumListDamaged;
}

// A worker's answer for one entry, in memory shared with the run.
struct SharedResult {
    int outcome;  // EntryOutcome + 1; 0: not checked
    std::int32_t size;
    bool isStored;
    char stored[256];
    char message[512];
};

// The line of a file the installer installs.
std::string InstalledText(const EntryResult& r, const ChecksumEntry* sum, int version) {
    std::string text = "installs as " + Shown(r.stored) + ", " + std::to_string(r.size) + " bytes" +
                       (r.isStored ? ", stored" : "");
    if (sum == nullptr) return text + ", unchecked";
    if (version == 1) {
        char crc[16];
        // Padded to eight digits: a sum of 0x1a2b prints as 00001a2b.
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
    else if ((MediaMounted() || IsFile("Setup.exe")) && !OwnProgramDamaged(damaged))
        line("note", "Setup.exe", "not sealed: it installs from whatever setup.crc is beside it, or unchecked without one");
    ChecksumListState state = ReadMatchedChecksums(entries, sums, why);
    struct stat st;
    if (state == ChecksumListAbsent) {
        bool there = MediaMounted() ? MemberExists(ChecksumListName) : ::lstat(ChecksumListName, &st) == 0;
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

    // Every entry, judged as UnpackFile judges it, against the list's line.
    const std::string folder = DefaultFolder();
    std::unordered_map<std::string, const ChecksumEntry*> sumOf;
    if (checks != nullptr)
        for (const ChecksumEntry& c : checks->entries) sumOf.emplace(Folded(c.name), &c);
    auto sumFor = [&](const std::string& e) -> const ChecksumEntry* {
        auto it = sumOf.find(Folded(e));
        return it == sumOf.end() ? nullptr : it->second;
    };
    std::vector<EntryResult> results(entries.size());
    if (jobs <= 0) {
        for (std::size_t i = 0; i < entries.size(); ++i) results[i] = CheckEntry(entries[i], sumFor(entries[i]), sums.version, folder);
    } else {
        // The codec has one state a process: a few worker processes, each
        // taking the next entry until none is left, their answers in
        // memory shared with this one.
        constexpr std::size_t head = 64;  // the next entry to take, then the answers
        const std::size_t bytes = head + sizeof(SharedResult) * entries.size();
        void* mem = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        if (mem == MAP_FAILED) Die(std::string("cannot share memory with the workers: ") + std::strerror(errno));
        std::size_t* next = static_cast<std::size_t*>(mem);
        SharedResult* answers = reinterpret_cast<SharedResult*>(static_cast<char*>(mem) + head);
        auto work = [&](std::size_t, WorkerSlot& slot) {
            for (;;) {
                const std::size_t i = __atomic_fetch_add(next, 1, __ATOMIC_RELAXED);
                if (i >= entries.size()) return;
                slot.progress = static_cast<std::int64_t>(i);
                EntryResult r = CheckEntry(entries[i], sumFor(entries[i]), sums.version, folder);
                SharedResult& out = answers[i];
                out.size = r.size;
                out.isStored = r.isStored;
                std::snprintf(out.stored, sizeof out.stored, "%s", r.stored.c_str());
                std::snprintf(out.message, sizeof out.message, "%s", r.message.c_str());
                __atomic_store_n(&out.outcome, r.outcome + 1, __ATOMIC_RELEASE);
            }
        };
        // A worker that ends part way (a run-time error of the file layer)
        // loses the entry it held; the others go on.
        std::map<std::size_t, std::string> lost;
        auto done = [&](std::size_t, bool ok, WorkerSlot& slot) {
            if (!ok) lost.emplace(static_cast<std::size_t>(slot.progress), slot.message);
        };
        while (*next < entries.size()) {
            const std::size_t left = entries.size() - *next;
            const int workers = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(jobs), left));
            if (!RunWorkers(static_cast<std::size_t>(workers), workers, work, done, [](const std::vector<WorkerSlot*>&) {}))
                EndByInterrupt();
        }
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const SharedResult& in = answers[i];
            EntryResult& r = results[i];
            r.size = in.size;
            r.isStored = in.isStored;
            r.stored = in.stored;
            if (in.outcome > 0) {
                r.outcome = in.outcome - 1;
                r.message = in.message;
            } else {
                auto it = lost.find(i);
                r.outcome = EntryNotWritten;
                r.message = "the check of it failed: " + (it != lost.end() ? it->second : std::string("no worker took it"));
            }
        }
        ::munmap(mem, bytes);
    }

    std::map<std::string, std::string> storedBy;  // stored name, folded as Windows folds it -> entry
    std::string longest;                          // the longest name installed
    std::string stoppedAt;
    std::unordered_set<std::string> seen;  // entries, folded
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::string& e = entries[i];
        const EntryResult& r = results[i];
        const bool again = !seen.insert(Folded(e)).second;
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
        line("ok", e, InstalledText(r, sumFor(e), sums.version));
        if (longest.empty() || r.stored.size() > longest.size()) longest = r.stored;
        if (!MediaMounted() && ::lstat(DiskPath(e).c_str(), &st) == 0 && S_ISLNK(st.st_mode))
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
    std::unordered_set<std::string> known = {Folded("Setup.exe"), Folded(ListName), Folded(ChecksumListName)};
    for (const char* a : RequiredAssets) known.insert(Folded(a));
    for (const char* a : SlidePictures) known.insert(Folded(a));
    // The pictures of the product the media carry are theirs; verify
    // judges them, and notes a built-in one the product does not show.
    ProductInfo shown;
    std::string productWhy;
    if (MediaProduct(absMedia, shown, productWhy))
        for (const ShownPicture& p : PicturesShown(shown)) known.insert(Folded(p.name));
    std::unordered_set<std::string> folders;
    for (const std::string& e : entries) {
        std::string path = Folded(DiskPath(e));
        known.insert(path);
        for (std::size_t cut = path.find('/'); cut != std::string::npos; cut = path.find('/', cut + 1))
            folders.insert(path.substr(0, cut));
    }
    auto listed = [](const std::unordered_set<std::string>& names, const std::string& name) {
        return names.count(Folded(name)) != 0;
    };
    if (MediaMounted()) {
        // Inside a single file: a member nobody reads.
        for (const MediaMember& m : MountedMedia().members)
            if (!listed(known, DiskPath(m.name))) line("note", m.name, "not part of the media: the installer leaves it alone");
        FileNamesUtf8 = namesWere;
        if (haveHere && ::chdir(here) != 0) line("BAD", media, "cannot go back to the folder the check started in");
        return v;
    }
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
