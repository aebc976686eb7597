#include "platform/frame_scale.h"

#include "platform/rgb565.h"

#include <algorithm>
#include <cstring>

namespace {

// The taps of n output pixels over m source pixels. Output pixel i covers
// source [i m / n, (i + 1) m / n); in units of 1/n source pixel that is
// [i m, (i + 1) m), and source pixel j is [j n, (j + 1) n). The weights come
// from the rounded running total of the coverage, so that they add up to
// 256 exactly and a solid area stays its colour.
void PlanTaps(ScaleTaps& t, int n, int m) {
    t = ScaleTaps{};
    t.first.resize(n);
    t.count.resize(n);
    t.weightAt.resize(n);
    t.outFirst.assign(m, n);
    t.outLast.assign(m, -1);
    const std::int64_t N = n, M = m;
    for (int i = 0; i < n; ++i) {
        const std::int64_t a = i * M, b = (i + 1) * M;  // the footprint
        const int j0 = static_cast<int>(a / N);
        const int j1 = static_cast<int>(std::min<std::int64_t>((b - 1) / N, M - 1));
        t.first[i] = j0;
        t.weightAt[i] = static_cast<int>(t.weights.size());
        int prev = 0, taken = 0;
        for (int j = j0; j <= j1; ++j) {
            const std::int64_t covered = std::min(b, (j + 1) * N) - a;  // running total
            const int upTo = j == j1 ? 256 : static_cast<int>((covered * 256 + M / 2) / M);
            const int w = upTo - prev;
            prev = upTo;
            if (w == 0 && (j == j0 || j == j1)) {
                // A sliver too thin to count: leave it out.
                if (j == j0) t.first[i] = j0 + 1;
                continue;
            }
            t.weights.push_back(static_cast<std::uint16_t>(w));
            ++taken;
            t.outFirst[j] = std::min(t.outFirst[j], i);
            t.outLast[j] = std::max(t.outLast[j], i);
        }
        t.count[i] = taken;
        t.maxCount = std::max(t.maxCount, taken);
    }
    // A source pixel that no output pixel counts (far down-scaling drops
    // slivers) still maps to the output pixels around it.
    for (int j = 1; j < m; ++j)
        if (t.outLast[j] < 0) t.outLast[j] = t.outLast[j - 1];
    for (int j = m - 2; j >= 0; --j)
        if (t.outFirst[j] == n) t.outFirst[j] = t.outFirst[j + 1];
}

inline std::uint32_t Blend(std::uint32_t rb, std::uint32_t g) {
    return (((rb + 0x00800080u) >> 8) & 0x00FF00FFu) | (((g + 0x00008000u) >> 8) & 0x0000FF00u);
}

// Frame row r scaled across, output columns [x0, x1).
void ScaleRow(FrameScaler& s, const std::uint16_t* src, std::uint32_t* out, int x0, int x1) {
    const ScaleTaps& c = s.cols;
    if (c.maxCount <= 2) {
        // Scaled up: each output pixel covers one frame pixel or the edge
        // of two. The frame pixels it can take are widened once each.
        const int j0 = c.first[x0], j1 = std::min(c.first[x1 - 1] + 1, s.fit.srcW - 1);
        std::uint32_t* wide = s.wide.data();
        for (int j = j0; j <= j1; ++j) wide[j] = WidenRgb565ToXrgb(src[j]);
        for (int x = x0; x < x1; ++x) {
            const std::uint32_t p = wide[c.first[x]];
            if (c.count[x] == 1) {
                out[x] = p;
                continue;
            }
            const std::uint32_t q = wide[c.first[x] + 1];
            if (p == q) {
                out[x] = p;
                continue;
            }
            const std::uint16_t* w = &c.weights[c.weightAt[x]];
            out[x] = Blend((p & 0x00FF00FFu) * w[0] + (q & 0x00FF00FFu) * w[1],
                           (p & 0x0000FF00u) * w[0] + (q & 0x0000FF00u) * w[1]);
        }
        return;
    }
    for (int x = x0; x < x1; ++x) {
        const int n = c.count[x];
        const std::uint16_t* p = src + c.first[x];
        if (n == 1) {
            out[x] = WidenRgb565ToXrgb(p[0]);
            continue;
        }
        const std::uint16_t* w = &c.weights[c.weightAt[x]];
        std::uint32_t rb = 0, g = 0;
        for (int k = 0; k < n; ++k) {
            const std::uint32_t v = WidenRgb565ToXrgb(p[k]);
            rb += (v & 0x00FF00FFu) * w[k];
            g += (v & 0x0000FF00u) * w[k];
        }
        out[x] = Blend(rb, g);
    }
}

// The scaled-across row of frame row r, made once a call.
const std::uint32_t* BandRow(FrameScaler& s, const std::uint16_t* frame, int r, int x0, int x1) {
    const int slot = r % s.rows.maxCount;
    std::uint32_t* row = &s.band[static_cast<std::size_t>(slot) * s.fit.w];
    if (s.bandRow[slot] != r) {
        ScaleRow(s, frame + static_cast<std::size_t>(r) * s.fit.srcW, row, x0, x1);
        s.bandRow[slot] = r;
    }
    return row;
}

// The frame's rectangle that differs from the last one; false if none.
bool ChangedRect(const FrameScaler& s, const std::uint16_t* frame, int firstRow, int lastRow, int& c0, int& c1,
                 int& r0, int& r1) {
    const int W = s.fit.srcW, H = s.fit.srcH;
    if (!s.haveLast) {
        c0 = 0, c1 = W - 1, r0 = 0, r1 = H - 1;
        return true;
    }
    const int end = std::min(lastRow, H - 1);
    const std::size_t rowBytes = static_cast<std::size_t>(W) * 2;
    r0 = std::max(firstRow, 0);
    while (r0 <= end && std::memcmp(frame + static_cast<std::size_t>(r0) * W, &s.last[static_cast<std::size_t>(r0) * W], rowBytes) == 0) ++r0;
    if (r0 > end) return false;
    r1 = end;
    while (std::memcmp(frame + static_cast<std::size_t>(r1) * W, &s.last[static_cast<std::size_t>(r1) * W], rowBytes) == 0) --r1;
    c0 = W;
    c1 = -1;
    for (int r = r0; r <= r1; ++r) {
        const std::uint16_t* a = frame + static_cast<std::size_t>(r) * W;
        const std::uint16_t* b = &s.last[static_cast<std::size_t>(r) * W];
        int x = 0;
        while (x < c0 && a[x] == b[x]) ++x;
        if (x == W) continue;  // this row is the same
        c0 = std::min(c0, x);
        int y = W - 1;
        while (y > c1 && a[y] == b[y]) --y;
        c1 = std::max(c1, y);
    }
    return true;
}

}  // namespace

void SetUpFrameScaler(FrameScaler& s, const FrameFit& fit) {
    s = FrameScaler{};
    s.fit = fit;
    if (fit.w <= 0 || fit.h <= 0 || fit.srcW <= 0 || fit.srcH <= 0) return;
    PlanTaps(s.cols, fit.w, fit.srcW);
    PlanTaps(s.rows, fit.h, fit.srcH);
    s.last.assign(static_cast<std::size_t>(fit.srcW) * fit.srcH, 0);
    s.band.assign(static_cast<std::size_t>(s.rows.maxCount) * fit.w, 0);
    s.bandRow.assign(s.rows.maxCount, -1);
    s.bandPtr.assign(s.rows.maxCount, nullptr);
    s.wide.assign(static_cast<std::size_t>(fit.srcW), 0);
}

void ForgetScaledFrame(FrameScaler& s) { s.haveLast = false; }

ScaledRect ScaleFrame(FrameScaler& s, const std::uint16_t* frame, std::uint32_t* out, std::size_t pitch,
                      int firstRow, int lastRow) {
    ScaledRect done;
    if (frame == nullptr || out == nullptr || s.fit.w <= 0 || s.fit.h <= 0 || s.last.empty()) return done;
    int c0, c1, r0, r1;
    if (!ChangedRect(s, frame, firstRow, lastRow, c0, c1, r0, r1)) return done;
    // The output pixels that cover the changed frame pixels.
    const int x0 = s.cols.outFirst[c0], x1 = s.cols.outLast[c1] + 1;
    const int y0 = s.rows.outFirst[r0], y1 = s.rows.outLast[r1] + 1;
    const std::size_t W = static_cast<std::size_t>(s.fit.srcW);
    if (x1 <= x0 || y1 <= y0) {
        // Too small a change to show at this scale.
        std::memcpy(&s.last[r0 * W], frame + r0 * W, (r1 - r0 + 1) * W * 2);
        s.haveLast = true;
        return done;
    }
    std::fill(s.bandRow.begin(), s.bandRow.end(), -1);
    auto* base = reinterpret_cast<std::uint8_t*>(out);
    const std::size_t spanBytes = static_cast<std::size_t>(x1 - x0) * 4;
    for (int y = y0; y < y1; ++y) {
        std::uint32_t* row = reinterpret_cast<std::uint32_t*>(base + static_cast<std::size_t>(y) * pitch);
        const int n = s.rows.count[y], first = s.rows.first[y];
        if (n == 1) {
            std::memcpy(row + x0, BandRow(s, frame, first, x0, x1) + x0, spanBytes);
            continue;
        }
        const std::uint16_t* w = &s.rows.weights[s.rows.weightAt[y]];
        if (n == 2) {
            const std::uint32_t* a = BandRow(s, frame, first, x0, x1);
            const std::uint32_t* b = BandRow(s, frame, first + 1, x0, x1);
            const std::uint32_t wa = w[0], wb = w[1];
            for (int x = x0; x < x1; ++x) {
                const std::uint32_t p = a[x], q = b[x];
                if (p == q) {
                    row[x] = p;
                    continue;
                }
                row[x] = Blend((p & 0x00FF00FFu) * wa + (q & 0x00FF00FFu) * wb,
                               (p & 0x0000FF00u) * wa + (q & 0x0000FF00u) * wb);
            }
            continue;
        }
        for (int k = 0; k < n; ++k) s.bandPtr[k] = BandRow(s, frame, first + k, x0, x1);
        for (int x = x0; x < x1; ++x) {
            std::uint32_t rb = 0, g = 0;
            for (int k = 0; k < n; ++k) {
                const std::uint32_t v = s.bandPtr[k][x];
                rb += (v & 0x00FF00FFu) * w[k];
                g += (v & 0x0000FF00u) * w[k];
            }
            row[x] = Blend(rb, g);
        }
    }
    std::memcpy(&s.last[r0 * W], frame + r0 * W, (r1 - r0 + 1) * W * 2);
    s.haveLast = true;
    done = {x0, y0, x1 - x0, y1 - y0};
    return done;
}
