// Fuzz target: the GIF decoder on arbitrary files, drawn into the frame
// buffer (a tracked block, so a stray write shows under ASan).
//
// The decoder reads some bytes strictly: the end of the file there ends the
// program with a run-time I/O error, which would stop the fuzzer at once.
// The input is therefore followed by a tail that lets every strict read
// succeed: zeros (stray bytes between blocks, terminators of sub-block
// runs, an empty sub-block inside picture data) and the trailer. The tail
// is longer than the most a colour table or an image descriptor with its
// table and one sub-block can swallow, so the trailer is always reached.
#include "fuzz/fuzz_support.h"
#include "graphics/drawing.h"
#include "graphics/gif_decoder.h"
#include "platform/engine.h"
#include "platform/standin/sim_device.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::size_t TailZeros = 1100;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    StartEngineOnce();
    static const std::string name = FuzzScratchFile("gif") + ".gif";
    std::FILE* f = std::fopen(name.c_str(), "wb");
    if (f == nullptr) return 0;
    std::vector<std::uint8_t> tail(TailZeros, 0);
    tail.push_back(0x3B);
    std::fwrite(data, 1, size, f);
    std::fwrite(tail.data(), 1, tail.size(), f);
    std::fclose(f);
    // Positions and the key vary with the input so that clipping on every
    // side is exercised too.
    auto x = static_cast<std::int16_t>(static_cast<int>(size % 1013) - 200);
    auto y = static_cast<std::int16_t>(static_cast<int>((size / 7) % 811) - 200);
    std::int32_t before = TrackedBytes;
    DecodeGif(x, y, (size & 1) ? GifKeyIndex : -1, name);
    if (TrackedBytes != before) __builtin_trap();  // work areas must always be released
    return 0;
}
