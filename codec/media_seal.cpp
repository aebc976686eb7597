/*
 * Writes, reads back and checks a small text record holding the SHA-256 of the checksum list.
 * FormatSeal and ParseSeal share one fixed header, so both must change together. CheckSeal parses
 * the seal first, then hashes the list in the current folder block by block and compares the two
 * digests as text.
 */
#include "codec/media_seal.h"

#include "codec/checksum_list.h"
#include "platform/files.h"
#include "platform/sha256.h"

const char* const SealResource = "MAVOSEAL";

namespace {

const char* const Header = "MAVO seal 1\r\nsetup.crc ";

// Far more than the list of any media (a line a file).
constexpr std::int64_t MaxListBytes = 64 << 20;

bool LowerHex(const std::string& s) {
    if (s.size() != 2 * Sha256Bytes) return false;
    for (char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

}  // namespace

std::string FormatSeal(const std::string& checksumListBytes) {
    return Header + Sha256Hex(checksumListBytes.data(), checksumListBytes.size()) + "\r\n";
}

bool ParseSeal(const std::string& bytes, std::string& digest) {
    const std::string header = Header;
    // The exact length, 23 + 64 + 2 = 89 bytes, is tested first, so the later offsets stay inside
    // the string.
    if (bytes.size() != header.size() + 2 * Sha256Bytes + 2 || bytes.compare(0, header.size(), header) != 0 ||
        bytes.compare(bytes.size() - 2, 2, "\r\n") != 0)
        return false;
    // The digest is already overwritten when upper-case digits make this return false.
    digest = bytes.substr(header.size(), 2 * Sha256Bytes);
    return LowerHex(digest);
}

SealState CheckSeal(const std::string& sealBytes, std::string& why) {
    if (sealBytes.empty()) return SealAbsent;
    std::string digest;
    if (!ParseSeal(sealBytes, digest)) return why = "Setup.exe's seal does not read", SealBroken;
    // A folder, a missing file or a dangling link under the list's name
    // fails to open; whatever opens is read whole and must have the digest.
    FileHandle f;
    if (FolderExists(ChecksumListName) || !TryOpenForRead(f, ChecksumListName))
        return why = std::string(ChecksumListName) + " is missing or not a file", SealBroken;
    Sha256State s;
    bool ok = Sha256Begin(s), readable = true;
    char buffer[16384];
    std::int64_t seen = 0;
    // If hashing cannot begin, the loop is skipped and the empty digest below reports it.
    for (std::size_t n = 0; ok && readable; seen += static_cast<std::int64_t>(n)) {
        readable = TryReadUpTo(f, buffer, sizeof buffer, n);
        if (!readable || n == 0) break;
        Sha256Add(s, buffer, n);
        // Here seen still excludes the current block, so reading may pass the limit by a block or
        // so before it stops; the size test below then refuses the list whatever its partial
        // digest.
        if (seen > MaxListBytes) break;
    }
    DiscardFile(f);
    if (!readable) {
        Sha256Drop(s);
        return why = std::string(ChecksumListName) + " does not read: " + FileErrorText(), SealBroken;
    }
    std::string got = ok ? Sha256End(s) : "";
    if (got.empty()) return why = "the system cannot take a SHA-256", SealBroken;
    if (seen > MaxListBytes || got != digest) return why = std::string(ChecksumListName) + " is not the list the seal names", SealBroken;
    return SealKept;
}
