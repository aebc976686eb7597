#include "installer/install_record.h"

#include "formats/numbers.h"

#include "codec/checksum_list.h"
#include "codec/stored_path.h"
#include "platform/files.h"

#include <cstdio>
#include <map>

const char* const InstallRecordName = "install.rec";
const char* const InstallJournalName = "install.jnl";
const char* const UninstallKeyPrefix = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

namespace {

// Both written and demanded as the first line, so a change here makes existing records unreadable.
const char* const Header = "MAVO install record 1";
// Windows' longest path, in UTF-8 bytes of up to four a character.
constexpr std::size_t MaxRecordedPath = 4 * 260;

std::string Hex8(std::uint32_t v) { return LowerHex(v, 8); }

bool PlainPart(const std::string& part) {
    return part.find('\\') == std::string::npos && StoredNameProblem(part, false).empty();
}

bool SplitParts(const std::string& rest, std::vector<std::string>& parts) {
    parts.clear();
    std::size_t at = 0;
    // The test includes the end itself, so a trailing "\" yields a last, empty part: "a\b\" gives
    // "a", "b" and "".
    while (at <= rest.size()) {
        std::size_t end = rest.find('\\', at);
        if (end == std::string::npos) end = rest.size();
        parts.push_back(rest.substr(at, end - at));
        at = end + 1;
    }
    for (const std::string& p : parts)
        if (!PlainPart(p)) return false;
    return true;
}

bool IsDrive(const std::string& s) {
    // Setting bit 0x20 folds "C" to "c"; no byte other than a letter lands between "a" and "z"
    // this way.
    char c = s.size() >= 2 ? static_cast<char>(s[0] | 0x20) : 0;
    return s.size() >= 2 && c >= 'a' && c <= 'z' && s[1] == ':';
}

bool EndsWithIgnoringCase(const std::string& s, const std::string& end) {
    return s.size() >= end.size() && SameNameIgnoringCase(s.substr(s.size() - end.size()), end);
}

// At most 12 digits, in the one form the writer gives.
bool Decimal(const std::string& s, std::int64_t& v) {
    std::uint64_t value = 0;
    if (!ParseCanonicalDecimal(s, 999999999999, value)) return false;
    v = static_cast<std::int64_t>(value);
    return true;
}

bool HexValue(const std::string& s, std::uint32_t& v) {
    std::uint64_t value = 0;
    if (!ParseLowerHex(s, 8, value)) return false;
    v = static_cast<std::uint32_t>(value);
    return true;
}

// "<crc> <size> <path>".
bool FileLine(const std::string& rest, RecordedFile& f) {
    // Only the first two spaces divide the line, so the path may hold more: "0000001a 26 C:\My
    // Apps\a.txt" gives CRC 0x1a, size 26 and the whole path.
    std::size_t a = rest.find(' ');
    std::size_t b = a == std::string::npos ? a : rest.find(' ', a + 1);
    if (b == std::string::npos) return false;
    return HexValue(rest.substr(0, a), f.crc) && Decimal(rest.substr(a + 1, b - a - 1), f.size) &&
           !(f.path = rest.substr(b + 1)).empty();
}

std::string FileText(const char* kind, const RecordedFile& f) {
    return std::string(kind) + " " + Hex8(f.crc) + " " + std::to_string(f.size) + " " + f.path + "\r\n";
}

// A publisher's name as Windows shows it: UTF-8 without control bytes.
bool GoodText(const std::string& text) {
    if (text.empty() || text.size() > 255) return false;
    for (char c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
    return true;
}

std::string Folded(const std::string& s) {
    std::string out = s;
    for (char& c : out) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    return out;
}

// Control bytes would break the line format, and a slash would turn the name into several folders
// or keys.
bool GoodProduct(const std::string& name) {
    if (name.empty() || name.size() > 200) return false;
    for (char c : name)
        if (static_cast<unsigned char>(c) < 0x20 || c == '\\' || c == '/') return false;
    return true;
}

}  // namespace

bool IsPlainName(const std::string& name) { return PlainPart(name); }

bool IsPlainFullPath(const std::string& path) {
    if (!IsDrive(path) || path.size() > MaxRecordedPath) return false;
    // A bare drive such as "C:" counts as a full path; beyond this line path[2] exists.
    if (path.size() == 2) return true;
    std::vector<std::string> parts;
    return path[2] == '\\' && SplitParts(path.substr(3), parts);
}

bool IsBelowFolder(const std::string& path, const std::string& folder) {
    // The path must be longer than the folder by the "\" and at least one more byte, which also
    // keeps the index below in range.
    if (!IsPlainFullPath(path) || !IsPlainFullPath(folder) || path.size() <= folder.size() + 1) return false;
    // Without the separator test "C:\App2\x" would count as below "C:\App".
    return path[folder.size()] == '\\' && SameNameIgnoringCase(path.substr(0, folder.size()), folder);
}

std::string JournalLine(const RecordedFile& f) {
    std::string rest = FileText("file", f);
    rest.resize(rest.size() - 2);
    return "j " + Hex8(Crc32Update(0, rest.data(), rest.size())) + " " + rest + "\r\n";
}

int FoldJournal(const std::string& text, InstallRecord& record) {
    std::map<std::string, std::size_t> at;
    for (std::size_t i = 0; i < record.files.size(); ++i) at[Folded(record.files[i].path)] = i;
    int taken = 0;
    for (std::size_t pos = 0; pos < text.size();) {
        std::size_t eol = text.find("\r\n", pos);
        if (eol == std::string::npos) break;  // cut short by the end of a run
        std::string line = text.substr(pos, eol - pos);
        pos = eol + 2;
        if (line.size() < 12 || line.compare(0, 2, "j ") != 0 || line[10] != ' ') break;
        std::uint32_t crc = 0;
        const std::string rest = line.substr(11);
        if (!HexValue(line.substr(2, 8), crc) || crc != Crc32Update(0, rest.data(), rest.size())) break;
        RecordedFile f;
        if (rest.compare(0, 5, "file ") != 0 || !FileLine(rest.substr(5), f)) break;
        bool below = false;
        for (const std::string& folder : record.folders) below = below || IsBelowFolder(f.path, folder);
        if (!below) break;
        auto it = at.find(Folded(f.path));
        if (it != at.end()) {
            record.files[it->second] = f;
        } else {
            at[Folded(f.path)] = record.files.size();
            record.files.push_back(f);
        }
        ++taken;
    }
    return taken;
}

void NoteRecordedFile(std::vector<RecordedFile>& list, const RecordedFile& file) {
    for (RecordedFile& f : list) {
        // A file placed again replaces its entry, so each name keeps one line with the latest size
        // and CRC.
        if (SameNameIgnoringCase(f.path, file.path)) {
            f = file;
            return;
        }
    }
    list.push_back(file);
}

std::string FormatInstallRecord(const InstallRecord& r) {
    std::string body = "product " + r.product + "\r\n";
    if (!r.publisher.empty()) body += "publisher " + r.publisher + "\r\n";
    body += std::string("names ") + (r.utf8Names ? "utf-8" : "bytes") + "\r\n";
    if (!r.version.empty()) body += "version " + r.version + "\r\n";
    for (const std::string& f : r.folders) body += "folder " + f + "\r\n";
    for (const std::string& f : r.made) body += "made " + f + "\r\n";
    for (const RecordedFile& f : r.files) body += FileText("file", f);
    for (const RecordedFile& f : r.links) body += FileText("link", f);
    for (const RecordedFile& f : r.own) body += FileText("own", f);
    if (!r.entry.empty()) body += "entry " + r.entry + "\r\n";
    std::size_t lines = 2 + !r.publisher.empty() + !r.version.empty() + r.folders.size() + r.made.size() + r.files.size() + r.links.size() +
                        r.own.size() + !r.entry.empty();
    std::string text = std::string(Header) + "\r\n" + body;
    return text + "end " + std::to_string(lines) + " " + Hex8(Crc32Update(0, text.data(), text.size())) + "\r\n";
}

bool ParseInstallRecord(const std::string& text, const std::string& product, InstallRecord& record,
                        std::string& why) {
    record = InstallRecord();
    std::string header = std::string(Header) + "\r\n";
    if (text.compare(0, header.size(), header) != 0) {
        why = "not an install record";
        return false;
    }
    std::size_t endAt = text.rfind("end ");
    if (endAt == std::string::npos || (endAt > 0 && text[endAt - 1] != '\n') || text.size() < 2 ||
        text.compare(text.size() - 2, 2, "\r\n") != 0) {
        why = "damaged: no end line";
        return false;
    }
    InstallRecord r;
    std::size_t at = header.size();
    int order = 0;  // product, publisher, names, version, folders, made, files, links, own, entry
    bool names = false;
    while (at < endAt) {
        std::size_t eol = text.find("\r\n", at);
        if (eol == std::string::npos || eol >= endAt) {
            why = "damaged: a line without CR LF";
            return false;
        }
        std::string line = text.substr(at, eol - at);
        at = eol + 2;
        std::size_t sp = line.find(' ');
        std::string kind = line.substr(0, sp), rest = sp == std::string::npos ? "" : line.substr(sp + 1);
        RecordedFile f;
        bool ok = false;
        int step = -1;
        if (kind == "product") {
            step = 0;
            ok = GoodProduct(rest);
            r.product = rest;
        } else if (kind == "publisher") {
            step = 1;
            ok = GoodText(rest);
            r.publisher = rest;
        } else if (kind == "names") {
            step = 2;
            ok = rest == "utf-8" || rest == "bytes";
            r.utf8Names = rest == "utf-8";
        } else if (kind == "version") {
            step = 3;
            ok = !rest.empty() && rest.size() <= 64 && rest.find_first_not_of("0123456789.") == std::string::npos;
            r.version = rest;
        } else if (kind == "folder") {
            step = 4;
            ok = IsPlainFullPath(rest);
            r.folders.push_back(rest);
        } else if (kind == "made") {
            step = 5;
            ok = IsPlainFullPath(rest) && rest.size() > 2;
            r.made.push_back(rest);
        } else if (kind == "file") {
            step = 6;
            ok = FileLine(rest, f);
            bool below = false;
            for (const std::string& folder : r.folders) below = below || IsBelowFolder(f.path, folder);
            ok = ok && below;
            r.files.push_back(f);
        } else if (kind == "link") {
            step = 7;
            ok = FileLine(rest, f) && IsPlainFullPath(f.path) && f.path.size() > 2 && EndsWithIgnoringCase(f.path, ".lnk");
            r.links.push_back(f);
        } else if (kind == "own") {
            step = 8;
            ok = FileLine(rest, f) && IsPlainName(f.path) && !SameNameIgnoringCase(f.path, InstallRecordName);
            r.own.push_back(f);
        } else if (kind == "entry") {
            step = 9;
            ok = !r.product.empty() && rest == UninstallKeyPrefix + r.product;
            r.entry = rest;
        }
        // Lines come in the writer's order; product and names once,
        // publisher, version and entry at most once.
        bool once = step == 0 || step == 1 || step == 2 || step == 3 || step == 9;
        names = names || step == 2;
        if (!ok || step < order) {
            why = "damaged: a line the writer does not write: " + line.substr(0, 60);
            return false;
        }
        order = once ? step + 1 : step;
    }
    if (r.product.empty() || !names) {
        why = "damaged: no product or names line";
        return false;
    }
    if (text != FormatInstallRecord(r)) {
        why = "damaged: its own checksum does not match";
        return false;
    }
    if (r.product != product) {
        why = "the record of another product (" + r.product.substr(0, 60) + ")";
        return false;
    }
    record = r;
    return true;
}
