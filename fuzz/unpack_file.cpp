// UnpackFile on arbitrary packed files, written into a work folder of this
// process. Strict failures go to a hook that records them instead of ending
// the process. After every file: at most the stored name in the output
// folder (and only if the unpack succeeded), no temporary file, nothing
// written anywhere else, and an output of the size in the header (a last
// match may run up to 59 bytes past it). Sizes in the header are cut down
// so that each run stays small. The last byte of the input also picks a
// refill at which the Cancel button is held (0: none).
#include "installer/installer_state.h"
#include "installer/packed_file.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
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
std::int16_t Poll() { return ++Polls == CancelAt ? 2 : -1; }

// Made afresh for every input and removed after it, so that nothing is
// left behind when the fuzzer ends.
const fs::path& Work() {
    static const fs::path work = fs::temp_directory_path() / ("mavo-fuzz-unpack-" + std::to_string(::getpid()));
    return work;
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

    PackedFileFatal = RecordFatal;
    PackedFileBox = RecordBox;
    PackedFilePoll = Poll;
    CancelButtonId = 2;
    FatalSeen = false;
    OutBoxSeen = false;
    Boxes = 0;
    Polls = 0;
    CancelAt = size > 0 ? data[size - 1] % 8 : 0;

    UnpackFile(packed.string(), (work / "out").string());

    std::string stored = size > 0 ? bytes.substr(1, std::min<std::size_t>(static_cast<std::uint8_t>(bytes[0]), bytes.size() - 1)) : "";
    std::vector<fs::path> all = Everything(work);
    std::size_t expected = 3;  // media, media/p.exZ, out
    bool succeeded = !FatalSeen && !CancelRequested;
    if (succeeded) {
        // Only a header of 260 bytes and a plain stored name get here.
        if (size < 260 || !IsSafeStoredName(stored) || Boxes != 0) std::abort();
        fs::path out = work / "out" / stored;
        if (!fs::is_regular_file(out)) std::abort();
        std::uintmax_t want = textsize > 0 ? static_cast<std::uintmax_t>(textsize) : 0;
        std::uintmax_t got = fs::file_size(out);
        if (got < want || got > want + 59) std::abort();
        expected = 4;
    }
    if (FatalSeen && size >= 260 && IsSafeStoredName(stored) && textsize <= 0) std::abort();
    if (OutBoxSeen && !CancelRequested) std::abort();
    if (all.size() != expected) {
        for (const fs::path& p : all) std::fprintf(stderr, "left: %s\n", p.c_str());
        std::abort();
    }
    fs::remove_all(work);
    return 0;
}
