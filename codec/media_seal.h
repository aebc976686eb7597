// The seal in Setup.exe: RCDATA "MAVOSEAL", the SHA-256 of the whole
// checksum list the media were made with, so that a Setup.exe that
// carries it installs from that list or not at all. Text, CR LF after
// each line:
//   MAVO seal 1
//   setup.crc <64 lower-case hex digits>
#pragma once

#include <string>

extern const char* const SealResource;  // "MAVOSEAL"

// The seal of a list's bytes.
std::string FormatSeal(const std::string& checksumListBytes);
// The digest a seal carries; false for bytes the writer would not write.
bool ParseSeal(const std::string& bytes, std::string& digest);

enum SealState {
    SealAbsent,  // no seal: the list is optional, as on older media
    SealKept,    // the list is there, a regular file, and has the seal's digest
    SealBroken,  // the media are damaged
};

// Checks the media's list against a seal's bytes ("" when Setup.exe has
// none). The list is read through the program's own file layer, in the
// current folder; why says what broke the seal.
SealState CheckSeal(const std::string& sealBytes, std::string& why);
