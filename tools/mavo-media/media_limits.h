// What the installer's readers take of media, checked before a build
// writes anything: a build that passes them makes media that verify and
// Setup.exe accept.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace mm {

// ReadChecksumList (codec/checksum_list.cpp) takes a setup.crc of at most
// this many bytes; a longer one is damaged media.
constexpr std::size_t ChecksumListMost = 16u << 20;

struct PlannedFile {
    std::string name;    // as installed, "\" between folders
    std::string packed;  // as setup.inf lists it
    std::int64_t size = 0;
};

// The bytes of the setup.crc that lists these files (the digests' length
// is fixed, so their values do not matter).
std::size_t ChecksumListBytes(const std::vector<PlannedFile>& files);

// Each limit the files pass, in words naming the limit and the file at
// which it is passed; files in the order setup.inf lists them. folder:
// the default folder a run installs into (the product's, or C:\mavo).
std::vector<std::string> MediaLimitProblems(const std::vector<PlannedFile>& files, const std::string& folder);

}  // namespace mm
