// mavo-media verify: the media as Setup will read them, checked before they
// ship. One line a file ("ok", "note" or "BAD") and a summary; exit 0 only
// when nothing is bad. The packed files are decoded in worker processes,
// as many at once as there are cores.
#include "codec/checksum_list.h"
#include "codec/packed_file.h"
#include "codec/stored_path.h"
#include "installer/settings.h"
#include "tools/mavo-media/media_tool.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace mm {

namespace {

const char* const VerifyUsage = "usage: mavo-media verify MEDIA [--ca FILE] [--require-signature] [--jobs N]\n";

int Bad = 0;

void Line(const char* kind, const std::string& name, const std::string& text) {
    std::printf("%-4s %s%s%s\n", kind, Shown(name).c_str(), text.empty() ? "" : ": ", text.c_str());
    if (std::strcmp(kind, "BAD") == 0) ++Bad;
}

// The bytes the installer reads of its own files (at least these many:
// a shorter file stops it with a run-time error).
struct OwnFile {
    const char* name;
    long bytes;
};
const OwnFile OwnSizes[] = {
    {"butt.img", 3818},    {"butt1.img", 3450},   {"butt-def.img", 3450}, {"mini.img", 512},     {"form.img", 6300},
    {"close.img", 512},    {"HELP16.img", 512},   {"exit32.img", 2048},   {"Exit32a.img", 2048}, {"win32.img", 2048},
    {"Win32a.img", 2048},  {"help32.img", 2048},  {"help32a.img", 2048},  {"setup.img", 4608},   {"Copy.img", 4608},
    {"user3232.img", 2048}, {"vn.bin", 4096},     {"keytab.inp", 1},
};

bool ReadU32(const std::string& b, std::size_t at, std::uint32_t& v) {
    if (at + 4 > b.size()) return false;
    v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(b[at + static_cast<std::size_t>(i)]);
    return true;
}

enum PeSignature { NotAProgram, Unsigned, Signed };

// A 32-bit Windows program and whether it carries a signature (its
// certificate table, data directory 4, is not empty).
PeSignature ReadPeSignature(const std::string& b) {
    std::uint32_t pe = 0, table = 0;
    if (b.size() < 64 || b[0] != 'M' || b[1] != 'Z' || !ReadU32(b, 0x3C, pe)) return NotAProgram;
    if (pe + 24 + 2 > b.size() || b.compare(pe, 4, std::string("PE\0\0", 4)) != 0) return NotAProgram;
    std::size_t optional = pe + 24;
    if (static_cast<unsigned char>(b[optional]) != 0x0B || b[optional + 1] != 0x01) return NotAProgram;
    if (!ReadU32(b, optional + 128 + 4, table)) return NotAProgram;
    return table == 0 ? Unsigned : Signed;
}

void CheckSetupExe(const std::string& media, const std::string& ca, bool requireSignature) {
    std::string bytes;
    if (!ReadAll(media + "/Setup.exe", bytes)) return Line("BAD", "Setup.exe", "missing: the media have no installer");
    PeSignature sig = ReadPeSignature(bytes);
    if (sig == NotAProgram) return Line("BAD", "Setup.exe", "not a 32-bit Windows program");
    if (sig == Unsigned) return Line(requireSignature ? "BAD" : "note", "Setup.exe", "not signed");
    std::string tool = FindProgram("osslsigncode");
    if (tool.empty()) return Line("BAD", "Setup.exe", "signed, but osslsigncode (to check it) is not on the PATH");
    std::vector<std::string> argv = {tool, "verify", "-in", media + "/Setup.exe"};
    std::string trusted = !ca.empty() ? ca : "/etc/ssl/certs/ca-certificates.crt";
    if (IsFile(trusted)) argv.insert(argv.end(), {"-CAfile", trusted});
    std::string output;
    int code = RunProgram(argv, true, &output);
    if (code == 0) return Line("ok", "Setup.exe", "signature valid");
    // The tool's own words, on one line: the one that says most.
    std::string why;
    for (const char* key : {"MISMATCH", "Verify error", "error", "failed"}) {
        std::size_t at = output.find(key);
        if (at == std::string::npos) continue;
        std::size_t start = output.rfind('\n', at);
        start = start == std::string::npos ? 0 : start + 1;
        why = output.substr(start, output.find('\n', at) - start);
        break;
    }
    if (why.size() > 200) why = why.substr(why.size() - 200);
    Line("BAD", "Setup.exe", "signature not valid" + (why.empty() ? std::string() : " (osslsigncode: " + Shown(why) + ")"));
}

void CheckOwnFiles(const std::string& media) {
    for (const OwnFile& f : OwnSizes) {
        struct stat st;
        std::string path = media + "/" + f.name;
        if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) Line("BAD", f.name, "missing: the installer reads it");
        else if (st.st_size < f.bytes)
            Line("BAD", f.name, std::to_string(st.st_size) + " bytes, fewer than the " + std::to_string(f.bytes) +
                                    " the installer reads");
    }
    std::vector<std::string> gifs = {"logo.gif", "mavo.gif"};
    for (const char* s : SlidePictures) gifs.push_back(s);
    for (const std::string& g : gifs) {
        std::string bytes;
        if (!ReadAll(media + "/" + g, bytes)) Line("BAD", g, "missing: the installer shows it");
        else if (bytes.compare(0, 6, "GIF87a") != 0 && bytes.compare(0, 6, "GIF89a") != 0) Line("BAD", g, "not a GIF picture");
    }
}

std::string Hex(std::uint32_t v) {
    char b[16];
    std::snprintf(b, sizeof b, "%08x", v);
    return b;
}

}  // namespace

int VerifyMain(const std::vector<std::string>& args) {
    std::string media, ca;
    bool requireSignature = false;
    int jobs = CoreCount();
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--ca" && i + 1 < args.size()) ca = args[++i];
        else if (a == "--require-signature") requireSignature = true;
        else if (a == "--jobs" && i + 1 < args.size()) {
            jobs = std::atoi(args[++i].c_str());
            if (jobs < 1 || jobs > 1024) {
                std::fputs(VerifyUsage, stderr);
                return ExitUsage;
            }
        } else if (media.empty() && !a.empty() && a[0] != '-') media = a;
        else {
            std::fprintf(stderr, "mavo-media: verify: unknown argument %s\n%s", a.c_str(), VerifyUsage);
            return ExitUsage;
        }
    }
    if (media.empty()) {
        std::fputs(VerifyUsage, stderr);
        return ExitUsage;
    }
    struct stat st;
    if (::stat(media.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) Die(media + ": not a folder");
    if (!ca.empty() && !IsFile(ca)) Die(ca + ": no such file");
    CatchInterrupts();

    // The install list.
    InstallEntries list = ReadInstallEntries(media);
    std::vector<std::string> entries;
    std::set<std::string> seenEntries;
    if (!list.problem.empty()) Line("BAD", ListName, list.problem.substr(std::strlen(ListName) + 2));
    else Line("ok", ListName, std::to_string(list.entries.size()) + " packed files");
    for (const std::string& e : list.entries) {
        std::string problem = StoredNameProblem(e, list.utf8);
        if (!problem.empty()) Line("BAD", e, "not a name in the media folder, in setup.inf (" + problem + ")");
        else if (!seenEntries.insert(NameKey(e)).second) Line("BAD", e, "listed twice in setup.inf");
        else entries.push_back(e);
    }

    // The checksum list.
    ChecksumList sums;
    std::string text, why;
    bool haveSums = false;
    if (!ReadAll(media + "/" + ChecksumListName, text)) Line("BAD", ChecksumListName, "missing: the files cannot be checked");
    else if (!ParseChecksumList(text, sums, why)) Line("BAD", ChecksumListName, "damaged: " + why);
    else {
        haveSums = true;
        Line("ok", ChecksumListName, std::to_string(sums.entries.size()) + " files");
        for (const ChecksumEntry& e : sums.entries)
            if (seenEntries.count(NameKey(e.name)) == 0) Line("BAD", e.name, "in setup.crc but not in setup.inf");
    }

    // Every packed file, decoded in the workers.
    struct Result {
        bool ok = false;
        PackedCheck check;
        std::string message;
    };
    std::vector<Result> results(entries.size());
    const std::string absMedia = Absolute(media);
    auto work = [&](std::size_t i, WorkerSlot& slot) {
        if (::chdir(absMedia.c_str()) != 0) {
            std::snprintf(slot.message, sizeof slot.message, "cannot enter the media folder");
            return;
        }
        PackedCheck c;
        bool ok = CheckPackedFile(entries[i], c);
        slot.crc = c.crc;
        slot.size = c.size;
        slot.packedSize = c.packedSize;
        slot.isStored = c.isStored;
        std::snprintf(slot.stored, sizeof slot.stored, "%s", c.stored.c_str());
        if (!ok) std::snprintf(slot.message, sizeof slot.message, "%s", c.problem.c_str());
    };
    auto done = [&](std::size_t i, bool ok, WorkerSlot& slot) {
        results[i].ok = ok;
        results[i].check.crc = slot.crc;
        results[i].check.size = slot.size;
        results[i].check.packedSize = slot.packedSize;
        results[i].check.isStored = slot.isStored;
        results[i].check.stored = slot.stored;
        results[i].message = slot.message;
    };
    int workers = std::max(1, std::min<int>(jobs, static_cast<int>(entries.size())));
    if (!RunWorkers(entries.size(), workers, work, done, [](const std::vector<WorkerSlot*>&) {})) EndByInterrupt();
    std::map<std::string, std::string> storedBy;  // stored name as Windows compares it -> packed file
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Result& r = results[i];
        const std::string& e = entries[i];
        if (!r.ok) {
            Line("BAD", e, r.message);
            continue;
        }
        const std::string& stored = r.check.stored;
        // The installer's own rule, then what it cannot know: bytes beyond
        // ASCII that the media do not call UTF-8 become whatever the
        // user's code page makes of them.
        std::string problem = StoredNameProblem(stored, list.utf8);
        if (!problem.empty()) {
            Line("BAD", e, "stores the name \"" + Shown(stored) + "\", which Setup refuses as damaged: " + problem);
            continue;
        }
        if (!list.utf8 && !IsAsciiName(stored)) {
            Line("BAD", e, "stores the name \"" + Shown(stored) + "\" beyond ASCII, but line 2 of setup.inf does not say "
                           "names are UTF-8: Setup would create it under another name");
            continue;
        }
        if (stored.find('\\') == std::string::npos && IsInstallerName(stored)) {
            Line("BAD", e, "installs as \"" + Shown(stored) + "\", a file the installer itself reads or writes");
            continue;
        }
        auto [it, fresh] = storedBy.emplace(NameKey(stored), e);
        if (!fresh) {
            Line("BAD", e, "installs as \"" + Shown(stored) + "\", as " + Shown(it->second) + " does");
            continue;
        }
        const ChecksumEntry* sum = haveSums ? FindChecksum(sums, e) : nullptr;
        if (haveSums && sum == nullptr) {
            Line("BAD", e, "not in setup.crc");
            continue;
        }
        if (sum != nullptr && sum->stored != stored) {
            Line("BAD", e, "installs as \"" + Shown(stored) + "\", setup.crc says \"" + Shown(sum->stored) + "\"");
            continue;
        }
        if (sum != nullptr && sum->size != r.check.size) {
            Line("BAD", e, "unpacks to " + std::to_string(r.check.size) + " bytes, setup.crc says " + std::to_string(sum->size));
            continue;
        }
        if (sum != nullptr && sum->crc != r.check.crc) {
            Line("BAD", e, "its CRC-32 is " + Hex(r.check.crc) + ", setup.crc says " + Hex(sum->crc));
            continue;
        }
        Line("ok", e, "installs as " + Shown(stored) + ", " + std::to_string(r.check.size) + " bytes" +
                          (r.check.isStored ? ", stored" : "") + ", CRC-32 " + Hex(r.check.crc));
    }

    // What else is there: a packed file nobody lists is a file the
    // publisher meant to ship and the installer never installs.
    std::set<std::string> known = {"Setup.exe", ListName, ChecksumListName};
    for (const char* a : RequiredAssets) known.insert(a);
    for (const char* s : SlidePictures) known.insert(s);
    std::set<std::string> folders;  // those that hold listed files
    for (const std::string& e : list.entries) {
        std::string path = DiskPath(e);
        known.insert(path);
        for (std::size_t cut = path.find('/'); cut != std::string::npos; cut = path.find('/', cut + 1))
            folders.insert(path.substr(0, cut));
    }
    std::vector<std::string> todo = ListFolder(media);
    for (std::size_t t = 0; t < todo.size(); ++t) {
        const std::string name = todo[t];
        if (known.count(name) != 0) continue;
        if (folders.count(name) != 0 && !IsFile(media + "/" + name)) {
            for (const std::string& leaf : ListFolder(media + "/" + name)) todo.push_back(name + "/" + leaf);
            continue;
        }
        bool listed = false;
        for (const std::string& e : list.entries) listed = listed || Lower(DiskPath(e)) == Lower(name);
        if (listed) continue;
        PackedCheck c;
        std::string path = media + "/" + name;
        if (IsFile(path) && ::chdir(absMedia.c_str()) == 0 && StoredNameProblem(WindowsName(name), false).empty() &&
            CheckPackedFile(WindowsName(name), c))
            Line("BAD", WindowsName(name), "a packed file that setup.inf does not list");
        else Line("note", WindowsName(name), "not part of the media");
    }

    CheckOwnFiles(media);
    CheckSetupExe(absMedia, ca.empty() ? ca : Absolute(ca), requireSignature);
    std::fflush(stdout);
    if (Bad == 0) std::printf("mavo-media: %s: all is well (%zu packed files checked)\n", media.c_str(), entries.size());
    else std::printf("mavo-media: %s: %d problem%s found\n", media.c_str(), Bad, Bad == 1 ? "" : "s");
    return Bad == 0 ? ExitDone : ExitFailed;
}

}  // namespace mm
