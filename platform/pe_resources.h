// A reader of 32-bit Windows programs (PE) and their resources, over the
// file's bytes: the headers, the sections and the resource tree, every
// read checked against the file. The stand-in reads Setup.exe's own
// resources with it, as Windows does for the real program, and the tools
// read and edit programs with it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

inline constexpr std::uint32_t PeTypeIcon = 3;
inline constexpr std::uint32_t PeTypeRcData = 10;
inline constexpr std::uint32_t PeTypeGroupIcon = 14;
inline constexpr std::uint32_t PeTypeVersion = 16;

// A resource's type or name: a number, or (when text is not empty) a name,
// which Windows compares without regard to case; as UTF-8 (an unpaired
// surrogate of the file's UTF-16 as U+FFFD).
struct PeKey {
    std::uint32_t id = 0;
    std::string text;
};

struct PeResource {
    PeKey type;
    PeKey name;
    std::uint16_t language = 0;
    std::uint32_t codePage = 0;
    std::string data;
};

struct PeSection {
    std::string name;  // up to 8 bytes
    std::uint32_t virtualAddress = 0, virtualSize = 0;
    std::uint32_t rawOffset = 0, rawSize = 0;
    std::uint32_t characteristics = 0;
};

struct PeImage {
    std::uint32_t peOffset = 0;        // of the "PE\0\0" signature
    std::uint32_t optionalOffset = 0;  // of the optional header
    std::uint32_t sectionTable = 0;    // offset of the section table
    std::uint32_t sizeOfHeaders = 0, sectionAlignment = 0, fileAlignment = 0;
    std::uint32_t sizeOfImage = 0, checksum = 0;
    std::uint32_t directoryCount = 0;
    std::uint32_t directories[16][2] = {};  // RVA (file offset for the certificates) and size
    std::vector<PeSection> sections;
    int resourceSection = -1;  // index of the section holding the resource tree, -1 if none
    std::vector<PeResource> resources;  // in the tree's order
};

inline constexpr int PeDirResource = 2;
inline constexpr int PeDirSecurity = 4;
inline constexpr int PeDirBaseReloc = 5;

// A 32-bit (PE32, i386) program whose headers, sections and resource tree
// all read; false with why in one line otherwise.
bool ReadPeImage(const std::string& bytes, PeImage& image, std::string& why);

// The first resource of that type and name (any language), null if none.
const PeResource* FindPeResource(const PeImage& image, const PeKey& type, const PeKey& name);
const PeResource* FindPeResource(const PeImage& image, std::uint32_t type, const std::string& name);
bool SamePeKey(const PeKey& a, const PeKey& b);

// The PE checksum of the file, as if the CheckSum field at that offset
// were zero.
std::uint32_t PeChecksum(const std::string& bytes, std::uint32_t checksumOffset);

// The version resource: its fixed numbers and the strings of its first
// string table, UTF-8.
struct PeVersionInfo {
    std::uint16_t fileVersion[4] = {};
    std::uint16_t productVersion[4] = {};
    std::vector<std::pair<std::string, std::string>> strings;
    std::string Value(const std::string& key) const;  // "" if absent
};
bool ReadPeVersion(const std::string& data, PeVersionInfo& info, std::string& why);
// Whether a version resource is one our programs carry: it reads, and it
// names the product, the program, the publisher, the versions and the
// copyright. why ends in "not a Setup.exe of ours" when not.
bool IsOurVersionResource(const std::string& data, PeVersionInfo& info, std::string& why);
