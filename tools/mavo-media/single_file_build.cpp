// The single file of a build (single_file_build.h).
#include "tools/mavo-media/single_file_build.h"

#include "codec/checksum_list.h"
#include "codec/media_seal.h"
#include "codec/packed_file.h"
#include "platform/media_archive.h"
#include "tools/mavo-media/media_tool.h"
#include "tools/mavo-media/media_transaction.h"
#include "tools/mavo-media/pack_run.h"
#include "tools/mavo-media/seal_and_sign.h"
#include "tools/mavo-media/single_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace mm {

namespace {

std::vector<std::string> OwnFileNames(const BuildRun& run) {
    std::vector<std::string> own;
    for (const PictureSource& f : run.ownFiles) own.push_back(f.name);
    return own;
}

}  // namespace

// Whether the single file fits, counted before anything is written from
// what the payload's files are: each packed file as at most its header
// and its bytes (packing that saves less than 5 % stores the file), the
// lists to the byte (their lines have a fixed form), the directory and the
// room for the signature. What packing makes is counted again once known.
void CheckSingleFile(const BuildRun& run, const std::vector<Payload>& files, bool haveSetup,
                     const std::string& setupPath, std::size_t setupSize) {
    if (!haveSetup) Die("--single-file needs a Setup.exe (build the win32 preset, or give --setup): it carries the media");
    std::int64_t bytes = static_cast<std::int64_t>(setupSize);
    struct stat st;
    if (!setupPath.empty() && ::stat(setupPath.c_str(), &st) == 0) bytes = st.st_size;
    bytes += 64 * 1024;  // the seal and the media's record in its resources
    ChecksumList sums;
    std::int64_t directory = 4 + 51 * 2 + 9 + 9;
    for (const Payload& p : files) {
        sums.entries.push_back({p.packed, p.name, static_cast<std::int32_t>(p.size), 0, std::string(64, '0')});
        bytes += PackedHeaderSize + p.size;
        directory += 19 + static_cast<std::int64_t>(p.packed.size());
    }
    bytes += static_cast<std::int64_t>(FormatChecksumList(sums).size() + InstallListText(files).size());
    for (const PictureSource& f : run.ownFiles) {
        if (::stat(f.path.c_str(), &st) == 0) bytes += st.st_size;
        directory += 51 + static_cast<std::int64_t>(f.name.size());
    }
    bytes += directory + static_cast<std::int64_t>(MediaTrailerBytes) + 8 + SingleFileSignatureRoom;
    const std::string tooLarge = SingleFileTooLarge(bytes);
    if (!tooLarge.empty()) Die("refused: " + tooLarge + "; nothing was written");
    struct stat out;
    if (::lstat(run.singleOut.c_str(), &out) == 0 && !S_ISREG(out.st_mode))
        Die(run.singleOut + ": not a plain file that the single file could replace; nothing was written");
}

void MakeSingleFile(BuildRun& run, const std::vector<Payload>& files, const std::string& listText,
                    const Signing& signing) {
    std::vector<std::string> packed;
    for (const Payload& p : files) packed.push_back(p.packed);
    std::string sealed, why;
    if (!ReadAll(run.stage + "/Setup.exe", sealed)) Fail(run, "cannot read the sealed Setup.exe");
    std::int64_t bytes = 0;
    if (!WriteSingleFile(sealed, FormatSeal(listText), run.stage, SingleFileMembers(packed, OwnFileNames(run)), packed.size(),
                         run.singleTemp, bytes, why))
        Fail(run, "the single file cannot be made: " + why + "; nothing was written");
    CheckStop(run);
    if (!signing.cert.empty()) {
        SignProgram(run, signing, run.singleTemp, run.singleOut.substr(run.singleOut.rfind('/') + 1));
        struct stat st;
        if (::stat(run.singleTemp.c_str(), &st) != 0 || st.st_size > SingleFileLimit())
            Fail(run, "the signed single file is larger than a single Setup.exe can hold; make folder media (--out MEDIA)");
    }
}

// The single file over OUT.exe in one step.
void PlaceSingleFile(BuildRun& run) {
    BlockInterrupts();
    if (::rename(run.singleTemp.c_str(), run.singleOut.c_str()) != 0) {
        std::string why = std::strerror(errno);
        UnblockInterrupts();
        Fail(run, "cannot put the single file in place of " + run.singleOut + ": " + why);
    }
    run.singleTemp.clear();
    UnblockInterrupts();
}

}  // namespace mm
