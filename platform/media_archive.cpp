#include "platform/media_archive.h"

#include "formats/le_bytes.h"
#include "platform/files.h"
#include "platform/files_host.h"
#include "platform/own_resources.h"
#include "platform/pe_resources.h"
#include "platform/program_file.h"
#include "platform/sha256.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

namespace {

// The headers of a program of ours fit well within this.
constexpr std::size_t HeadBytes = 64 * 1024;

std::string Folded(const std::string& name) {
    std::string out = name;
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c == '/') c = '\\';
    }
    return out;
}

// A field of 2, 4 or 8 little-endian bytes; the caller has checked that
// they are there.
std::uint64_t Get(const std::string& in, std::size_t at, int bytes) {
    return bytes == 2 ? ReadLe16(in, at) : bytes == 4 ? ReadLe32(in, at) : ReadLe64(in, at);
}

std::string HexOf(const std::string& raw) {
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (char c : raw) {
        hex += digits[(static_cast<unsigned char>(c) >> 4) & 15];
        hex += digits[static_cast<unsigned char>(c) & 15];
    }
    return hex;
}

std::string RawOf(const std::string& hex) {
    std::string raw;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        auto nibble = [](char c) { return c >= 'a' ? c - 'a' + 10 : c - '0'; };
        raw += static_cast<char>(nibble(hex[i]) << 4 | nibble(hex[i + 1]));
    }
    return raw;
}

// The program's own file opened as a plain file: its name is never a
// member's, and on Windows it is UTF-8 (GetModuleFileNameW's).
bool OpenProgram(FileHandle& f, const std::string& path) {
    f = FileHandle{};
    f.name = path;
    const bool utf8 = FileNamesUtf8;
    FileNamesUtf8 = true;
    f.fp = filehost::OpenExisting(path, true, true);
    FileNamesUtf8 = utf8;
    if (f.fp != nullptr && filehost::OpenedAFolder(f.fp)) {
        std::fclose(f.fp);
        f.fp = nullptr;
    }
    return f.fp != nullptr;
}

// Exactly size bytes at offset, false when the file does not hold them.
bool ReadAt(FileHandle& f, std::int64_t offset, std::string& bytes, std::size_t size) {
    bytes.assign(size, '\0');
    if (offset < 0 || offset > 2147483647 || std::fseek(f.fp, static_cast<long>(offset), SEEK_SET) != 0) return false;
    std::size_t got = 0;
    return TryReadUpTo(f, bytes.data(), size, got) && got == size;
}

// Whether text is the record FormatMediaRecord writes; its values if so.
bool ParseRecord(const std::string& text, std::uint64_t& archiveBytes, std::string& sha256) {
    const std::string head = std::string(MediaRecordHeader) + "\r\narchive ";
    if (text.compare(0, head.size(), head) != 0) return false;
    std::size_t at = head.size();
    archiveBytes = 0;
    std::size_t digits = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9' && digits < 11) {
        archiveBytes = archiveBytes * 10 + static_cast<std::uint64_t>(text[at++] - '0');
        ++digits;
    }
    const std::string mid = "\r\ndirectory ";
    if (digits == 0 || text.compare(at, mid.size(), mid) != 0) return false;
    at += mid.size();
    sha256 = text.substr(at, 64);
    for (char c : sha256)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return sha256.size() == 64 && FormatMediaRecord(archiveBytes, sha256) == text;
}

MediaArchive Mounted;
bool IsMountedFlag = false;
std::unordered_map<std::string, std::size_t> MemberAt;  // folded name -> index
std::unordered_set<std::string> MemberFolders;           // folded, without the last "\"

void Mount(const MediaArchive& a) {
    Mounted = a;
    IsMountedFlag = true;
    MemberAt.clear();
    MemberFolders.clear();
    for (std::size_t i = 0; i < a.members.size(); ++i) {
        const std::string key = Folded(a.members[i].name);
        MemberAt.emplace(key, i);
        for (std::size_t cut = key.find('\\'); cut != std::string::npos; cut = key.find('\\', cut + 1))
            MemberFolders.insert(key.substr(0, cut));
    }
}

}  // namespace

std::string FormatMediaDirectory(const std::vector<MediaMember>& members) {
    std::string out;
    AppendLe32(out, static_cast<std::uint32_t>(members.size()));
    for (const MediaMember& m : members) {
        AppendLe16(out, static_cast<std::uint16_t>(m.name.size()));
        out += m.name;
        AppendLe64(out, m.offset);
        AppendLe64(out, m.size);
        out += static_cast<char>(m.sha256.empty() ? 0 : 1);
        if (!m.sha256.empty()) out += RawOf(m.sha256);
    }
    return out;
}

std::string FormatMediaTrailer(std::uint64_t dirOffset, const std::string& directory) {
    std::string out(static_cast<std::size_t>((8 - (dirOffset + directory.size()) % 8) % 8), '\0');
    out.append(MediaTrailerMagic, 8);
    AppendLe32(out, MediaArchiveVersion);
    AppendLe32(out, directory.size() >= 4 ? ReadLe32(directory, 0) : 0);
    AppendLe64(out, dirOffset);
    AppendLe64(out, directory.size());
    out += RawOf(Sha256Hex(directory.data(), directory.size()));
    return out;
}

std::string FormatMediaRecord(std::uint64_t archiveBytes, const std::string& directorySha256) {
    return std::string(MediaRecordHeader) + "\r\narchive " + std::to_string(archiveBytes) + "\r\ndirectory " +
           directorySha256 + "\r\n";
}

MediaArchive ReadMediaArchive(const std::string& path, const std::string& record) {
    MediaArchive a;
    a.path = path;
    if (record.empty()) return a;
    a.present = true;
    auto fail = [&](const std::string& why) {
        a.damaged = why;
        a.members.clear();
        return a;
    };
    std::uint64_t archiveBytes = 0;
    std::string sha256;
    if (!ParseRecord(record, archiveBytes, sha256)) return fail("the record of its media does not read");
    FileHandle f;
    if (!OpenProgram(f, path)) return fail("it cannot be read: " + FileErrorText());
    struct Closer {
        FileHandle& f;
        ~Closer() { DiscardFile(f); }
    } closer{f};
    if (std::fseek(f.fp, 0, SEEK_END) != 0) return fail("it cannot be read");
    const long length = std::ftell(f.fp);
    if (length < 0) return fail("it cannot be read, or is larger than a single file may be");

    // Where the program ends: after its last section's bytes.
    std::string head;
    std::size_t headSize = static_cast<std::size_t>(length) < HeadBytes ? static_cast<std::size_t>(length) : HeadBytes;
    if (!ReadAt(f, 0, head, headSize) || head.size() < 64 || head[0] != 'M' || head[1] != 'Z')
        return fail("its headers do not read");
    const std::size_t pe = static_cast<std::size_t>(Get(head, 0x3c, 4));
    if (pe + 24 > head.size() || std::memcmp(head.data() + pe, "PE\0\0", 4) != 0) return fail("its headers do not read");
    const std::size_t sections = static_cast<std::size_t>(Get(head, pe + 6, 2));
    const std::size_t optionalSize = static_cast<std::size_t>(Get(head, pe + 20, 2));
    const std::size_t opt = pe + 24;
    if (optionalSize < 136 || opt + optionalSize > head.size() || Get(head, opt, 2) != 0x10b || Get(head, opt + 92, 4) <= 4)
        return fail("its headers do not read");
    const std::size_t table = opt + optionalSize;
    if (sections == 0 || table + 40 * sections > head.size()) return fail("its section table does not read");
    std::uint64_t programEnd = 0;
    for (std::size_t i = 0; i < sections; ++i) {
        const std::uint64_t rawSize = Get(head, table + 40 * i + 16, 4), rawAt = Get(head, table + 40 * i + 20, 4);
        if (rawSize != 0 && rawAt + rawSize > programEnd) programEnd = rawAt + rawSize;
    }
    a.checksumAt = static_cast<std::int64_t>(opt + 64);
    a.certificateEntryAt = static_cast<std::int64_t>(opt + 128);
    a.certificateAt = static_cast<std::int64_t>(Get(head, opt + 128, 4));
    a.certificateBytes = static_cast<std::int64_t>(Get(head, opt + 132, 4));
    // The archive fills the file from there up to the certificate table,
    // which ends the file: bytes cut off or added anywhere show here.
    const std::uint64_t end = a.certificateBytes != 0 ? static_cast<std::uint64_t>(a.certificateAt) : static_cast<std::uint64_t>(length);
    if (a.certificateBytes != 0 && static_cast<std::uint64_t>(a.certificateAt) + static_cast<std::uint64_t>(a.certificateBytes) != static_cast<std::uint64_t>(length))
        return fail("its certificate table does not end the file (cut short, or bytes added after it)");
    if (programEnd + archiveBytes != end)
        return fail(programEnd + archiveBytes > end ? "it is cut short: its media end past the file"
                                                    : "bytes after its media that are not part of them");
    a.programBytes = static_cast<std::int64_t>(programEnd);
    a.archiveBytes = static_cast<std::int64_t>(archiveBytes);

    // The trailer, then the directory it names, whose digest the record holds.
    std::string trailer;
    if (archiveBytes < MediaTrailerBytes || !ReadAt(f, static_cast<std::int64_t>(end - MediaTrailerBytes), trailer, MediaTrailerBytes))
        return fail("the end of its media does not read");
    if (std::memcmp(trailer.data(), MediaTrailerMagic, 8) != 0 || Get(trailer, 8, 4) != MediaArchiveVersion)
        return fail("the end of its media is not the archive's trailer");
    const std::uint64_t count = Get(trailer, 12, 4), dirOffset = Get(trailer, 16, 8), dirSize = Get(trailer, 24, 8);
    if (HexOf(trailer.substr(32, 32)) != sha256) return fail("its media are not the ones this program was built with");
    if (dirSize < 4 || dirSize > MaxMediaDirectoryBytes || dirOffset > archiveBytes - MediaTrailerBytes ||
        dirSize > archiveBytes - MediaTrailerBytes - dirOffset ||
        archiveBytes - MediaTrailerBytes - dirOffset - dirSize != (8 - (dirOffset + dirSize) % 8) % 8)
        return fail("the trailer of its media names no directory within them");
    std::string padding;
    const std::size_t pad = static_cast<std::size_t>(archiveBytes - MediaTrailerBytes - dirOffset - dirSize);
    if (!ReadAt(f, static_cast<std::int64_t>(programEnd + dirOffset + dirSize), padding, pad) ||
        padding != std::string(pad, '\0'))
        return fail("the end of its media does not read");
    std::string dir;
    if (!ReadAt(f, static_cast<std::int64_t>(programEnd + dirOffset), dir, static_cast<std::size_t>(dirSize)))
        return fail("the directory of its media does not read");
    const std::string digest = Sha256Hex(dir.data(), dir.size());
    if (digest.empty()) return fail("this system takes no SHA-256, which checks its media");
    if (digest != sha256) return fail("the directory of its media is damaged");

    // Every member, one after another from the archive's start up to the
    // directory, each name once: exactly what the writer writes.
    if (Get(dir, 0, 4) != count) return fail("the directory of its media is damaged");
    std::size_t at = 4;
    std::uint64_t next = 0;
    std::unordered_set<std::string> names;
    for (std::uint64_t i = 0; i < count; ++i) {
        if (at + 2 > dir.size()) return fail("the directory of its media is damaged");
        const std::size_t n = static_cast<std::size_t>(Get(dir, at, 2));
        if (n == 0 || n > 255 || at + 2 + n + 17 > dir.size()) return fail("the directory of its media is damaged");
        MediaMember m{dir.substr(at + 2, n), Get(dir, at + 2 + n, 8), Get(dir, at + 10 + n, 8), std::string()};
        const char flag = dir[at + 18 + n];
        at += 19 + n;
        if (flag == 1 && at + 32 <= dir.size()) {
            m.sha256 = HexOf(dir.substr(at, 32));
            at += 32;
        } else if (flag != 0) {
            return fail("the directory of its media is damaged");
        }
        if (m.offset != next || m.size > dirOffset - next || !IsMediaName(m.name) || m.name.find('\0') != std::string::npos ||
            m.name.find('/') != std::string::npos || !names.insert(Folded(m.name)).second)
            return fail("the directory of its media is damaged");
        next += m.size;
        m.offset += programEnd;
        a.members.push_back(m);
    }
    if (at != dir.size() || next != dirOffset) return fail("the directory of its media is damaged");
    // The members no checksum list covers (the lists, the pictures, the
    // font, the keyboard table) are checked here, all of them: a changed
    // byte anywhere in the media is found before anything is installed,
    // or by setup.crc as its file is unpacked.
    std::vector<char> block(1 << 16);
    for (const MediaMember& m : a.members) {
        if (m.sha256.empty()) continue;
        Sha256State sha;
        if (!Sha256Begin(sha)) return fail("this system takes no SHA-256, which checks its media");
        bool read = std::fseek(f.fp, static_cast<long>(m.offset), SEEK_SET) == 0;
        for (std::uint64_t left = m.size; read && left > 0;) {
            const std::size_t want = left < block.size() ? static_cast<std::size_t>(left) : block.size();
            std::size_t got = 0;
            read = TryReadUpTo(f, block.data(), want, got) && got == want;
            if (read) Sha256Add(sha, block.data(), got);
            left -= got;
        }
        const std::string sum = Sha256End(sha);
        if (!read) return fail(m.name + " inside it does not read");
        if (sum != m.sha256) return fail(m.name + " inside it is damaged");
    }
    return a;
}

bool MountMediaOf(const std::string& path, std::string& why) {
    // The record is the program's own resource: read through our PE
    // reader from its file.
    ResetMediaArchive();
    why.clear();
    FileHandle f;
    if (!OpenProgram(f, path)) return why = "it cannot be read: " + FileErrorText(), false;
    std::string head;
    std::fseek(f.fp, 0, SEEK_END);
    const long length = std::ftell(f.fp);
    // The program alone is what the PE reader needs; it ends well before
    // 64 MiB.
    std::size_t take = length < 0 ? 0 : static_cast<std::size_t>(length < (64L << 20) ? length : (64L << 20));
    bool read = ReadAt(f, 0, head, take);
    DiscardFile(f);
    PeImage image;
    if (!read || !ReadPeImage(head, image, why)) return why = "not a program: " + why, false;
    const PeResource* r = FindPeResource(image, PeTypeRcData, MediaRecordResource);
    MediaArchive a = ReadMediaArchive(path, r != nullptr ? r->data : std::string());
    if (!a.present) return true;
    Mount(a);
    why = a.damaged;
    return a.damaged.empty();
}

bool MountOwnMedia(std::string& why) {
    ResetMediaArchive();
    why.clear();
    std::string record;
    if (!ReadOwnResource(MediaRecordResource, record)) return true;
    MediaArchive a = ReadMediaArchive(OwnProgramPath(), record);
    Mount(a);
    why = a.damaged;
    return a.damaged.empty();
}

bool MediaMounted() { return IsMountedFlag; }

const MediaArchive& MountedMedia() { return Mounted; }

bool IsMediaName(const std::string& name) {
    return !name.empty() && name[0] != '\\' && name[0] != '/' && name.find(':') == std::string::npos;
}

bool TryOpenMember(FileHandle& f, const std::string& name) {
    f = FileHandle{};
    f.name = name;
    auto it = MemberAt.find(Folded(name));
    if (it == MemberAt.end()) {
        errno = ENOENT;
        filehost::NoteErrno(IoFileNotFound);
        return false;
    }
    const MediaMember& m = Mounted.members[it->second];
    FileHandle program;
    if (!OpenProgram(program, Mounted.path)) return false;
    if (std::fseek(program.fp, static_cast<long>(m.offset), SEEK_SET) != 0) {
        filehost::NoteErrno(IoReadError);
        DiscardFile(program);
        return false;
    }
    f.fp = program.fp;
    f.windowAt = static_cast<std::int64_t>(m.offset);
    f.windowSize = static_cast<std::int64_t>(m.size);
    f.windowLeft = f.windowSize;
    f.readable = filehost::ReadableBytes(name);
    return true;
}

bool MemberExists(const std::string& name) { return MemberAt.count(Folded(name)) != 0; }

bool MemberFolderExists(const std::string& name) {
    std::string key = Folded(name);
    while (!key.empty() && key.back() == '\\') key.pop_back();
    while (key.size() >= 2 && key.compare(key.size() - 2, 2, "\\.") == 0) key.resize(key.size() - 2);
    return key == "." || key.empty() || MemberFolders.count(key) != 0;
}

bool ProgramWithoutMedia(std::string& bytes) {
    bytes.clear();
    if (!IsMountedFlag || !Mounted.damaged.empty() || Mounted.programBytes <= 0) return false;
    FileHandle f;
    if (!OpenProgram(f, Mounted.path)) return false;
    bool read = ReadAt(f, 0, bytes, static_cast<std::size_t>(Mounted.programBytes));
    DiscardFile(f);
    if (!read) return false;
    // No certificate table follows, so the header names none.
    for (int i = 0; i < 8; ++i) bytes[static_cast<std::size_t>(Mounted.certificateEntryAt) + static_cast<std::size_t>(i)] = '\0';
    const std::uint32_t sum = PeChecksum(bytes, static_cast<std::uint32_t>(Mounted.checksumAt));
    for (int i = 0; i < 4; ++i)
        bytes[static_cast<std::size_t>(Mounted.checksumAt) + static_cast<std::size_t>(i)] = static_cast<char>(sum >> (8 * i));
    return true;
}

void ResetMediaArchive() {
    Mounted = MediaArchive{};
    IsMountedFlag = false;
    MemberAt.clear();
    MemberFolders.clear();
}
