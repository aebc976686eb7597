// The rows of a frame that a present shows: top to bottom, inclusive;
// none when top is below bottom.
#pragma once

#include <cstdint>

struct FrameRows {
    std::int32_t top;
    std::int32_t bottom;
};
