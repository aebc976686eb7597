// Where the frame goes on an output of any size: the largest scale that
// fits with the aspect kept, centred, the margins black. Both windows use
// this rule, and map mouse positions back through it, so that every click
// lands on the frame pixel under the pointer whatever the scale.
#pragma once

#include "platform/frame_size.h"

#include <cstdint>

struct FrameFit {
    // The frame's rectangle on the output, in output pixels.
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
    // The source's size (the frame's, 800 x 600).
    int srcW = FrameWidth;
    int srcH = FrameHeight;
    // Each source pixel an exact wholeScale x wholeScale block; 0 when the
    // scale is not a whole number.
    int wholeScale = 0;
};

// The fit of a srcW x srcH frame on an outW x outH output: s = min(outW /
// srcW, outH / srcH), the rectangle ((outW - srcW s) / 2, (outH - srcH s) / 2)
// of srcW s x srcH s, in whole pixels (the side that limits is the output's
// own, the other rounded to the nearest pixel). An empty output (or source)
// gives an empty rectangle.
FrameFit FitFrame(int outW, int outH, int srcW = FrameWidth, int srcH = FrameHeight);

// The frame pixel under output pixel (ox, oy), clamped to the frame (so a
// point in a margin gives the nearest edge pixel). Returns whether the
// point is on the frame's rectangle. An empty fit gives (0, 0) and false.
bool FramePointFromOutput(const FrameFit& fit, int ox, int oy, int& fx, int& fy);

// Whether the fit puts the frame on the output pixel for pixel.
inline bool FitIsIdentity(const FrameFit& fit, int outW, int outH) {
    return fit.x == 0 && fit.y == 0 && fit.w == fit.srcW && fit.h == fit.srcH && outW == fit.srcW &&
           outH == fit.srcH;
}
