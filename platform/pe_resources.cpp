#include "platform/pe_resources.h"

#include "platform/wide_text.h"

#include <cstring>

namespace {

// The most of everything a program of ours could hold, so that a damaged
// or hostile file costs bounded work.
constexpr std::uint32_t MaxSections = 96;
// Entries of the resource tree at all its levels: a Setup.exe has a few
// dozen.
constexpr std::uint32_t MaxTreeEntries = 4096;

// Little-endian: the bytes 4c 01 give 0x14c. The unsigned casts keep a byte of 0x80 or more from
// being sign-extended into the high half.
std::uint16_t U16(const std::string& b, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) |
                                      static_cast<unsigned char>(b[at + 1]) << 8);
}
std::uint32_t U32(const std::string& b, std::size_t at) {
    return static_cast<std::uint32_t>(U16(b, at)) | static_cast<std::uint32_t>(U16(b, at + 2)) << 16;
}
// Subtracts instead of adding, so a huge length cannot wrap around: with size 100, at 96 and
// length 8, 8 exceeds the 4 bytes left and it fails. A zero length exactly at the end fits.
bool Fits(std::size_t size, std::uint64_t at, std::uint64_t length) { return at <= size && length <= size - at; }

// The resource tree, read within the bytes of its section from the tree's
// start; offsets in the tree count from there.
struct TreeReader {
    const std::string& file;
    const PeImage& image;
    std::size_t base;   // file offset of the tree
    std::size_t limit;  // bytes of the section from there
    std::string why;
    std::vector<PeResource>& out;
    std::uint64_t total = 0;       // bytes of data read so far
    std::uint64_t nameBytes = 0;   // bytes of names read so far
    std::uint32_t entries = 0;     // directory entries met so far
    std::vector<std::uint32_t> directories;  // offsets of the directories met

    bool Key(std::uint32_t field, PeKey& key) {
        key = {};
        if (!(field & 0x80000000u)) {
            key.id = field;
            return true;
        }
        std::uint32_t at = field & 0x7fffffffu;
        if (!Fits(limit, at, 2)) return Fail("a resource name lies outside its section");
        std::uint16_t units = U16(file, base + at);
        if (!Fits(limit, at + 2u, 2u * units)) return Fail("a resource name runs past its section");
        // As with the data: names that share their bytes could make a
        // small file cost any memory; ours never do.
        nameBytes += 2u + 2u * units;
        if (nameBytes > limit) return Fail("the resources' names overlap");
        std::u16string text;
        for (std::uint16_t i = 0; i < units; ++i) text.push_back(static_cast<char16_t>(U16(file, base + at + 2 + 2u * i)));
        key.text = Utf16ToUtf8(text);
        if (key.text.empty()) return Fail("a resource name is empty");
        return true;
    }

    // Returns false so that a caller can set the reason and give up in one statement.
    bool Fail(const char* text) {
        why = text;
        return false;
    }

    // level 0: types, 1: names, 2: languages.
    bool Directory(std::uint32_t at, int level, PeResource& path) {
        if (!Fits(limit, at, 16)) return Fail("a resource directory lies outside its section");
        // Each directory once: one reached again (a tree that points into
        // itself, or shares a directory) would cost work without end.
        for (std::uint32_t seen : directories)
            if (seen == at) return Fail("a resource directory is reached twice (the tree points into itself)");
        directories.push_back(at);
        std::uint32_t count = static_cast<std::uint32_t>(U16(file, base + at + 12)) + U16(file, base + at + 14);
        entries += count;
        if (entries > MaxTreeEntries) return Fail("more than 4096 entries in the resource tree");
        if (!Fits(limit, at + 16u, 8u * count)) return Fail("a resource directory runs past its section");
        for (std::uint32_t i = 0; i < count; ++i) {
            std::size_t entry = base + at + 16 + 8 * i;
            std::uint32_t nameField = U32(file, entry), target = U32(file, entry + 4);
            bool isDirectory = (target & 0x80000000u) != 0;
            if (level < 2) {
                if (!isDirectory) return Fail("the resource tree is not types, names and languages");
                if (!Key(nameField, level == 0 ? path.type : path.name)) return false;
                if (!Directory(target & 0x7fffffffu, level + 1, path)) return false;
                continue;
            }
            if (isDirectory) return Fail("the resource tree is deeper than types, names and languages");
            if ((nameField & 0x80000000u) || nameField > 0xffff)
                return Fail("the resource tree is not types, names and languages");
            if (!Fits(limit, target, 16)) return Fail("a resource entry lies outside its section");
            std::uint32_t rva = U32(file, base + target), size = U32(file, base + target + 4);
            std::size_t offset = 0;
            if (!MapRva(rva, size, offset)) return Fail("a resource's data lies outside the file's sections");
            // Resources that share their bytes could make a small file
            // cost any memory; ours never do, so together they fit the file.
            total += size;
            if (total > file.size()) return Fail("the resources' data overlap");
            PeResource r = path;
            r.language = static_cast<std::uint16_t>(nameField);
            r.codePage = U32(file, base + target + 8);
            r.data = file.substr(offset, size);
            out.push_back(std::move(r));
        }
        return true;
    }

    // Turns an address in the loaded image into a file offset: with a section at address 0x2000
    // and raw offset 0x400, 0x2010 becomes 0x410. Only rawSize counts, because memory past it has
    // no bytes in the file. The first section that holds the start decides; data running past its
    // end fails, and offset is then left unset.
    bool MapRva(std::uint32_t rva, std::uint32_t size, std::size_t& offset) const {
        for (const PeSection& s : image.sections) {
            if (rva < s.virtualAddress || rva - s.virtualAddress >= s.rawSize) continue;
            std::uint32_t into = rva - s.virtualAddress;
            if (size > s.rawSize - into) return false;
            offset = s.rawOffset + into;
            return true;
        }
        return false;
    }
};

}  // namespace

// Each check makes the reads after it valid, so their order matters. image is reset first but
// keeps what was read before a failure; its contents count only when the result is true.
bool ReadPeImage(const std::string& bytes, PeImage& image, std::string& why) {
    image = PeImage{};
    const std::size_t n = bytes.size();
    // 64 bytes reach just past the 32-bit offset of the PE header at 0x3c, which is read next.
    if (n < 64 || bytes[0] != 'M' || bytes[1] != 'Z') return why = "not a Windows program (no MZ header)", false;
    image.peOffset = U32(bytes, 0x3c);
    // 24 bytes are the 4-byte signature and the 20-byte COFF header, so the reads from coff below
    // need no check of their own.
    if (!Fits(n, image.peOffset, 24) || std::memcmp(bytes.data() + image.peOffset, "PE\0\0", 4) != 0)
        return why = "not a Windows program (no PE header)", false;
    const std::size_t coff = image.peOffset + 4;
    if (U16(bytes, coff) != 0x14c) return why = "not a 32-bit x86 program", false;
    std::uint32_t sectionCount = U16(bytes, coff + 2);
    std::uint32_t optionalSize = U16(bytes, coff + 16);
    image.optionalOffset = static_cast<std::uint32_t>(coff + 20);
    // 96 bytes are the fixed part of a PE32 optional header, up to the data directories; the last
    // fixed field, at 92, ends there.
    if (optionalSize < 96 || !Fits(n, image.optionalOffset, optionalSize) || U16(bytes, image.optionalOffset) != 0x10b)
        return why = "no 32-bit optional header", false;
    const std::size_t opt = image.optionalOffset;
    image.sectionAlignment = U32(bytes, opt + 32);
    image.fileAlignment = U32(bytes, opt + 36);
    image.sizeOfImage = U32(bytes, opt + 56);
    image.sizeOfHeaders = U32(bytes, opt + 60);
    image.checksum = U32(bytes, opt + 64);
    image.directoryCount = U32(bytes, opt + 92);
    // The limit of 16 is tested first: it keeps the product from wrapping and the index within
    // directories. All 16 need 96 + 128 = 224 bytes.
    if (image.directoryCount > 16 || 96 + 8 * image.directoryCount > optionalSize)
        return why = "a damaged data directory", false;
    for (std::uint32_t d = 0; d < image.directoryCount; ++d) {
        image.directories[d][0] = U32(bytes, opt + 96 + 8 * d);
        image.directories[d][1] = U32(bytes, opt + 100 + 8 * d);
    }
    if (image.fileAlignment == 0 || image.sectionAlignment == 0) return why = "no alignment in the header", false;
    if (sectionCount == 0 || sectionCount > MaxSections) return why = "a damaged section count", false;
    image.sectionTable = image.optionalOffset + optionalSize;
    // The table, 40 bytes a section, must end within the headers, and the headers within the file.
    if (!Fits(n, image.sectionTable, 40u * sectionCount) || image.sectionTable + 40u * sectionCount > image.sizeOfHeaders ||
        image.sizeOfHeaders > n)
        return why = "the section table runs past the headers", false;
    for (std::uint32_t i = 0; i < sectionCount; ++i) {
        std::size_t at = image.sectionTable + 40 * i;
        PeSection s;
        // A name that fills all 8 bytes has no NUL after it, so the length is capped.
        s.name.assign(bytes.data() + at, strnlen(bytes.data() + at, 8));
        s.virtualSize = U32(bytes, at + 8);
        s.virtualAddress = U32(bytes, at + 12);
        s.rawSize = U32(bytes, at + 16);
        s.rawOffset = U32(bytes, at + 20);
        s.characteristics = U32(bytes, at + 36);
        // A section without raw bytes, such as one for zeroed data, may carry an offset that means
        // nothing, so it is not checked.
        if (s.rawSize != 0 && !Fits(n, s.rawOffset, s.rawSize)) return why = "section " + s.name + " runs past the end of the file", false;
        // Added in 64 bits: in 32, 0xfffff000 + 0x2000 would wrap to 0x1000 and pass.
        if (static_cast<std::uint64_t>(s.virtualAddress) + s.virtualSize > image.sizeOfImage)
            return why = "section " + s.name + " lies beyond the image", false;
        image.sections.push_back(s);
    }
    const std::uint32_t rsrcRva = image.directoryCount > PeDirResource ? image.directories[PeDirResource][0] : 0;
    // A program without resources is valid; its list just stays empty.
    if (rsrcRva == 0) return true;
    for (std::size_t i = 0; i < image.sections.size(); ++i) {
        const PeSection& s = image.sections[i];
        if (rsrcRva >= s.virtualAddress && rsrcRva - s.virtualAddress < s.rawSize) image.resourceSection = static_cast<int>(i);
    }
    if (image.resourceSection < 0) return why = "the resource directory lies in no section", false;
    const PeSection& rs = image.sections[image.resourceSection];
    // The tree need not start its section: 0x100 bytes into one of 0x600 raw bytes, base moves on
    // by 0x100 and limit is 0x500.
    TreeReader tree{bytes, image, rs.rawOffset + (rsrcRva - rs.virtualAddress), rs.rawSize - (rsrcRva - rs.virtualAddress), {},
                    image.resources};
    PeResource path;
    if (!tree.Directory(0, 0, path)) {
        // Leaves already appended are dropped, so that a caller never sees part of a tree.
        image.resources.clear();
        return why = "resources: " + tree.why, false;
    }
    return true;
}

// A number never equals a name. Only the letters a to z are folded; other UTF-8 bytes must match
// exactly.
bool SamePeKey(const PeKey& a, const PeKey& b) {
    if (a.text.empty() != b.text.empty()) return false;
    if (a.text.empty()) return a.id == b.id;
    if (a.text.size() != b.text.size()) return false;
    for (std::size_t i = 0; i < a.text.size(); ++i) {
        auto up = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
        if (up(a.text[i]) != up(b.text[i])) return false;
    }
    return true;
}

// The pointer leads into image.resources and holds only as long as that list is neither changed
// nor destroyed.
const PeResource* FindPeResource(const PeImage& image, const PeKey& type, const PeKey& name) {
    for (const PeResource& r : image.resources)
        if (SamePeKey(r.type, type) && SamePeKey(r.name, name)) return &r;
    return nullptr;
}

// name is taken as text, so "1" does not find the resource numbered 1; that takes the overload
// with keys.
const PeResource* FindPeResource(const PeImage& image, std::uint32_t type, const std::string& name) {
    PeKey t, k;
    t.id = type;
    k.text = name;
    return FindPeResource(image, t, k);
}

// Sums the file as little-endian 16-bit words and adds its length. The two words of the checksum
// field are skipped by comparing offsets, and i is always even, so checksumOffset must be even
// too.
std::uint32_t PeChecksum(const std::string& bytes, std::uint32_t checksumOffset) {
    std::uint64_t sum = 0;
    for (std::size_t i = 0; i < bytes.size(); i += 2) {
        if (i == checksumOffset || i == checksumOffset + 2) continue;
        std::uint32_t word = static_cast<unsigned char>(bytes[i]);
        // An odd last byte counts as a word whose high byte is zero.
        if (i + 1 < bytes.size()) word |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8;
        sum += word;
        // Folds the carry back in: 0xffff + 2 = 0x10001 becomes 2.
        sum = (sum & 0xffff) + (sum >> 16);
    }
    sum = (sum & 0xffff) + (sum >> 16);
    return static_cast<std::uint32_t>(sum + bytes.size());
}

namespace {

// One block of the version resource: a length, a value length, a type, a
// NUL-ended UTF-16 key, the value and the children, each 32-bit aligned.
struct VersionBlock {
    std::u16string key;
    // Offsets here count from the start of the whole resource, not of the block.
    std::size_t value = 0, valueBytes = 0;  // where the value lies
    std::size_t children = 0, end = 0;      // where the children lie
    bool text = false;
};

// Reads one block at at. On success value, value + valueBytes and children all lie at or before
// end, and end at or before limit, so callers can read these ranges unchecked. end is at least 6
// past at, which keeps the callers' loops moving.
bool ReadVersionBlock(const std::string& d, std::size_t at, std::size_t limit, VersionBlock& b) {
    if (at + 6 > limit) return false;
    std::size_t length = U16(d, at), valueLength = U16(d, at + 2);
    b.text = U16(d, at + 4) == 1;
    if (length < 6 || length > limit - at) return false;
    b.end = at + length;
    b.key.clear();
    std::size_t p = at + 6;
    for (;; p += 2) {
        if (p + 2 > b.end) return false;
        char16_t c = static_cast<char16_t>(U16(d, p));
        if (c == 0) break;
        b.key.push_back(c);
    }
    // Steps over the NUL and rounds up to 4. For the root, a key of 15 characters ends at 36, its
    // NUL at 38, and the value starts at 40.
    p = (p + 2 + 3) & ~static_cast<std::size_t>(3);
    b.value = p > b.end ? b.end : p;
    // A text value gives its length in UTF-16 units, a binary one in bytes. A length that is too
    // large is cut to the block instead of failing it.
    b.valueBytes = b.text ? valueLength * 2 : valueLength;
    if (b.valueBytes > b.end - b.value) b.valueBytes = b.end - b.value;
    b.children = (b.value + b.valueBytes + 3) & ~static_cast<std::size_t>(3);
    if (b.children > b.end) b.children = b.end;
    return true;
}

// The padding between siblings is not part of a block's length: one ending at 41 is followed by
// one at 44.
std::size_t NextBlock(std::size_t end) { return (end + 3) & ~static_cast<std::size_t>(3); }

}  // namespace

std::string PeVersionInfo::Value(const std::string& key) const {
    for (const auto& [k, v] : strings)
        if (k == key) return v;
    return "";
}

bool ReadPeVersion(const std::string& d, PeVersionInfo& info, std::string& why) {
    info = PeVersionInfo{};
    VersionBlock root;
    if (!ReadVersionBlock(d, 0, d.size(), root) || root.key != u"VS_VERSION_INFO")
        return why = "the version resource does not read", false;
    // The fixed part takes 52 bytes and opens with this signature, so the version numbers read
    // below lie inside it.
    if (root.valueBytes < 52 || U32(d, root.value) != 0xfeef04bd) return why = "the version resource has no fixed numbers", false;
    for (int i = 0; i < 2; ++i) {
        info.fileVersion[2 * i] = U16(d, root.value + 8 + 4 * i + 2);
        info.fileVersion[2 * i + 1] = U16(d, root.value + 8 + 4 * i);
        info.productVersion[2 * i] = U16(d, root.value + 16 + 4 * i + 2);
        info.productVersion[2 * i + 1] = U16(d, root.value + 16 + 4 * i);
    }
    for (std::size_t at = root.children; at < root.end; ) {
        VersionBlock child;
        if (!ReadVersionBlock(d, at, root.end, child)) return why = "the version resource does not read", false;
        // Other children are stepped over, and so is a further StringFileInfo once one has given
        // strings.
        if (child.key == u"StringFileInfo" && info.strings.empty()) {
            VersionBlock table;
            if (child.children < child.end && !ReadVersionBlock(d, child.children, child.end, table))
                return why = "the version resource's string table does not read", false;
            // Without children no table was read, so the test is repeated here and the loop does
            // not run.
            for (std::size_t s = table.children; child.children < child.end && s < table.end; ) {
                VersionBlock str;
                if (!ReadVersionBlock(d, s, table.end, str)) return why = "a version string does not read", false;
                std::u16string value;
                // The text ends at its first NUL or at the end of the value, whichever comes
                // first.
                for (std::size_t p = str.value; p + 2 <= str.value + str.valueBytes; p += 2) {
                    char16_t c = static_cast<char16_t>(U16(d, p));
                    if (c == 0) break;
                    value.push_back(c);
                }
                info.strings.emplace_back(Utf16ToUtf8(str.key), Utf16ToUtf8(value));
                s = NextBlock(str.end);
            }
        }
        at = NextBlock(child.end);
    }
    return true;
}

bool IsOurVersionResource(const std::string& data, PeVersionInfo& info, std::string& why) {
    if (!ReadPeVersion(data, info, why)) return why += ": not a Setup.exe of ours", false;
    // Value gives "" for an absent string as for an empty one, so either fails here.
    for (const char* key : {"ProductName", "FileDescription", "CompanyName", "FileVersion", "ProductVersion", "LegalCopyright"})
        if (info.Value(key).empty()) return why = std::string("its version resource has no ") + key + ": not a Setup.exe of ours", false;
    return true;
}
