// UnpackFile on arbitrary packed files, written into a work folder of this
// process. Strict failures go to a hook that records them instead of ending
// the process. After every file: at most the stored name in the output
// folder (and only if the unpack succeeded), no temporary file, nothing
// written anywhere else. A success must have exactly the size in the
// header and come from bits inside the file: the stream decoded in memory
// is whole, and decodes the same when one bits follow it instead of its
// end; a stored file's success is exactly its bytes after the header, as
// many as its size field says and no more. Sizes in the header are cut
// down so that each run stays small. The
// last byte of the input also picks a refill at which the Cancel button is
// held (0: none).
#include "codec/internal/lzh_inline.h"
#include "codec/packed_file.h"
#include "codec/stored_copy.h"
#include "installer/run_state.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr std::int32_t MaxSize = 1 << 18;

bool FatalSeen = false;
int Boxes = 0;
bool OutBoxSeen = false;
int Polls = 0;
int CancelAt = 0;

void RecordFatal(int, const std::string&, const std::string&) { FatalSeen = true; }
void RecordBox(std::int16_t, std::int16_t, const std::string&, const std::string& title) {
    ++Boxes;
    if (title == "out") OutBoxSeen = true;
}
bool Stop() { return ++Polls == CancelAt; }

// Made afresh for every input and removed after it, so that nothing is
// left behind when the fuzzer ends.
const fs::path& Work() {
    static const fs::path work = fs::temp_directory_path() / ("mavo-fuzz-unpack-" + std::to_string(::getpid()));
    return work;
}

// The stream after the header, decoded in memory; past its end the reader
// gives nothing, or one bits.
std::string DecodeStream(const std::string& bytes, std::int32_t size, bool ones, LZHResult& result) {
    std::string out;
    std::size_t pos = 260;
    result = LZHUnpackWith(
        size,
        [&](void* d, std::uint16_t, std::uint16_t& got) {
            got = 0;
            if (pos < bytes.size()) {
                *static_cast<char*>(d) = bytes[pos++];
                got = 1;
            } else if (ones) {
                *static_cast<std::uint8_t*>(d) = 0xFF;
                got = 1;
            }
        },
        [&](const void* d, std::uint16_t n, std::uint16_t& put) {
            out.append(static_cast<const char*>(d), n);
            put = n;
        });
    return out;
}

std::string Contents(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<fs::path> Everything(const fs::path& root) {
    std::vector<fs::path> all;
    for (const auto& e : fs::recursive_directory_iterator(root)) all.push_back(e.path());
    return all;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fs::path& work = Work();
    fs::remove_all(work);
    fs::create_directories(work / "media");
    fs::create_directories(work / "out");
    std::string bytes(reinterpret_cast<const char*>(data), size);
    std::int32_t textsize = 0;
    if (bytes.size() >= 260) {
        textsize = static_cast<std::int32_t>(static_cast<std::uint8_t>(bytes[256]) |
                                             static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[257])) << 8 |
                                             static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[258])) << 16 |
                                             static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[259])) << 24);
        if (textsize > MaxSize) {
            textsize %= MaxSize + 1;
            for (int i = 0; i < 4; ++i) bytes[256 + i] = static_cast<char>(static_cast<std::uint32_t>(textsize) >> (8 * i));
        }
    }
    fs::path packed = work / "media" / "p.exZ";
    std::ofstream(packed, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));

    ResetForRun();
    PackedFileFatal = RecordFatal;
    PackedFileBox = RecordBox;
    PackedFileStop = Stop;
    FatalSeen = false;
    OutBoxSeen = false;
    Boxes = 0;
    Polls = 0;
    CancelAt = size > 0 ? data[size - 1] % 8 : 0;

    UnpackFile(packed.string(), (work / "out").string());

    const bool isStored = bytes.size() >= 260 && IsStoredField(reinterpret_cast<const std::uint8_t*>(bytes.data()));
    std::string stored = size > 0 ? bytes.substr(1, std::min<std::size_t>(static_cast<std::uint8_t>(bytes[0]), bytes.size() - 1)) : "";
    std::vector<fs::path> all = Everything(work);
    std::size_t expected = 3;  // media, media/p.exZ, out
    bool succeeded = !FatalSeen && !PackedFileStopped;
    if (succeeded) {
        // Only a header of 260 bytes and a plain stored name get here.
        if (size < 260 || !IsSafeStoredName(stored) || Boxes != 0) std::abort();
        // A name below folders makes them: one entry more for each.
        std::string path = stored;
        for (char& c : path)
            if (c == '\\') c = '/', ++expected;
        fs::path out = work / "out" / path;
        if (!fs::is_regular_file(out)) std::abort();
        if (textsize < 0 || fs::file_size(out) != static_cast<std::uintmax_t>(textsize)) std::abort();
        std::string written = Contents(out);
        if (isStored) {
            if (bytes.size() != 260 + static_cast<std::size_t>(textsize) || written != bytes.substr(260)) std::abort();
        } else {
            LZHResult whole = LZHDamaged;
            LZHResult withOnes = LZHDamaged;
            if (DecodeStream(bytes, textsize, false, whole) != written || whole != LZHDone) std::abort();
            if (DecodeStream(bytes, textsize, true, withOnes) != written || withOnes != LZHDone) std::abort();
        }
        expected += 1;
    }
    // A name that fits with the folder is not damaged; a stored file of the
    // right length, and a packed one of size 0, have nothing that can be
    // damaged once the header is good.
    const bool fits = (work / "out").string().size() + 1 + stored.size() <= 255;
    if (FatalSeen && size >= 260 && IsSafeStoredName(stored) && fits &&
        (isStored ? bytes.size() == 260 + static_cast<std::size_t>(textsize) : textsize == 0))
        std::abort();
    // A file given up on may leave the folders its name made, empty.
    if (!succeeded)
        for (const fs::path& p : all)
            if (fs::is_directory(p) && p.parent_path() != work && p != work / "out") ++expected;
    if (OutBoxSeen && !PackedFileStopped) std::abort();
    if (all.size() != expected) {
        for (const fs::path& p : all) std::fprintf(stderr, "left: %s\n", p.c_str());
        std::abort();
    }
    fs::remove_all(work);
    return 0;
}
