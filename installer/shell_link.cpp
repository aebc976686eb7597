#include "installer/shell_link.h"

#include "formats/le_bytes.h"
#include "platform/files.h"
#include "platform/staged_file.h"
#include "platform/wide_text.h"

#include <vector>

namespace {

// The header's class id, 00021401-0000-0000-C000-000000000046.
const std::uint8_t LinkClassId[16] = {0x01, 0x14, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                      0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};
constexpr std::uint32_t HeaderSize = 0x4C;
constexpr std::uint32_t HasLinkInfo = 0x02, HasName = 0x04, HasRelativePath = 0x08, HasWorkingDir = 0x10,
                        HasIconLocation = 0x40, IsUnicode = 0x80;
constexpr std::uint32_t FileAttributeArchive = 0x20;
constexpr std::uint32_t VolumeIdAndLocalBasePath = 0x01;
constexpr std::uint32_t DriveFixed = 3;
// The LinkInfo header with the offsets of the Unicode paths.
constexpr std::uint32_t LinkInfoHeaderSize = 0x24;
constexpr std::uint32_t VolumeIdSize = 0x11;  // four fields and an empty label

void Put32(std::string& out, std::uint32_t v) { AppendLe32(out, v); }
void Put16(std::string& out, std::uint16_t v) { AppendLe16(out, v); }
void PutWide(std::string& out, const std::u16string& s) {
    for (char16_t c : s) Put16(out, c);
}
// StringData: a count of UTF-16 units, then the units, no NUL.
void PutCounted(std::string& out, const std::u16string& s) {
    Put16(out, static_cast<std::uint16_t>(s.size()));
    PutWide(out, s);
}

bool IsDriveLetter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }

// A full path: "X:\" and a name without control characters, "/" taken as
// "\"; "" when it is not one.
std::u16string FullPath(const std::string& utf8) {
    if (!IsUtf8(utf8)) return u"";
    std::u16string p = Utf8ToUtf16(utf8);
    for (char16_t& c : p)
        if (c == u'/') c = u'\\';
    if (p.size() < 3 || !IsDriveLetter(p[0]) || p[1] != u':' || p[2] != u'\\') return u"";
    if (p.size() > ShellLinkMaxPath) return u"";
    for (char16_t c : p)
        if (c < 0x20 || c == 0x7F) return u"";
    return p;
}

char16_t FoldCase(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c; }

std::vector<std::u16string> Parts(const std::u16string& path) {
    std::vector<std::u16string> parts;
    std::u16string part;
    for (char16_t c : path) {
        if (c == u'\\') {
            if (!part.empty()) parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    if (!part.empty()) parts.push_back(part);
    return parts;
}

bool SamePart(const std::u16string& a, const std::u16string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (FoldCase(a[i]) != FoldCase(b[i])) return false;
    return true;
}

// The target as seen from the link's folder (".\mavo.exe",
// "..\..\mavo\mavo.exe"); "" on another drive.
std::u16string RelativePath(const std::u16string& target, const std::u16string& link) {
    std::vector<std::u16string> to = Parts(target), from = Parts(link);
    from.pop_back();  // the link's own name
    if (!SamePart(to[0], from[0])) return u"";
    std::size_t common = 1;
    while (common < from.size() && common + 1 < to.size() && SamePart(from[common], to[common])) ++common;
    std::u16string rel;
    if (common == from.size()) rel = u".\\";
    for (std::size_t i = common; i < from.size(); ++i) rel += u"..\\";
    for (std::size_t i = common; i < to.size(); ++i) rel += to[i] + (i + 1 < to.size() ? u"\\" : u"");
    return rel;
}

// What the link's ANSI path holds: the target in the code page where the
// caller has it, else every letter beyond ASCII "?", as Windows writes a
// letter its code page lacks; Windows itself takes the Unicode path.
std::string AnsiPath(const std::u16string& p, const std::string& inCodePage) {
    bool usable = !inCodePage.empty() && inCodePage.size() <= ShellLinkMaxPath;
    for (char c : inCodePage)
        if (static_cast<unsigned char>(c) < 0x20) usable = false;
    std::string out;
    if (usable) {
        out = inCodePage;
        for (char& c : out)
            if (c == '/') c = '\\';
        return out;
    }
    for (char16_t c : p) out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}

std::string LinkInfo(const std::u16string& target, const std::string& inCodePage) {
    const std::string ansi = AnsiPath(target, inCodePage);
    const std::uint32_t volumeAt = LinkInfoHeaderSize;
    const std::uint32_t baseAt = volumeAt + VolumeIdSize;
    const std::uint32_t suffixAt = baseAt + static_cast<std::uint32_t>(ansi.size()) + 1;
    // The Unicode strings start on an even offset.
    const std::uint32_t pad = (suffixAt + 1) % 2;
    const std::uint32_t baseUnicodeAt = suffixAt + 1 + pad;
    const std::uint32_t suffixUnicodeAt = baseUnicodeAt + 2 * (static_cast<std::uint32_t>(target.size()) + 1);
    const std::uint32_t size = suffixUnicodeAt + 2;

    std::string out;
    Put32(out, size);
    Put32(out, LinkInfoHeaderSize);
    Put32(out, VolumeIdAndLocalBasePath);
    Put32(out, volumeAt);
    Put32(out, baseAt);
    Put32(out, 0);  // no network path
    Put32(out, suffixAt);
    Put32(out, baseUnicodeAt);
    Put32(out, suffixUnicodeAt);
    // The volume: a fixed disk; no serial number or label, which are the
    // user's machine's and not ours to know.
    Put32(out, VolumeIdSize);
    Put32(out, DriveFixed);
    Put32(out, 0);
    Put32(out, 0x10);
    out += '\0';
    out += ansi;
    out += '\0';
    out += '\0';  // the common path suffix: empty
    if (pad) out += '\0';
    PutWide(out, target);
    Put16(out, 0);
    Put16(out, 0);  // the Unicode suffix: empty
    return out;
}

}  // namespace

std::string ShellLinkBytes(const ShellLinkFields& link, const std::string& linkPath) {
    const std::u16string target = FullPath(link.target), workDir = FullPath(link.workDir);
    const std::u16string icon = link.icon.empty() ? u"" : FullPath(link.icon);
    if (target.empty() || workDir.empty() || (!link.icon.empty() && icon.empty())) return "";
    if (!IsUtf8(link.description) || !IsUtf8(linkPath)) return "";
    // A link named without its drive ("\desktop\MAVO.lnk") has no path
    // relative to it; readers then go by the local path alone.
    const std::u16string self = FullPath(linkPath);
    std::u16string description = Utf8ToUtf16(link.description);
    // A description is a label: a longer one is cut, as the shell's own
    // dialog limits it.
    if (description.size() > ShellLinkMaxPath) description.resize(ShellLinkMaxPath);
    const std::u16string relative = self.empty() ? u"" : RelativePath(target, self);

    std::uint32_t flags = HasLinkInfo | HasWorkingDir | IsUnicode;
    if (!description.empty()) flags |= HasName;
    if (!relative.empty()) flags |= HasRelativePath;
    if (!icon.empty()) flags |= HasIconLocation;

    std::string out;
    Put32(out, HeaderSize);
    out.append(reinterpret_cast<const char*>(LinkClassId), sizeof LinkClassId);
    Put32(out, flags);
    Put32(out, FileAttributeArchive);
    for (int i = 0; i < 6; ++i) Put32(out, 0);  // creation, access and write times: none
    Put32(out, 0);                              // the target's size: not recorded
    Put32(out, 0);                              // the icon's index
    Put32(out, ShellLinkShowNormal);
    Put16(out, 0);  // no hot key
    Put16(out, 0);
    Put32(out, 0);
    Put32(out, 0);

    out += LinkInfo(target, link.targetInCodePage);
    if (!description.empty()) PutCounted(out, description);
    if (!relative.empty()) PutCounted(out, relative);
    PutCounted(out, workDir);
    if (!icon.empty()) PutCounted(out, icon);
    Put32(out, 0);  // the end of the extra data
    return out;
}

bool WriteShellLink(const std::string& linkPath, const ShellLinkFields& link) {
    const std::string bytes = ShellLinkBytes(link, linkPath);
    if (bytes.empty()) return false;
    // The link's own path is UTF-8: its folder may hold any letter.
    const bool wasUtf8 = FileNamesUtf8;
    FileNamesUtf8 = true;
    StagedFile out;
    bool made = BeginStaged(out, linkPath);
    if (made) {
        WriteBlock(out.file, bytes.data(), bytes.size());
        made = CommitStaged(out);
    }
    FileNamesUtf8 = wasUtf8;
    return made;
}
