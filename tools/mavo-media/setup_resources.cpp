#include "tools/mavo-media/setup_resources.h"

#include "codec/media_seal.h"
#include "platform/media_archive.h"
#include "platform/pe_resources.h"
#include "platform/wide_text.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Writes little-endian, as the PE format stores numbers, and drops anything above 16 bits: 0x0409
// becomes the bytes 09 04.
void Put16(std::string& b, std::uint32_t v) {
    b.push_back(static_cast<char>(v & 0xff));
    b.push_back(static_cast<char>(v >> 8 & 0xff));
}
void Put32(std::string& b, std::uint32_t v) {
    Put16(b, v & 0xffff);
    Put16(b, v >> 16);
}
// Overwrites bytes already there and does not grow the string, so at + 1 must lie inside b.
void Set16(std::string& b, std::size_t at, std::uint32_t v) {
    b[at] = static_cast<char>(v & 0xff);
    b[at + 1] = static_cast<char>(v >> 8 & 0xff);
}
void Set32(std::string& b, std::size_t at, std::uint32_t v) {
    Set16(b, at, v & 0xffff);
    Set16(b, at + 2, v >> 16);
}
// The bytes go through unsigned char because plain char may be signed: 0xff would otherwise widen
// to -1 and flood the upper bits.
std::uint32_t Get16(const std::string& b, std::size_t at) {
    return static_cast<unsigned char>(b[at]) | static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8;
}
std::uint32_t Get32(const std::string& b, std::size_t at) { return Get16(b, at) | Get16(b, at + 2) << 16; }
// Counts from the start of b, not from where b will end up, so the result is aligned only if b
// itself is later placed at an aligned offset.
void Pad(std::string& b, std::size_t to) {
    while (b.size() % to != 0) b.push_back('\0');
}
// Rounds up and leaves exact multiples alone: with 0x1000, 0x1001 gives 0x2000 and 0x1000 stays.
std::uint32_t Align(std::uint32_t v, std::uint32_t to) { return (v + to - 1) / to * to; }

// --- The version resource

void PutText16(std::string& b, const std::u16string& s) {
    for (char16_t c : s) Put16(b, c);
    Put16(b, 0);
}

// One block: length, value length, type, key, value, children, each
// 32-bit aligned; the length leaves out the padding after the last child.
std::string VersionBlock(const std::u16string& key, const std::string& value, std::uint32_t valueLength, bool text,
                         const std::vector<std::string>& children) {
    std::string b;
    // A placeholder for the length, which is known only once the children are in.
    Put16(b, 0);
    // The caller gives this because its unit varies: characters with the final zero for text,
    // bytes for binary values.
    Put16(b, valueLength);
    Put16(b, text ? 1 : 0);
    PutText16(b, key);
    Pad(b, 4);
    b += value;
    // Padding goes before each child, so none follows the last. "Translation" with its 4-byte
    // value shows the sums: 6 bytes of numbers and 24 of key make 30, padded to 32, and the value
    // ends the block at 36.
    for (const std::string& c : children) {
        Pad(b, 4);
        b += c;
    }
    Set16(b, 0, static_cast<std::uint32_t>(b.size()));
    return b;
}

bool VersionNumbers(const std::string& text, std::uint16_t numbers[4]) {
    // Parts left out count as zero, so "1.2" gives 1, 2, 0, 0.
    std::fill(numbers, numbers + 4, 0);
    std::size_t part = 0, i = 0;
    while (true) {
        // Each part must begin with a digit, which turns away an empty text, "1..2", the end after
        // the dot in "1." and a fifth number.
        if (part == 4 || i >= text.size() || text[i] < '0' || text[i] > '9') return false;
        std::uint32_t v = 0;
        for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
            v = v * 10 + static_cast<std::uint32_t>(text[i] - '0');
            // Tested after every digit, so v is at most 655359 here and cannot wrap however long
            // the number is.
            if (v > 65535) return false;
        }
        numbers[part++] = static_cast<std::uint16_t>(v);
        if (i == text.size()) return true;
        if (text[i++] != '.') return false;
    }
}

// --- The icon

struct IconImage {
    std::string header12;  // width, height, colours, reserved, planes, bits, size
    std::string data;
};

std::uint32_t Get32Be(const std::string& b, std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) << 24 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 2])) << 8 | static_cast<unsigned char>(b[at + 3]);
}

bool ReadIconFile(const std::string& ico, std::vector<IconImage>& images, std::string& why) {
    images.clear();
    why = IconFileProblem(ico);
    if (!why.empty()) return why = "the icon " + why, false;
    for (std::uint32_t i = 0, count = Get16(ico, 4); i < count; ++i) {
        std::size_t e = 6 + 16 * i;
        images.push_back({ico.substr(e, 12), ico.substr(Get32(ico, e + 12), Get32(ico, e + 8))});
    }
    return true;
}

// The icon ids a group resource names.
std::vector<std::uint32_t> GroupIconIds(const std::string& group) {
    std::vector<std::uint32_t> ids;
    if (group.size() < 6) return ids;
    std::uint32_t count = Get16(group, 4);
    // Entries are 14 bytes after a 6-byte head, with the id at byte 12, so the first id is at byte
    // 18. The size test ends the list early if the count promises more entries than the data
    // holds.
    for (std::uint32_t i = 0; i < count && 6 + 14 * (i + 1) <= group.size(); ++i) ids.push_back(Get16(group, 6 + 14 * i + 12));
    return ids;
}

// Puts the images of ico in place of the first icon group and the icons it names; other groups
// stay. The file is read before res is touched, so a bad icon changes nothing.
bool ReplaceIcon(std::vector<PeResource>& res, const std::string& ico, std::string& why) {
    std::vector<IconImage> images;
    if (!ReadIconFile(ico, images, why)) return false;
    auto group = std::find_if(res.begin(), res.end(), [](const PeResource& r) { return r.type.text.empty() && r.type.id == PeTypeGroupIcon; });
    PeResource g;
    if (group != res.end()) {
        // Copied before the erase, which invalidates the iterator. The copy keeps the group's name
        // and language, so code that loads the icon by that name still finds it.
        g = *group;
        std::vector<std::uint32_t> old = GroupIconIds(g.data);
        res.erase(group);
        std::erase_if(res, [&](const PeResource& r) {
            return r.type.text.empty() && r.type.id == PeTypeIcon && r.name.text.empty() &&
                   std::find(old.begin(), old.end(), r.name.id) != old.end();
        });
    } else {
        g.type.id = PeTypeGroupIcon;
        g.name.text = "APPICON";
    }
    // Collected after the old icons are gone, so their numbers are free again, while those of
    // icons still in the list are avoided.
    std::vector<std::uint32_t> used;
    for (const PeResource& r : res)
        if (r.type.text.empty() && r.type.id == PeTypeIcon && r.name.text.empty()) used.push_back(r.name.id);
    g.data.clear();
    Put16(g.data, 0);
    Put16(g.data, 1);
    Put16(g.data, static_cast<std::uint32_t>(images.size()));
    std::uint32_t next = 1;
    // Each image takes the lowest free id. With 2 in use, two images get 1 and 3: next++ below
    // moves past the id just given, which is not added to used.
    for (const IconImage& image : images) {
        while (std::find(used.begin(), used.end(), next) != used.end()) ++next;
        PeResource icon;
        icon.type.id = PeTypeIcon;
        icon.name.id = next;
        icon.language = g.language;
        icon.data = image.data;
        res.push_back(icon);
        g.data += image.header12;
        Put16(g.data, next++);
    }
    res.push_back(g);
    return true;
}

// Leaves at most one entry of this name: those in every language are removed first, and empty data
// means that nothing is put back.
void SetRcData(std::vector<PeResource>& res, const char* name, const std::string& data, std::uint16_t language) {
    PeKey type, key;
    type.id = PeTypeRcData;
    key.text = name;
    std::erase_if(res, [&](const PeResource& r) { return SamePeKey(r.type, type) && SamePeKey(r.name, key); });
    if (data.empty()) return;
    PeResource r;
    r.type = type;
    r.name = key;
    r.language = language;
    r.data = data;
    res.push_back(r);
}

// --- The resource section

std::string Upper(const std::string& s) {
    std::string u = s;
    for (char& c : u)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return u;
}

// Windows looks names up by binary search: names first, in order, then
// numbers in order.
bool KeyBefore(const PeKey& a, const PeKey& b) {
    // When just one of the two has a name, the named one comes first.
    if (a.text.empty() != b.text.empty()) return !a.text.empty();
    if (!a.text.empty()) return Upper(a.text) < Upper(b.text);
    return a.id < b.id;
}

// The tree and data of the resources, for a section at rva.
std::string ResourceSection(std::vector<PeResource> res, std::uint32_t rva) {
    // The grouping below compares each resource only with the one before it, so equal types, and
    // equal names within a type, must be neighbours. Languages are put in order too, as the lowest
    // level of the tree.
    std::stable_sort(res.begin(), res.end(), [](const PeResource& a, const PeResource& b) {
        if (!SamePeKey(a.type, b.type)) return KeyBefore(a.type, b.type);
        if (!SamePeKey(a.name, b.name)) return KeyBefore(a.name, b.name);
        return a.language < b.language;
    });
    // Both structs point into the sorted list by index: first is the first resource of the run,
    // count its number of languages.
    struct Name {
        std::size_t first, count;
    };
    struct Type {
        std::size_t first;
        std::vector<Name> names;
    };
    std::vector<Type> types;
    for (std::size_t i = 0; i < res.size(); ++i) {
        if (types.empty() || !SamePeKey(res[types.back().first].type, res[i].type)) types.push_back({i, {}});
        auto& names = types.back().names;
        if (names.empty() || !SamePeKey(res[names.back().first].name, res[i].name)) names.push_back({i, 0});
        ++names.back().count;
    }
    // Sizes: the directories, the data entries, the names, the data.
    std::size_t dirs = 16 + 8 * types.size();
    // A directory is 16 bytes plus 8 for each entry. Icons 1 and 2 and one version, each in one
    // language, take 32 for the root, 80 for the icons and 48 for the version: 160 in all. The
    // data entries then start at 160 and the names at 208.
    for (const Type& t : types) {
        dirs += 16 + 8 * t.names.size();
        for (const Name& n : t.names) dirs += 16 + 8 * n.count;
    }
    const std::size_t entries = dirs, strings = entries + 16 * res.size();
    std::string nameBytes;
    std::vector<std::pair<std::string, std::uint32_t>> nameAt;
    // Stores a name once, as a 16-bit length and UTF-16 text without a final zero, and returns its
    // offset in the section. A text seen before gets its earlier offset.
    auto nameOffset = [&](const std::string& text) {
        for (const auto& [t, at] : nameAt)
            if (t == text) return at;
        std::u16string u = Utf8ToUtf16(text);
        std::uint32_t at = static_cast<std::uint32_t>(strings + nameBytes.size());
        Put16(nameBytes, static_cast<std::uint32_t>(u.size()));
        for (char16_t c : u) Put16(nameBytes, c);
        nameAt.emplace_back(text, at);
        return at;
    };
    // All names are gathered before anything is written, because the data's place depends on their
    // total size. The later calls through keyField only look them up.
    for (const Type& t : types) {
        if (!res[t.first].type.text.empty()) nameOffset(res[t.first].type.text);
        for (const Name& n : t.names)
            if (!res[n.first].name.text.empty()) nameOffset(res[n.first].name.text);
    }
    std::string out;
    // The high bit tells the loader that the rest is an offset to a name; without it the field is
    // a number.
    auto keyField = [&](const PeKey& k) { return k.text.empty() ? k.id : 0x80000000u | nameOffset(k.text); };
    auto directory = [&](std::size_t named, std::size_t numbered) {
        Put32(out, 0);
        Put32(out, 0);
        Put32(out, 0);
        Put16(out, static_cast<std::uint32_t>(named));
        Put16(out, static_cast<std::uint32_t>(numbered));
    };
    auto counts = [](auto begin, auto end, auto isNamed) {
        std::size_t named = static_cast<std::size_t>(std::count_if(begin, end, isNamed));
        return std::pair<std::size_t, std::size_t>(named, static_cast<std::size_t>(end - begin) - named);
    };
    // Root, then each type's directory, then each name's.
    std::size_t next = 16 + 8 * types.size();
    auto [tn, ti] = counts(types.begin(), types.end(), [&](const Type& t) { return !res[t.first].type.text.empty(); });
    directory(tn, ti);
    std::vector<std::size_t> typeDir, nameDir;
    // The offsets are worked out in the same order in which the directories are written below; the
    // two must stay in step. In the example above the types' directories are at 32 and 64, and the
    // names' at 88, 112 and 136.
    for (const Type& t : types) {
        typeDir.push_back(next);
        next += 16 + 8 * t.names.size();
    }
    for (const Type& t : types)
        for (const Name& n : t.names) {
            nameDir.push_back(next);
            next += 16 + 8 * n.count;
        }
    for (std::size_t i = 0; i < types.size(); ++i) {
        Put32(out, keyField(res[types[i].first].type));
        // Here the high bit means that the offset leads to another directory. The language entries
        // further down leave it clear, since theirs lead to a data entry.
        Put32(out, 0x80000000u | static_cast<std::uint32_t>(typeDir[i]));
    }
    // Runs on across the types, as nameDir is one flat list.
    std::size_t nameIndex = 0;
    for (const Type& t : types) {
        auto [nn, ni] = counts(t.names.begin(), t.names.end(), [&](const Name& n) { return !res[n.first].name.text.empty(); });
        directory(nn, ni);
        for (const Name& n : t.names) {
            Put32(out, keyField(res[n.first].name));
            Put32(out, 0x80000000u | static_cast<std::uint32_t>(nameDir[nameIndex++]));
        }
    }
    for (const Type& t : types)
        for (const Name& n : t.names) {
            directory(0, n.count);
            for (std::size_t k = n.first; k < n.first + n.count; ++k) {
                Put32(out, res[k].language);
                // Data entry k belongs to res[k], which holds because the entries are written in
                // the order of res.
                Put32(out, static_cast<std::uint32_t>(entries + 16 * k));
            }
        }
    // The data entries, then the names, then the data, each at 8 bytes.
    std::size_t data = (strings + nameBytes.size() + 7) / 8 * 8;
    std::string blobs;
    for (const PeResource& r : res) {
        // The one place that needs an address in the loaded image; the tree's other links count
        // from the section's start. So the section can be built only when its final rva is known.
        Put32(out, rva + static_cast<std::uint32_t>(data + blobs.size()));
        Put32(out, static_cast<std::uint32_t>(r.data.size()));
        Put32(out, r.codePage);
        Put32(out, 0);
        blobs += r.data;
        Pad(blobs, 8);
    }
    out += nameBytes;
    // Brings out to exactly the offset computed as data, on which the addresses already written
    // rely.
    Pad(out, 8);
    out += blobs;
    return out;
}

// Writes the program anew with res as its last section. Every check comes before the first change
// to out, so out is untouched on failure.
bool Rebuild(const std::string& exe, const PeImage& image, const std::vector<PeResource>& res, std::string& out,
             std::string& why) {
    const std::size_t n = image.sections.size();
    const bool had = image.resourceSection >= 0;
    // Alignments as Windows takes them, and an image that stays well inside
    // 32 bits, so that no sum below can wrap.
    auto powerOfTwo = [](std::uint32_t v) { return v != 0 && (v & (v - 1)) == 0; };
    if (!powerOfTwo(image.fileAlignment) || image.fileAlignment > 0x10000 || !powerOfTwo(image.sectionAlignment) ||
        image.sectionAlignment < image.fileAlignment || image.sectionAlignment > 0x100000)
        return why = "the program's alignments are not ones Windows loads", false;
    if (image.sizeOfImage > 0x40000000 || exe.size() > 0x40000000) return why = "the program is too large", false;
    for (const PeSection& sec : image.sections)
        if (sec.rawSize != 0 && sec.rawOffset < image.sizeOfHeaders)
            return why = "section " + sec.name + " lies in the headers", false;
    // Windows loads sections one after another in the image, each after the
    // last; the resources' place depends on it.
    for (std::size_t i = 1; i < n; ++i) {
        const PeSection& a = image.sections[i - 1];
        // For example, with an alignment of 0x1000, a section at 0x1000 that is 0x1200 long needs
        // the next one at 0x3000 or later.
        if (image.sections[i].virtualAddress < a.virtualAddress + Align(std::max(a.virtualSize, a.rawSize), image.sectionAlignment))
            return why = "section " + image.sections[i].name + " does not follow the one before it in the image", false;
    }
    // Sections [0, keep) stay where they are; the resources take the place
    // of their old section, or a new one after the last.
    const std::size_t keep = had ? static_cast<std::size_t>(image.resourceSection) : n;
    std::uint32_t fileEnd = image.sizeOfHeaders;
    for (const PeSection& s : image.sections) fileEnd = std::max(fileEnd, s.rawOffset + s.rawSize);
    // The new file is put together from the headers and sections alone, so bytes after them would
    // be lost without notice.
    if (fileEnd != exe.size()) return why = "the program carries data after its sections", false;
    // The symbol table is found by a file offset, which nothing here would correct.
    if (Get32(exe, image.peOffset + 12) != 0) return why = "the program carries a symbol table", false;
    std::string header(40, '\0');  // the resource section's entry in the table
    std::uint32_t va = 0, raw = 0, oldRaw = 0;
    if (had) {
        const PeSection& rsrc = image.sections[keep];
        if (rsrc.virtualAddress != image.directories[PeDirResource][0])
            return why = "the resources do not begin their section", false;
        // Only the base relocations, which name no place of their own, may
        // follow the resources; they move up and the resources go last.
        for (std::size_t i = keep + 1; i < n; ++i) {
            const PeSection& s = image.sections[i];
            if (image.directories[PeDirBaseReloc][0] != s.virtualAddress || image.directories[PeDirBaseReloc][1] > s.virtualSize)
                return why = "section " + s.name + " after the resources is not the relocations: cannot place the resources", false;
        }
        // Kept for the section's name and flags; its sizes and places are overwritten at the end.
        header = exe.substr(image.sectionTable + 40 * keep, 40);
        va = rsrc.virtualAddress;
        raw = rsrc.rawOffset;
        oldRaw = rsrc.rawSize;
    } else {
        // A new section makes the table 40 bytes longer. It must still end inside the headers and
        // before the first section's bytes, or it would overwrite them.
        std::uint32_t firstRaw = static_cast<std::uint32_t>(exe.size());
        for (const PeSection& s : image.sections)
            if (s.rawSize != 0) firstRaw = std::min(firstRaw, s.rawOffset);
        if (image.sectionTable + 40 * (n + 1) > std::min(image.sizeOfHeaders, firstRaw))
            return why = "no room in the headers for a resource section", false;
        const PeSection& last = image.sections.back();
        va = last.virtualAddress + Align(std::max(last.virtualSize, last.rawSize), image.sectionAlignment);
        raw = Align(static_cast<std::uint32_t>(exe.size()), image.fileAlignment);
        header.replace(0, 5, ".rsrc");
        Set32(header, 36, 0x40000040);  // initialised data, readable
    }
    // The kept sections are carried over by cutting the file at raw, so all their bytes must come
    // before it.
    for (std::size_t i = 0; i < keep; ++i)
        if (image.sections[i].rawSize != 0 && image.sections[i].rawOffset + image.sections[i].rawSize > raw)
            return why = "section " + image.sections[i].name + " lies in the file after the resources", false;
    // Nothing else may point at what moves or at where the resources go.
    for (std::uint32_t d = 0; d < image.directoryCount; ++d) {
        // These three are dealt with elsewhere: the resource and relocation entries are handled
        // separately, and EditSetupBytes refuses a program with a signature. An address of zero
        // means the directory is absent.
        if (d == PeDirResource || d == PeDirBaseReloc || d == PeDirSecurity || image.directories[d][0] == 0) continue;
        if (image.directories[d][0] >= va)
            return why = "data directory " + std::to_string(d) + " lies where the resources would go", false;
    }
    if (!had && image.directories[PeDirBaseReloc][0] >= va) return why = "the relocations lie where the resources would go", false;
    // With old resources this cuts the file where they began. For a new section, raw may lie past
    // the end of the file by the alignment, and the resize fills that gap with zeros.
    out = exe.substr(0, std::min<std::size_t>(raw, exe.size()));
    out.resize(raw, '\0');
    std::vector<PeSection> placed(image.sections.begin(), image.sections.begin() + static_cast<std::ptrdiff_t>(keep));
    std::vector<std::string> headers;
    for (std::size_t i = 0; i < keep; ++i) headers.push_back(exe.substr(image.sectionTable + 40 * i, 40));
    // Moves the relocations into the space the resources leave. With the resources at 0x5000 and
    // relocations of 0x800 bytes at 0x9000, the relocations go to 0x5000 and, at an alignment of
    // 0x1000, the new resources to 0x6000.
    for (std::size_t i = keep + 1; i < n; ++i) {
        PeSection s = image.sections[i];
        out += exe.substr(s.rawOffset, s.rawSize);
        s.virtualAddress = va;
        s.rawOffset = s.rawSize ? raw : 0;
        va += Align(s.virtualSize ? s.virtualSize : s.rawSize, image.sectionAlignment);
        raw += s.rawSize;
        placed.push_back(s);
        headers.push_back(exe.substr(image.sectionTable + 40 * i, 40));
        // Only the address changes; the size beside it still holds, because the bytes are moved as
        // they are.
        Set32(out, image.optionalOffset + 96 + 8 * PeDirBaseReloc, s.virtualAddress);
    }
    std::string section = ResourceSection(res, va);
    PeSection s;
    s.virtualAddress = va;
    // The true length is what the image records, while the file holds it rounded up: 0x1234 bytes
    // take 0x1400 at a file alignment of 0x200.
    s.virtualSize = static_cast<std::uint32_t>(section.size());
    s.rawOffset = raw;
    s.rawSize = Align(s.virtualSize, image.fileAlignment);
    section.resize(s.rawSize, '\0');
    out += section;
    placed.push_back(s);
    headers.push_back(header);
    // The headers: the sections, each in its place, the image's size, the
    // data directory, the initialised data's size and the checksum.
    Set16(out, image.peOffset + 6, static_cast<std::uint32_t>(placed.size()));
    // headers and placed run in parallel. The old entry goes in whole, for its name and flags, and
    // then its four size and place fields are replaced.
    for (std::size_t i = 0; i < placed.size(); ++i) {
        std::size_t at = image.sectionTable + 40 * i;
        out.replace(at, 40, headers[i]);
        Set32(out, at + 8, placed[i].virtualSize);
        Set32(out, at + 12, placed[i].virtualAddress);
        Set32(out, at + 16, placed[i].rawSize);
        Set32(out, at + 20, placed[i].rawOffset);
    }
    const std::size_t opt = image.optionalOffset;
    Set32(out, opt + 56, Align(s.virtualAddress + s.virtualSize, image.sectionAlignment));
    Set32(out, opt + 96 + 8 * PeDirResource, s.virtualAddress);
    Set32(out, opt + 100 + 8 * PeDirResource, s.virtualSize);
    // Takes off the old section's size, zero if there was none, and adds the new one; moved
    // relocations keep their share.
    Set32(out, opt + 8, Get32(out, opt + 8) - oldRaw + s.rawSize);
    // The sum covers the finished file with this field at zero, so any later change to out would
    // make it wrong.
    Set32(out, opt + 64, 0);
    Set32(out, opt + 64, PeChecksum(out, static_cast<std::uint32_t>(opt + 64)));
    return true;
}

}  // namespace

bool BuildVersionResource(const ProductInfo& product, std::string& out, std::string& why) {
    std::uint16_t v[4];
    if (!VersionNumbers(product.version, v))
        return why = "version \"" + product.version + "\" is not one to four numbers from 0 to 65535 with dots between", false;
    std::string fixed;
    Put32(fixed, 0xfeef04bd);
    Put32(fixed, 0x00010000);
    // The same four numbers serve as file version and product version. "1.2.3" is written as
    // 0x00010002 and 0x00030000.
    for (int twice = 0; twice < 2; ++twice) {
        Put32(fixed, static_cast<std::uint32_t>(v[0]) << 16 | v[1]);
        Put32(fixed, static_cast<std::uint32_t>(v[2]) << 16 | v[3]);
    }
    Put32(fixed, 0x3f);        // the flags' mask
    Put32(fixed, 0);           // no flags
    Put32(fixed, 0x00040004);  // Windows NT, 32-bit
    Put32(fixed, 1);           // an application
    Put32(fixed, 0);
    Put32(fixed, 0);
    Put32(fixed, 0);
    const std::pair<const char*, std::string> texts[] = {
        {"CompanyName", product.publisher},      {"FileDescription", product.name + " Setup"},
        {"FileVersion", product.version},        {"LegalCopyright", product.copyright},
        {"ProductName", product.name},           {"ProductVersion", product.version},
    };
    std::vector<std::string> strings;
    for (const auto& [key, value] : texts) {
        // Checked before the conversion, so bad bytes are reported under the name of the text that
        // holds them.
        if (!IsUtf8(value)) return why = std::string(key) + " is not UTF-8", false;
        std::u16string k = Utf8ToUtf16(key), u = Utf8ToUtf16(value);
        std::string bytes;
        PutText16(bytes, u);
        strings.push_back(VersionBlock(k, bytes, static_cast<std::uint32_t>(u.size() + 1), true, {}));
    }
    // The key is language 0409 and code page 04B0 in hexadecimal. The translation below must name
    // the same pair (04B0 is 1200), as readers use it to find this table.
    std::string table = VersionBlock(u"040904B0", "", 0, true, strings);
    std::string translation;
    Put16(translation, 0x0409);
    Put16(translation, 1200);
    std::string var = VersionBlock(u"Translation", translation, 4, false, {});
    // The 52 is the size of fixed, 13 numbers of 4 bytes; a field added or removed above must
    // change it.
    out = VersionBlock(u"VS_VERSION_INFO", fixed, 52, false,
                       {VersionBlock(u"StringFileInfo", "", 0, true, {table}), VersionBlock(u"VarFileInfo", "", 0, true, {var})});
    return true;
}

bool EditSetupBytes(const std::string& exe, const SetupEdits& edits, std::string& out, std::string& why) {
    PeImage image;
    if (!ReadPeImage(exe, image, why)) return false;
    if (image.directories[PeDirSecurity][1] != 0) return why = "the program is signed: edit it before signing", false;
    if (image.directoryCount <= PeDirBaseReloc) return why = "the program's data directory is too short", false;
    std::vector<PeResource> res = image.resources;
    std::uint16_t language = 0;
    for (const PeResource& r : res)
        if (r.type.text.empty() && r.type.id == PeTypeVersion) language = r.language;
    if (edits.product) {
        std::string version;
        if (!BuildVersionResource(*edits.product, version, why)) return false;
        std::erase_if(res, [](const PeResource& r) { return r.type.text.empty() && r.type.id == PeTypeVersion; });
        PeResource v;
        v.type.id = PeTypeVersion;
        v.name.id = 1;
        v.language = language;
        v.data = version;
        res.push_back(v);
        if (edits.productBlock) SetRcData(res, ProductBlockResource, FormatProductBlock(*edits.product), 0);
    }
    if (!edits.icon.empty() && !ReplaceIcon(res, edits.icon, why)) return false;
    SetRcData(res, SealResource, edits.seal, 0);
    SetRcData(res, MediaRecordResource, edits.mediaRecord, 0);
    return Rebuild(exe, image, res, out, why);
}

bool EditSetupResources(const std::string& exePath, const SetupEdits& edits, std::string& why) {
    std::string exe;
    // O_NOFOLLOW refuses a path that is itself a symbolic link, since the rename at the end would
    // replace the link and not the program behind it.
    int fd = ::open(exePath.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return why = exePath + ": " + std::strerror(errno), false;
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // Taken before the close, which may change errno.
            why = exePath + ": " + std::strerror(errno);
            ::close(fd);
            return false;
        }
        if (n == 0) break;
        exe.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    std::string out;
    if (!EditSetupBytes(exe, edits, out, why)) {
        why = exePath + ": " + why;
        return false;
    }
    // In the same folder, so that the rename stays within one file system and swaps the program in
    // one step. A file left from a broken run is removed first, as O_EXCL would fail on it.
    std::string temp = exePath + ".edit";
    ::unlink(temp.c_str());
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0777);
    bool ok = fd >= 0;
    // A write may take only part of the bytes, so done moves on by what was accepted; an
    // interrupted call is repeated.
    for (std::size_t done = 0; ok && done < out.size();) {
        ssize_t n = ::write(fd, out.data() + done, out.size() - done);
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) done += static_cast<std::size_t>(n);
    }
    // Some file systems report a failed write only at close, so this has to count before the
    // rename.
    if (fd >= 0 && ::close(fd) != 0) ok = false;
    if (!ok || ::rename(temp.c_str(), exePath.c_str()) != 0) {
        why = exePath + ": cannot write the edited program: " + std::strerror(errno);
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

std::string SetupDescription(const std::string& exe) {
    PeImage image;
    PeVersionInfo info;
    std::string why;
    // Looks for version resource 1, the id EditSetupBytes gives it. An unreadable program, a
    // missing version and an empty description all lead to the fixed text, and why is dropped.
    const PeResource* v = ReadPeImage(exe, image, why) ? FindPeResource(image, PeKey{PeTypeVersion, ""}, PeKey{1, ""}) : nullptr;
    if (v == nullptr || !ReadPeVersion(v->data, info, why) || info.Value("FileDescription").empty()) return "MAVO Setup";
    return info.Value("FileDescription");
}

std::string IconFileProblem(const std::string& ico) {
    if (ico.size() < 6 || Get16(ico, 0) != 0 || Get16(ico, 2) != 1) return "is not an .ico file";
    const std::uint32_t count = Get16(ico, 4);
    if (count == 0) return "holds no image";
    if (count > MaxIconImages)
        return "holds " + std::to_string(count) + " images, more than the " + std::to_string(MaxIconImages) + " Windows takes";
    const std::size_t directoryEnd = 6 + 16u * count;
    if (ico.size() < directoryEnd) return "is cut short (its list of images)";
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::size_t e = 6 + 16 * i;
        const std::string image = "image " + std::to_string(i + 1);
        // The directory's 0 stands for 256.
        const std::uint32_t width = static_cast<unsigned char>(ico[e]) == 0 ? 256 : static_cast<unsigned char>(ico[e]);
        const std::uint32_t height = static_cast<unsigned char>(ico[e + 1]) == 0 ? 256 : static_cast<unsigned char>(ico[e + 1]);
        const std::uint32_t size = Get32(ico, e + 8), offset = Get32(ico, e + 12);
        if (size == 0 || offset > ico.size() || size > ico.size() - offset) return image + " lies outside it";
        if (offset < directoryEnd) return image + " lies in the file's header or list of images";
        const std::string data = ico.substr(offset, size);
        const std::string sizes = std::to_string(width) + " x " + std::to_string(height);
        if (data.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0) {
            // The first chunk of a PNG is its IHDR: 13 bytes, the width and height first.
            if (data.size() < 8 + 8 + 13 || Get32Be(data, 8) != 13 || data.compare(12, 4, "IHDR") != 0)
                return image + " is a PNG without its header";
            const std::uint32_t w = Get32Be(data, 16), h = Get32Be(data, 20);
            if (w != width || h != height)
                return image + " is a PNG of " + std::to_string(w) + " x " + std::to_string(h) + " pixels; the icon's list says " + sizes;
            continue;
        }
        // Otherwise a bitmap without its file header: the colours and the
        // mask one above the other, so twice the image's height.
        if (data.size() < 40 || Get32(data, 0) < 40 || Get32(data, 0) > data.size())
            return image + " is neither a PNG nor a bitmap";
        const std::uint32_t w = Get32(data, 4), h = Get32(data, 8), planes = Get16(data, 12), bits = Get16(data, 14);
        if (w != width || h != 2 * height)
            return image + " is a bitmap of " + std::to_string(w) + " x " + std::to_string(h / 2) + " pixels; the icon's list says " + sizes;
        if (planes != 1 || (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32))
            return image + " is a bitmap of " + std::to_string(bits) + " bits a pixel in " + std::to_string(planes) + " planes";
    }
    return "";
}
