#include "codec/checksum_list.h"

#include "formats/numbers.h"
#include "platform/files.h"

#include <zlib.h>

#include <cstdio>
#include <set>

const char* const ChecksumListName = "setup.crc";
UnpackCheck NextUnpackCheck;

namespace {

const char* const FirstLine = "MAVO checksums ";

bool IsSha256Hex(const std::string& s) {
    if (s.size() != 64) return false;
    for (char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

std::string Hex8(std::uint32_t v) { return LowerHex(v, 8); }

bool ParseHex8(const std::string& s, std::uint32_t& v) {
    std::uint64_t value = 0;
    if (!ParseLowerHex(s, 8, value)) return false;
    v = static_cast<std::uint32_t>(value);
    return true;
}

// A canonical decimal: no sign, no leading zero, at most max.
bool ParseDecimal(const std::string& s, std::int64_t max, std::int64_t& v) {
    std::uint64_t value = 0;
    if (!ParseCanonicalDecimal(s, static_cast<std::uint64_t>(max), value)) return false;
    v = static_cast<std::int64_t>(value);
    return true;
}

// The form of a name under which Windows finds it: ASCII letters in lower case.
std::string NameKey(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

}  // namespace

std::uint32_t Crc32Update(std::uint32_t crc, const void* data, std::size_t size) {
    const Bytef* p = static_cast<const Bytef*>(data);
    uLong c = crc;
    // zlib takes a length of unsigned int.
    while (size > 0) {
        // Each round continues from the previous CRC, so the split does not show in the result: 3
        // GiB goes through as three pieces of 1 GiB. With size 0 the crc comes back unchanged.
        uInt n = size > (1u << 30) ? (1u << 30) : static_cast<uInt>(size);
        c = crc32(c, p, n);
        p += n;
        size -= n;
    }
    return static_cast<std::uint32_t>(c);
}

// Names go in as given, so the caller must supply ones that ParseChecksumList accepts.
std::string FormatChecksumList(const ChecksumList& list) {
    std::string text = std::string(FirstLine) + std::to_string(list.version) + "\r\n";
    for (const ChecksumEntry& e : list.entries)
        text += (list.version == 1 ? Hex8(e.crc) : e.sha256) + " " + std::to_string(e.size) + " " + e.name + " > " +
                e.stored + "\r\n";
    // Taken before the end line is added, CR LF of the last file line included; the parser
    // recomputes it over the same range.
    std::uint32_t own = Crc32Update(0, text.data(), text.size());
    text += "end " + std::to_string(list.entries.size()) + " " + Hex8(own) + "\r\n";
    return text;
}

bool ParseChecksumList(const std::string& text, ChecksumList& list, std::string& why) {
    list.entries.clear();
    list.version = ChecksumListVersion;
    std::size_t pos = 0;
    int lineNo = 0;
    std::set<std::string> seen;
    // Every refusal goes through here, so a caller never gets a partly filled list with a false
    // result.
    auto bad = [&](const std::string& what) {
        why = "line " + std::to_string(lineNo) + ": " + what;
        list.entries.clear();
        return false;
    };
    while (true) {
        std::size_t start = pos;
        std::size_t crlf = text.find("\r\n", pos);
        ++lineNo;
        if (crlf == std::string::npos) return bad(pos == text.size() ? "the list ends before its end line" : "a line without CR LF");
        std::string line = text.substr(pos, crlf - pos);
        pos = crlf + 2;
        // Unsigned, so that bytes from 128 up in names pass; as negative chars they would count as
        // below 32. A lone CR or LF is caught here too.
        for (unsigned char c : line)
            if (c < 32 || c == 127) return bad("a control byte");
        if (lineNo == 1) {
            if (line == std::string(FirstLine) + "1") list.version = 1;
            else if (line == std::string(FirstLine) + "2") list.version = 2;
            else return bad("not a checksum list of MAVO media");
            continue;
        }
        // No file line can be taken for this one, since "n" is not a hex digit.
        if (line.rfind("end ", 0) == 0) {
            std::size_t space = line.find(' ', 4);
            std::int64_t count = 0;
            std::uint32_t own = 0;
            if (space == std::string::npos || !ParseDecimal(line.substr(4, space - 4), 100000000, count) ||
                !ParseHex8(line.substr(space + 1), own))
                return bad("a damaged end line");
            if (static_cast<std::size_t>(count) != list.entries.size()) return bad("the number of files is wrong");
            // start is the offset of the end line itself, so the sum covers all lines before it.
            if (Crc32Update(0, text.data(), start) != own) return bad("the list's own checksum is wrong");
            if (pos != text.size()) return bad("bytes after the end line");
            return true;
        }
        std::size_t s1 = line.find(' ');
        // A missing first space carries over into s2, so testing s2 alone covers both.
        std::size_t s2 = s1 == std::string::npos ? s1 : line.find(' ', s1 + 1);
        ChecksumEntry e;
        std::int64_t size = 0;
        bool digest = s2 != std::string::npos &&
                      (list.version == 1 ? ParseHex8(line.substr(0, s1), e.crc) : IsSha256Hex(line.substr(0, s1)));
        if (digest && list.version == 2) e.sha256 = line.substr(0, s1);
        // digest is tested first because the offsets mean something only when both spaces exist.
        // In "0000001f 12 A > B" they are 8 and 11, which cuts out "12".
        if (!digest ||
            !ParseDecimal(line.substr(s1 + 1, s2 - s1 - 1), INT32_MAX, size))
            return bad("a damaged file line");
        e.size = static_cast<std::int32_t>(size);
        std::string names = line.substr(s2 + 1);
        // Splits at the first separator; any further ">" ends up in one of the names and is
        // refused below.
        std::size_t arrow = names.find(" > ");
        if (arrow == std::string::npos) return bad("a file line without its installed name");
        e.name = names.substr(0, arrow);
        e.stored = names.substr(arrow + 3);
        for (const std::string* n : {&e.name, &e.stored})
            if (n->empty() || n->size() > 255 || n->find('>') != std::string::npos)
                return bad("a file name that is empty, longer than 255 bytes or holds a \">\"");
        // Only the packed name is keyed, in lower case, so "A.DAT" and "a.dat" collide.
        if (!seen.insert(NameKey(e.name)).second) return bad("a file listed twice");
        list.entries.push_back(e);
    }
}

ChecksumListState ReadChecksumList(const std::string& fileName, ChecksumList& list, std::string& why) {
    // Cleared before the open, so an absent file also leaves no old entries; why is not set in
    // that case.
    list.entries.clear();
    FileHandle f;
    if (!TryOpenForRead(f, fileName)) return ChecksumListAbsent;
    // A list of the most files a media can sensibly hold stays far below this.
    constexpr std::size_t Most = 16 << 20;
    std::string text;
    char buf[4096];
    std::size_t n;
    while ((n = ReadUpTo(f, buf, sizeof buf)) > 0 && text.size() <= Most) text.append(buf, n);
    DiscardFile(f);
    // The loop stops once text has passed the limit, by less than one buffer, so an oversized file
    // is never read whole.
    if (text.size() > Most) {
        why = "larger than any list of ours";
        return ChecksumListDamaged;
    }
    return ParseChecksumList(text, list, why) ? ChecksumListRead : ChecksumListDamaged;
}

// The pointer leads into list.entries and holds only until that vector changes or is parsed into
// again.
const ChecksumEntry* FindChecksum(const ChecksumList& list, const std::string& name) {
    for (const ChecksumEntry& e : list.entries)
        if (SameNameIgnoringCase(e.name, name)) return &e;
    return nullptr;
}

// Copies every field, so the check outlives the list it came from.
UnpackCheck CheckOf(const ChecksumList& list, const ChecksumEntry& e) {
    UnpackCheck c;
    c.active = true;
    c.stored = e.stored;
    c.size = e.size;
    c.version = list.version;
    c.crc = e.crc;
    c.sha256 = e.sha256;
    return c;
}

void ResetChecksumList() { NextUnpackCheck = UnpackCheck(); }
