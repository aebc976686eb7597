/*
 * FitFrame finds the side that limits the scale, derives the other and centres the rectangle;
 * FramePointFromOutput takes one output point back through it.
 */
#include "platform/frame_fit.h"

#include <algorithm>

FrameFit FitFrame(int outW, int outH, int srcW, int srcH) {
    FrameFit f;
    f.srcW = srcW;
    f.srcH = srcH;
    if (outW <= 0 || outH <= 0 || srcW <= 0 || srcH <= 0) {
        f.srcW = std::max(srcW, 0);
        f.srcH = std::max(srcH, 0);
        return f;
    }
    const std::int64_t W = outW, H = outH, sw = srcW, sh = srcH;
    std::int64_t w, h;
    // Compares W / sw with H / sh without dividing. For 800 x 600 on 1920 x 1080, 1152000 exceeds
    // 864000, so the height limits and w = 1728600 / 1200 = 1440.
    if (W * sh <= H * sw) {
        // The width limits: all of it, the height rounded (halves up).
        w = W;
        h = (2 * W * sh + sw) / (2 * sw);
    } else {
        h = H;
        w = (2 * H * sw + sh) / (2 * sh);
    }
    // An extreme aspect can round a side to 0; it keeps one pixel.
    w = std::clamp<std::int64_t>(w, 1, W);
    h = std::clamp<std::int64_t>(h, 1, H);
    f.w = static_cast<int>(w);
    f.h = static_cast<int>(h);
    f.x = static_cast<int>((W - w) / 2);
    f.y = static_cast<int>((H - h) / 2);
    if (w % sw == 0 && h % sh == 0 && w / sw == h / sh) f.wholeScale = static_cast<int>(w / sw);
    return f;
}

bool FramePointFromOutput(const FrameFit& fit, int ox, int oy, int& fx, int& fy) {
    fx = fy = 0;
    if (fit.w <= 0 || fit.h <= 0 || fit.srcW <= 0 || fit.srcH <= 0) return false;
    const std::int64_t dx = static_cast<std::int64_t>(ox) - fit.x, dy = static_cast<std::int64_t>(oy) - fit.y;
    const bool inside = dx >= 0 && dy >= 0 && dx < fit.w && dy < fit.h;
    // The source pixel under the output pixel's centre.
    const std::int64_t cx = std::clamp<std::int64_t>(dx, 0, fit.w - 1), cy = std::clamp<std::int64_t>(dy, 0, fit.h - 1);
    // With 800 source pixels on 1440, cx = 1 gives 2400 / 2880 = 0 and cx = 2 gives 4000 / 2880 =
    // 1.
    fx = static_cast<int>(std::min<std::int64_t>((2 * cx + 1) * fit.srcW / (2 * fit.w), fit.srcW - 1));
    fy = static_cast<int>(std::min<std::int64_t>((2 * cy + 1) * fit.srcH / (2 * fit.h), fit.srcH - 1));
    return inside;
}
