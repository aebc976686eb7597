// mavo-media --single-file: one program, Setup.exe with its media inside
// (platform/media_archive.h, docs/media.md "Media inside Setup.exe").
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mm {

// Room kept for the signature that osslsigncode appends (a certificate
// chain and a timestamp take a few KiB).
inline constexpr std::int64_t SingleFileSignatureRoom = 1 << 20;

// The most bytes a single file may have: MaxSingleFileBytes, or for tests
// the number in MAVO_MEDIA_SINGLE_FILE_LIMIT.
std::int64_t SingleFileLimit();

// The refusal for a single file of that many bytes ("" when it fits).
std::string SingleFileTooLarge(std::int64_t bytes);

// The archive's members, in the order they lie: setup.inf, setup.crc,
// the packed files in setup.inf's order, then the installer's own files
// in the byte order of their names. Names as setup.inf has them.
std::vector<std::string> SingleFileMembers(const std::vector<std::string>& packed, std::vector<std::string> own);

// Writes to out (created new, exclusively) the sealed program sealedSetup
// (its seal: seal) given the MAVOMEDIA record of these media, then the
// members read from the media folder stage (in SingleFileMembers' order,
// with payloadFiles packed files), the directory and the trailer. False
// with why; bytes: the file's length.
bool WriteSingleFile(const std::string& sealedSetup, const std::string& seal, const std::string& stage,
                     const std::vector<std::string>& members, std::size_t payloadFiles, const std::string& out,
                     std::int64_t& bytes, std::string& why);

}  // namespace mm
