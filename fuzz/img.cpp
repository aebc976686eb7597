// Fuzz target: DrawImgFile on arbitrary files and parameters. The first 11
// bytes of the input choose the position, size, colour offset and key; the
// rest is the file. The size is kept within what the file holds, since a
// short file ends the program by design (a run-time I/O error), which is
// tested elsewhere and would only stop the fuzzer here.
#include "fuzz/fuzz_support.h"
#include "graphics/drawing.h"
#include "graphics/img_picture.h"
#include "platform/engine.h"
#include "platform/standin/sim_device.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

std::int16_t Int16(const std::uint8_t* p) { return static_cast<std::int16_t>(p[0] | (p[1] << 8)); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 11) return 0;
    StartEngineOnce();
    std::int16_t x = Int16(data), y = Int16(data + 2);
    std::uint16_t offset = static_cast<std::uint16_t>(Int16(data + 4));
    // Keys: negative, a stored value, or one past every stored value.
    std::int32_t key = data[6] < 64 ? -1 : data[6] < 192 ? Int16(data + 7) & 0xFFFF : 65536 + data[8];
    const std::uint8_t* file = data + 11;
    std::size_t pixels = (size - 11) / 2;
    // Widths up to past the row buffer; a height that fits the file.
    std::int32_t width = data[10] < 8 ? -static_cast<std::int32_t>(data[10]) : (data[9] | (data[10] << 8)) % 2200;
    std::int32_t height = width > 0 ? static_cast<std::int32_t>(pixels / static_cast<std::size_t>(width)) : data[9];
    if (height > 32767) height = 32767;
    static const std::string name = FuzzScratchFile("img") + ".img";
    std::FILE* f = std::fopen(name.c_str(), "wb");
    if (f == nullptr) return 0;
    std::fwrite(file, 1, size - 11, f);
    std::fclose(f);
    DrawImgFile(x, y, static_cast<std::int16_t>(width), static_cast<std::int16_t>(height), name, offset, key);
    return 0;
}
