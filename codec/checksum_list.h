// The media's checksum list, setup.crc: for every packed file of the
// install list, the size and the digest of the bytes it unpacks to, so
// that a file damaged on the way to the user is found while it is
// installed.
//
// Text, CR LF after every line, nothing else:
//   MAVO checksums <version>
//   <digest> <size> <packed name> > <installed name>    one line a packed file
//   end <count> <crc>
// Version 2 (written) has the SHA-256 as 64 lower-case hex digits for
// <digest>, version 1 (read) the CRC-32 as 8. <size> is a decimal number
// without leading zeros (at most 2147483647, what a packed file's size
// field holds); the packed name is exactly as the install list has it, the
// installed name as the packed file stores it (neither can hold a ">",
// which Windows refuses in names). The last line carries the number of
// file lines and the CRC-32 of every byte before it, so a cut, a changed
// or an added line is found. Names are unique without regard to case, as
// Windows compares them. The reader takes exactly what the writer writes
// and nothing else.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern const char* const ChecksumListName;  // "setup.crc"

struct ChecksumEntry {
    std::string name;    // the packed file
    std::string stored;  // the name it installs as
    std::int32_t size = 0;
    std::uint32_t crc = 0;   // version 1
    std::string sha256;      // version 2: 64 lower-case hex digits
};

constexpr int ChecksumListVersion = 2;  // the version the tools write

struct ChecksumList {
    int version = ChecksumListVersion;
    std::vector<ChecksumEntry> entries;
};

// CRC-32 (zlib's) of more bytes, starting from 0.
std::uint32_t Crc32Update(std::uint32_t crc, const void* data, std::size_t size);

std::string FormatChecksumList(const ChecksumList& list);
// False, with why (one line of plain ASCII), for anything the writer would
// not have written.
bool ParseChecksumList(const std::string& text, ChecksumList& list, std::string& why);

enum ChecksumListState { ChecksumListAbsent, ChecksumListRead, ChecksumListDamaged };
// Reads the list from a file; a file that does not open is absent.
ChecksumListState ReadChecksumList(const std::string& fileName, ChecksumList& list, std::string& why);
// The entry of a name, compared as Windows compares names; null if none.
const ChecksumEntry* FindChecksum(const ChecksumList& list, const std::string& name);

// What UnpackFile checks of the next file it unpacks: set by its caller
// before the call, cleared by the call. Unset, a file is not checked.
struct UnpackCheck {
    bool active = false;
    std::string stored;
    std::int32_t size = 0;
    std::uint32_t crc = 0;
    int version = 1;         // of the list: the CRC-32 (1) or the SHA-256 (2) is checked
    std::string sha256;
};
// The check of an entry of a list read.
UnpackCheck CheckOf(const ChecksumList& list, const ChecksumEntry& e);
extern UnpackCheck NextUnpackCheck;
// No check pending, for a new run.
void ResetChecksumList();
