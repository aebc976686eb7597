// ParseChecksumList on any bytes. The reader takes exactly what the writer
// writes, so a text it accepts is the writer's text of what it read, byte
// for byte; and a list it accepts stops being one when any single byte of
// it changes (here the byte and the change the input itself picks).
#include "installer/run_state.h"
#include "platform/standin/sim_device.h"
#include "codec/checksum_list.h"

#include <cstdint>
#include <cstdlib>
#include <string>

// The program's state as at its start, as every program starts.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    sim::Reset();
    ResetForRun();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    ChecksumList list;
    std::string why;
    if (!ParseChecksumList(text, list, why)) {
        if (why.empty() || !list.entries.empty()) std::abort();
        for (unsigned char c : why)
            if (c < 32 || c >= 127) std::abort();
        return 0;
    }
    if (FormatChecksumList(list) != text) std::abort();
    for (const ChecksumEntry& e : list.entries)
        if (FindChecksum(list, e.name) != &e) std::abort();
    // Also every change of the same byte would do; one a run keeps it fast.
    std::size_t at = (size > 0 ? data[size / 2] * 131u : 0) % (size == 0 ? 1 : size);
    std::string changed = text;
    changed[at] = static_cast<char>(changed[at] ^ (1 + data[0] % 255));
    ChecksumList other;
    if (ParseChecksumList(changed, other, why)) std::abort();
    return 0;
}
