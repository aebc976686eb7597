// mavo-media verify: the media as Setup will read them, checked before they
// ship. One line a file ("ok", "note" or "BAD") and a summary; exit 0 only
// when nothing is bad. The payload is read by the installer's own code
// (media_check.cpp), in as many worker processes as there are cores; then
// the installer's own files and Setup.exe.
#include "formats/numbers.h"
#include "installer/settings.h"
#include "platform/files.h"
#include "platform/media_archive.h"
#include "platform/program_file.h"
#include "tools/mavo-media/media_check.h"
#include "tools/mavo-media/media_tool.h"
#include "tools/mavo-media/trust.h"
#include "tools/mavo-media/verify_setup.h"
#include "tools/mavo-media/product_pictures.h"
#include "graphics/gif_decoder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace mm {

namespace {

const char* const VerifyUsage = "usage: mavo-media verify MEDIA|OUT.exe [--ca FILE] [--require-signature] [--jobs N]\n";

// Problems found so far, by all the checks together; Line alone raises it, and the summary and
// exit code rest on it.
int Bad = 0;

void Line(const char* kind, const std::string& name, const std::string& text) {
    char head[8];
    std::snprintf(head, sizeof head, "%-4s ", kind);
    Say(stdout, head + name + (text.empty() ? "" : ": ") + text);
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
    {"Win32a.img", 2048},  {"help32.img", 2048},  {"help32a.img", 2048},  {"Copy.img", 4608},
    {"user3232.img", 2048}, {"vn.bin", 4096},     {"keytab.inp", 1},
};

// Reads low byte first, so 10 02 00 00 is 0x210. When the four bytes do not fit, v keeps its old
// value.
bool ReadU32(const std::string& b, std::size_t at, std::uint32_t& v) {
    if (at + 4 > b.size()) return false;
    v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(b[at + static_cast<std::size_t>(i)]);
    return true;
}

// Signed says only that a certificate table is there; whether the signature holds is for
// osslsigncode to say.
enum PeSignature { NotAProgram, Unsigned, Signed };

// A 32-bit Windows program and whether it carries a signature (its
// certificate table, data directory 4, is not empty).
PeSignature ReadPeSignature(const std::string& b) {
    std::uint32_t pe = 0, table = 0;
    // The DOS header is 64 bytes long, and its last field, at 0x3C, gives the offset of the PE
    // header.
    if (b.size() < 64 || b[0] != 'M' || b[1] != 'Z' || !ReadU32(b, 0x3C, pe)) return NotAProgram;
    if (pe + 24 + 2 > b.size() || b.compare(pe, 4, std::string("PE\0\0", 4)) != 0) return NotAProgram;
    // The optional header starts after the 4-byte "PE" mark and the 20-byte file header.
    std::size_t optional = pe + 24;
    // The magic 0x10B, low byte first, is the 32-bit format; a 64-bit program has 0x20B and is
    // refused, as its directories lie elsewhere.
    if (static_cast<unsigned char>(b[optional]) != 0x0B || b[optional + 1] != 0x01) return NotAProgram;
    // The directories start 96 bytes into a 32-bit optional header, 8 bytes each, so number 4 is
    // at 96 + 32 = 128, its size 4 bytes on.
    if (!ReadU32(b, optional + 128 + 4, table)) return NotAProgram;
    // Every section's bytes and the certificate table within the file: a
    // program cut short is no program.
    std::uint32_t tableAt = 0;
    // The result needs no test: the size just after this field has been read already. Unlike the
    // other directories, this one holds a file offset, not a memory address, so it can be held
    // against the file's length below.
    ReadU32(b, optional + 128, tableAt);
    const std::size_t sections = static_cast<unsigned char>(b[pe + 6]) | static_cast<unsigned char>(b[pe + 7]) << 8;
    const std::size_t optionalSize = static_cast<unsigned char>(b[pe + 20]) | static_cast<unsigned char>(b[pe + 21]) << 8;
    // The section headers, 40 bytes each, follow the optional header, whose length is taken from
    // the file header. The check below covers the whole table, so the reads in the loop stay
    // within the file.
    const std::size_t first = pe + 24 + optionalSize;
    if (sections == 0 || first + 40 * sections > b.size()) return NotAProgram;
    for (std::size_t i = 0; i < sections; ++i) {
        std::uint32_t rawSize = 0, rawAt = 0;
        ReadU32(b, first + 40 * i + 16, rawSize);
        ReadU32(b, first + 40 * i + 20, rawAt);
        // Added in 64 bits: in 32, 0xFFFFFFF0 + 0x20 would wrap to 0x10 and pass.
        if (static_cast<std::uint64_t>(rawAt) + rawSize > b.size()) return NotAProgram;
    }
    if (table != 0 && static_cast<std::uint64_t>(tableAt) + table > b.size()) return NotAProgram;
    return table == 0 ? Unsigned : Signed;
}

// The value after "key" on its line of osslsigncode's output, empty when
// there is none.
std::string ValueAfter(const std::string& output, const std::string& key, std::size_t from = 0) {
    std::size_t at = output.find(key, from);
    if (at == std::string::npos) return "";
    at += key.size();
    std::size_t end = output.find('\n', at);
    std::string v = output.substr(at, end == std::string::npos ? std::string::npos : end - at);
    while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.erase(0, 1);
    while (!v.empty() && (v.back() == ' ' || v.back() == '\r')) v.pop_back();
    return v;
}

// osslsigncode's "Jan  5 02:29:21 2027 GMT" as "2027-01-05 02:29:21 UTC".
std::string IsoTime(const std::string& shown) {
    std::tm t{};
    const char* end = ::strptime(shown.c_str(), "%b %d %H:%M:%S %Y GMT", &t);
    if (end == nullptr || *end != '\0') return shown;
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &t);
    return text;
}

// The signature's timestamp: its time, who gave it, and whether its
// time-stamping authority is trusted.
void TimestampLine(const std::string& name, const std::string& output) {
    const std::size_t counter = output.find("Countersignatures:");
    const std::string time = counter == std::string::npos ? "" : ValueAfter(output, "Timestamp time:", counter);
    if (time.empty())
        return Line("note", name, "no timestamp: the signature stops verifying when its certificate expires "
                                  "(sign with --timestamp URL)");
    std::string by = ValueAfter(output, "Issuer:", counter);
    if (!by.empty() && by[0] == '/') by.erase(0, 1);
    const std::string text = "timestamp " + IsoTime(time) + (by.empty() ? "" : " by " + by);
    if (ValueAfter(output, "Timestamp Server Signature verification:") == "ok") return Line("ok", name, text);
    Line("BAD", name, text + " does not verify: its time-stamping authority is not trusted (give its certificate with --ca)");
}

// The signature of the program exe, checked by osslsigncode over the whole
// file (of a single file, over its media too).
void CheckSignature(const std::string& exe, const std::string& name, PeSignature sig, const std::string& ca,
                    bool requireSignature) {
    if (sig == Unsigned) return Line(requireSignature ? "BAD" : "note", name, "not signed");
    std::string tool = FindProgram("osslsigncode");
    if (tool.empty()) return Line("BAD", name, "signed, but osslsigncode (to check it) is not on the PATH");
    std::vector<std::string> argv = {tool, "verify", "-in", exe};
    // The publisher's certificates and a public time-stamping authority's
    // both, for the signature and the timestamp: --ca and the system's.
    const std::string system = SystemCertificates();
    TrustFile both;
    std::string text, more;
    std::string trusted = system;
    if (!ca.empty() && ReadAll(ca, text) && both.Add(text) &&
        (system.empty() || (ReadAll(system, more) && both.Add(more))))
        trusted = both.Path();
    else if (!ca.empty())
        trusted = ca;
    if (!trusted.empty()) argv.insert(argv.end(), {"-CAfile", trusted, "-TSA-CAfile", trusted});
    std::string output;
    int code = RunProgram(argv, true, &output);
    if (code == 0) {
        Line("ok", name, "signature valid");
        return TimestampLine(name, output);
    }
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
    Line("BAD", name, "signature not valid" + (why.empty() ? std::string() : " (osslsigncode: " + Shown(why) + ")"));
}

void CheckSetupExe(const std::string& exe, const std::string& name, const std::string& ca, bool requireSignature) {
    std::string bytes;
    if (!ReadAll(exe, bytes)) return Line("BAD", name, "missing: the media have no installer");
    PeSignature sig = ReadPeSignature(bytes);
    if (sig == NotAProgram) return Line("BAD", name, "not a 32-bit Windows program");
    for (const CheckLine& l : CheckSetupProgram(bytes)) Line(l.kind.c_str(), name, l.text);
    CheckSignature(exe, name, sig, ca, requireSignature);
}

bool WriteAll(const std::string& path, const std::string& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wbx");
    if (f == nullptr) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

// A single file's program alone, and those of its media that no checksum
// list covers (the lists, the installer's own files), written out from
// the file into view (a private folder of verify's own), so that they are
// judged by the very checks of folder media. The packed files stay inside.
bool ViewOfSingleFile(const std::string& view) {
    const MediaArchive& a = MountedMedia();
    auto copy = [&](const std::string& from, bool program, std::int64_t size, const std::string& to) {
        FileHandle f;
        const bool utf8 = FileNamesUtf8;
        FileNamesUtf8 = true;
        bool read = TryOpenForRead(f, from);
        FileNamesUtf8 = utf8;
        if (!read) return false;
        std::string bytes(static_cast<std::size_t>(size), '\0');
        std::size_t got = 0;
        read = TryReadUpTo(f, bytes.data(), bytes.size(), got) && got == bytes.size();
        DiscardFile(f);
        if (program && read) {
            // No certificate table follows the program alone.
            for (int i = 0; i < 8; ++i) bytes[static_cast<std::size_t>(a.certificateEntryAt + i)] = '\0';
        }
        std::string why;
        return read && MakeParents(view, DiskPath(to), why) && WriteAll(view + "/" + DiskPath(to), bytes);
    };
    if (!copy(a.path, true, a.programBytes, "Setup.exe")) return false;
    for (const MediaMember& m : a.members)
        if (!m.sha256.empty() && !copy(m.name, false, static_cast<std::int64_t>(m.size), m.name)) return false;
    return true;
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
    // The pictures the product block names (the built-in ones without a
    // block), each judged for its place; a built-in picture that the
    // product does not show is only a note. A block that does not read is
    // BAD under Setup.exe; the built-in product's pictures are judged then.
    ProductInfo product;
    std::string why;
    MediaProduct(media, product, why);
    std::set<std::string> judged;
    for (const ShownPicture& p : PicturesShown(product)) {
        if (!judged.insert(Lower(p.name)).second) continue;
        // The installer opens a GIF named without an extension as NAME.GIF.
        const std::string path = media + "/" + (p.kind == PictureKind::WelcomePicture ? p.name : GifFileName(p.name));
        struct stat st;
        if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
            Line("BAD", p.name, "missing: the installer shows it (" + p.key + ")");
            continue;
        }
        std::string problem = PictureProblem(path, p.kind);
        if (!problem.empty()) Line("BAD", p.name, p.key + ": " + problem);
    }
    for (const std::string& b : BuiltInPictures())
        if (judged.count(Lower(b)) == 0 && IsFile(media + "/" + b))
            Line("note", b, "a picture this product does not show: the installer never reads it");
}

}  // namespace

int VerifyChecks(const std::string& media, const std::string& setup, const std::string& ca, bool requireSignature, int jobs,
                 int& packedFiles) {
    Bad = 0;
    // The payload, as the installer reads it.
    MediaVerdict payload = CheckMediaPayload(media, jobs);
    for (const CheckLine& l : payload.lines) Line(l.kind.c_str(), l.name, l.text);
    packedFiles = payload.packedFiles;
    CheckOwnFiles(media);
    CheckSetupExe(setup.empty() ? Absolute(media) + "/Setup.exe" : setup, "Setup.exe", ca.empty() ? ca : Absolute(ca),
                  requireSignature);
    std::fflush(stdout);
    return Bad;
}

int VerifyProgram(const std::string& exe, const std::string& name, const std::string& ca) {
    Bad = 0;
    CheckSetupExe(exe, name, ca.empty() ? ca : Absolute(ca), true);
    std::fflush(stdout);
    return Bad;
}

int VerifyMain(const std::vector<std::string>& args) {
    std::string media, ca;
    bool requireSignature = false;
    int jobs = CoreCount();
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--ca" && i + 1 < args.size()) ca = args[++i];
        else if (a == "--require-signature") requireSignature = true;
        else if (a == "--jobs" && i + 1 < args.size()) {
            std::uint64_t n = 0;
            jobs = ParseDecimal(args[++i], 1024, n) ? static_cast<int>(n) : 0;
            if (jobs < 1) {
                std::fputs(VerifyUsage, stderr);
                return ExitUsage;
            }
        } else if (media.empty() && !a.empty() && a[0] != '-') media = a;
        else {
            Say(stderr, "mavo-media: verify: unknown argument " + a);
            std::fputs(VerifyUsage, stderr);
            return ExitUsage;
        }
    }
    if (media.empty()) {
        std::fputs(VerifyUsage, stderr);
        return ExitUsage;
    }
    struct stat st;
    const bool single = ::stat(media.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    if (!single && (::stat(media.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))) Die(media + ": neither a folder nor a file");
    if (!ca.empty()) {
        std::string problem = CaProblem(ca);
        if (!problem.empty()) Die(problem);
    }
    CatchInterrupts();
    if (single) {
        // One program with its media inside: they are read from it as the
        // installer reads them, its own resources are its own.
        const std::string path = Absolute(media);
        std::string why;
        const bool whole = MountMediaOf(path, why);
        if (!MediaMounted())
            Die(media + ": " + (why.empty() ? std::string("a program without media inside; verify the folder it serves") : why));
        const std::string leaf = path.substr(path.rfind('/') + 1);
        char view[] = "/tmp/mavo-media-verify.XXXXXX";
        if (!whole) {
            Line("BAD", leaf, "its media inside do not read (" + why + "): Setup installs nothing");
        } else if (::mkdtemp(view) == nullptr || !ViewOfSingleFile(view)) {
            Line("BAD", leaf, "its media inside cannot be read out for the check");
        } else {
            SetStandInProgram(path, "");
            MediaVerdict payload = CheckMediaPayload(view, jobs);
            for (const CheckLine& l : payload.lines) Line(l.kind.c_str(), l.name, l.text);
            CheckOwnFiles(view);
            // The program as the folder media's Setup.exe, the signature
            // over the whole single file.
            std::string program;
            ReadAll(std::string(view) + "/Setup.exe", program);
            for (const CheckLine& l : CheckSetupProgram(program)) Line(l.kind.c_str(), "Setup.exe", l.text);
            CheckSignature(path, "Setup.exe", MountedMedia().certificateBytes != 0 ? Signed : Unsigned,
                           ca.empty() ? ca : Absolute(ca), requireSignature);
            RemoveTree(view);
            std::fflush(stdout);
            if (Bad == 0) {
                Say(stdout, "mavo-media: " + media + ": all is well (" + std::to_string(payload.packedFiles) + " packed files checked)");
                return ExitDone;
            }
        }
        if (view[std::strlen(view) - 1] != 'X') RemoveTree(view);
        Say(stdout, "mavo-media: " + media + ": " + std::to_string(Bad) + " problem" + (Bad == 1 ? "" : "s") + " found");
        return ExitFailed;
    }

    int packedFiles = 0;
    VerifyChecks(media, "", ca, requireSignature, jobs, packedFiles);
    if (Bad == 0) Say(stdout, "mavo-media: " + media + ": all is well (" + std::to_string(packedFiles) + " packed files checked)");
    else Say(stdout, "mavo-media: " + media + ": " + std::to_string(Bad) + " problem" + (Bad == 1 ? "" : "s") + " found");
    return Bad == 0 ? ExitDone : ExitFailed;
}

}  // namespace mm
