// Media carried inside the program: a single Setup.exe that holds
// setup.inf, setup.crc, the packed files and the installer's own files.
// They lie after the program's last section and before its certificate
// table, as an archive of ours (docs/media.md, "Media inside Setup.exe");
// the program's MAVOMEDIA resource says how long it is and what its
// directory's digest is, so that only the archive that was built and
// signed with this program is taken.
//
// Once mounted, every name the file layer is given without a drive or a
// leading "\" (the media's own names, relative to the program's folder)
// is a member, read in place as a window of the program's file; nothing
// beside the program is read for such a name.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct FileHandle;

// The RCDATA resource that marks a program carrying its media.
inline constexpr const char* MediaRecordResource = "MAVOMEDIA";
inline constexpr const char* MediaRecordHeader = "MAVO media 1";
// The trailer that ends the archive.
inline constexpr const char MediaTrailerMagic[9] = "MAVOARCH";
inline constexpr std::uint32_t MediaArchiveVersion = 1;
inline constexpr std::size_t MediaTrailerBytes = 64;
// A directory larger than this is not one of ours (a member a line of at
// most 255 bytes and 51 more; setup.crc holds fewer than 230,000 files).
inline constexpr std::uint64_t MaxMediaDirectoryBytes = 64u << 20;
// The largest single file: every offset in it fits the installer's 32-bit
// file offsets (msvcrt's long) and the certificate table's 32-bit offset.
inline constexpr std::int64_t MaxSingleFileBytes = 2147483647;

struct MediaMember {
    std::string name;       // as setup.inf names it, "\" between folders
    std::uint64_t offset;   // from the archive's start
    std::uint64_t size;
    // Its SHA-256 (hex), checked when the media are mounted; "" for a
    // payload file, which setup.crc checks as it is unpacked.
    std::string sha256;
};

// The archive's bytes after its members: the directory and the trailer,
// with the members' offsets from the archive's start.
std::string FormatMediaDirectory(const std::vector<MediaMember>& members);
// The trailer (64 bytes) for a directory at dirOffset, and the padding
// before it that makes the archive's length a multiple of 8.
std::string FormatMediaTrailer(std::uint64_t dirOffset, const std::string& directory);
// The MAVOMEDIA resource's text for an archive of that length whose
// directory has that SHA-256 (hex).
std::string FormatMediaRecord(std::uint64_t archiveBytes, const std::string& directorySha256);

// What a program's file says of media inside it.
struct MediaArchive {
    bool present = false;          // the program has a MAVOMEDIA resource
    std::string damaged;           // why the media inside do not read; "" when they do
    std::string path;              // the program's file, as the file layer opens it
    std::int64_t programBytes = 0; // the program alone: where the archive starts
    std::int64_t archiveBytes = 0;
    std::int64_t certificateAt = 0, certificateBytes = 0;  // 0 when unsigned
    std::int64_t checksumAt = 0, certificateEntryAt = 0;   // header fields, for the program alone
    std::vector<MediaMember> members;  // offsets from the program's file start
};

// Reads the archive of the program file at path whose MAVOMEDIA resource
// is record (empty: none, then nothing is present): the trailer, the
// directory, and the digest of every member that carries one.
MediaArchive ReadMediaArchive(const std::string& path, const std::string& record);

// Reads the running program's own media (OwnProgramPath, its own
// MAVOMEDIA resource) and mounts them when they read. False when the
// program has media inside that do not read: why says what broke, and
// an empty archive is mounted, so that nothing beside the program is
// taken for them. True without media inside: nothing is mounted.
bool MountOwnMedia(std::string& why);
// Mounts the media of another program file, for the tools.
bool MountMediaOf(const std::string& path, std::string& why);
bool MediaMounted();
const MediaArchive& MountedMedia();

// The file layer's part (files.cpp, files_*.cpp): whether name is a
// member's name while media are mounted; if so, TryOpenMember opens it
// (false with the error noted when there is no such member) and the
// existence checks answer from the directory.
bool IsMediaName(const std::string& name);
bool TryOpenMember(FileHandle& f, const std::string& name);
bool MemberExists(const std::string& name);
bool MemberFolderExists(const std::string& name);

// The mounted program alone, without its media and certificate table,
// its data directory's certificate entry cleared and its checksum set:
// what the uninstaller is. False when nothing is mounted or it does not read.
bool ProgramWithoutMedia(std::string& bytes);

// Nothing mounted, for a new run.
void ResetMediaArchive();
