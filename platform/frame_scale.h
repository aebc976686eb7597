// The RGB565 frame scaled to 32-bit XRGB output pixels (0x00RRGGBB) at its
// fitted rectangle, for both windows.
//
// At a whole scale each frame pixel becomes an exact s x s block. At any
// other scale an output pixel is the average of the frame pixels it covers,
// each weighted by the area it covers ("sharp bilinear"): inside one frame
// pixel it is that pixel exactly, so only the pixel edges blend and the
// bitmap text stays crisp. The weights of every output column and row are
// worked out once.
//
// Only what changed since the last call is scaled again: the frame is
// compared with a copy of the one scaled before, and the caller is told
// which output rectangle to show.
#pragma once

#include "platform/frame_fit.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// A rectangle of the output, relative to the fit's top-left corner.
struct ScaledRect {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
};

// The frame pixels that one output column (or row) covers: count of them
// from first, with weights out of 256 that add up to 256.
struct ScaleTaps {
    std::vector<int> first;
    std::vector<int> count;
    std::vector<int> weightAt;  // where the output pixel's weights start
    std::vector<std::uint16_t> weights;
    // For each frame column (row): the output columns (rows) that cover it.
    std::vector<int> outFirst;
    std::vector<int> outLast;
    int maxCount = 1;
};

struct FrameScaler {
    FrameFit fit;
    ScaleTaps cols;
    ScaleTaps rows;
    std::vector<std::uint16_t> last;   // the frame scaled last
    bool haveLast = false;
    std::vector<std::uint32_t> band;   // frame rows scaled across, one slot per row tap
    std::vector<int> bandRow;          // which frame row each slot holds
    std::vector<const std::uint32_t*> bandPtr;
    std::vector<std::uint32_t> wide;   // one frame row widened to 0x00RRGGBB
};

// Gets the scaler ready for a fit; the first call of ScaleFrame after it
// scales the whole frame.
void SetUpFrameScaler(FrameScaler& scaler, const FrameFit& fit);

// Scales what changed since the last call (everything on the first) from
// frame (fit.srcW x fit.srcH, no gap between rows) into out, which points
// at the fit's top-left output pixel, rows pitch bytes apart. Returns the
// output rectangle that was written (empty when nothing changed). When the
// caller knows that only the rows firstRow..lastRow can have been written
// since the last call, only they are compared.
ScaledRect ScaleFrame(FrameScaler& scaler, const std::uint16_t* frame, std::uint32_t* out, std::size_t pitch,
                      int firstRow = 0, int lastRow = 1 << 30);

// The next ScaleFrame scales the whole frame (the output was lost or cleared).
void ForgetScaledFrame(FrameScaler& scaler);
