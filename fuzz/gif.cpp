// Fuzz target: the GIF decoder on arbitrary bytes, straight from memory,
// drawn into the frame buffer (a tracked block, so a stray write shows
// under ASan). A cut anywhere is a status, so any input is taken as it is.
#include "fuzz/fuzz_support.h"
#include "graphics/drawing.h"
#include "graphics/gif_decoder.h"
#include "platform/engine.h"
#include "platform/standin/sim_device.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    StartEngineOnce();
    // Positions and the key vary with the input so that clipping on every
    // side is exercised too.
    auto x = static_cast<std::int16_t>(static_cast<int>(size % 1013) - 200);
    auto y = static_cast<std::int16_t>(static_cast<int>((size / 7) % 811) - 200);
    std::int32_t before = TrackedBytes;
    {
        // The colours carry over from one input to the next, as the
        // installer's do from one picture to the next.
        static GifColourTable colours;
        GifMemorySource source(data, size);
        GifPicture picture;
        ReadGifPicture(source, colours, picture);
        DrawGifPicture(picture, x, y, (size & 1) ? GifKeyIndex : -1);
    }
    if (TrackedBytes != before) __builtin_trap();  // work areas must always be released
    return 0;
}
