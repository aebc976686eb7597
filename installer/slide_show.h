// The copy page's slide show: which picture goes with the share of the
// copy done. Shared with mavo-media's preview, which must know the
// pictures a run will show before it runs.
#pragma once

#include "platform/rounding.h"

#include <cstdint>

// The picture (from 1) for done of total records copied, of count
// pictures: count + 1 once the copy is done. total must be above 0; a
// done past total (a file that grew since it was counted) counts as total.
inline int SlideForShare(std::int64_t done, std::int64_t total, int count) {
    double fraction = static_cast<double>(done) / static_cast<double>(total);
    if (fraction > 1) fraction = 1;
    return static_cast<int>(RoundHalfEven(fraction * count)) + 1;
}
