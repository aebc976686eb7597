// The scaler's share of a present where every pixel changes: the frame
// scaled to fit screens of several sizes, each call a frame that differs
// from the one before everywhere. Frames a second are in items_per_second;
// what is left of a present is the window system's copy.
#include "platform/frame_fit.h"
#include "platform/frame_scale.h"
#include "platform/frame_size.h"

#include "bench/bench_main.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

void BM_ScaleEveryPixel(benchmark::State& state) {
    const FrameFit fit = FitFrame(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    FrameScaler scaler;
    SetUpFrameScaler(scaler, fit);
    std::vector<std::uint32_t> out(static_cast<std::size_t>(fit.w) * fit.h);
    std::vector<std::uint16_t> frames[2];
    for (int f = 0; f < 2; ++f) {
        frames[f].resize(static_cast<std::size_t>(FrameWidth) * FrameHeight);
        // Stripes that shift by a pixel, as present_bench draws them.
        for (int y = 0; y < FrameHeight; ++y)
            for (int x = 0; x < FrameWidth; ++x)
                frames[f][static_cast<std::size_t>(y) * FrameWidth + x] = ((x + f) & 1) ? 0xF81F : 0x07E0;
    }
    int f = 0;
    for (auto _ : state) {
        ScaledRect r = ScaleFrame(scaler, frames[f].data(), out.data(), static_cast<std::size_t>(fit.w) * 4);
        benchmark::DoNotOptimize(r);
        f ^= 1;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ScaleEveryPixel)->Args({1024, 768})->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond);

}  // namespace

MAVO_BENCHMARK_MAIN()
