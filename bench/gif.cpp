// Decoding a 500 x 300 GIF onto the screen, next to giflib decoding the
// same file, and a screen full of text.
#include "graphics/drawing.h"
#include "graphics/fonts.h"
#include "graphics/gif_decoder.h"
#include "platform/engine.h"

#include "bench/bench_main.h"

#include <benchmark/benchmark.h>
#include <gif_lib.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// The generator, the pixel counts and the screen copy all use this one size. Drawn at (50, 50),
// the picture covers x 50 to 549 and y 50 to 349, so it lies wholly inside the 800 x 600 screen.
constexpr int PictureWidth = 500, PictureHeight = 300;

// Google Benchmark may enter a case several times while it settles the iteration count, and
// several cases draw, so the flag keeps the start to one per process. It is called from the cases
// rather than from main, so a run filtered to the plain giflib case never starts the graphics.
void StartOnce() {
    static bool started = false;
    if (started) return;
    started = true;
    InitRuntime();
    StartGraphics();
}

// A picture in 256 colours with the smooth shading and the grain of a
// product photo, written by giflib.
const std::string& PicturePath() {
    // The path doubles as the "already written" mark: the first call makes the file, and later
    // calls return before touching giflib.
    static std::string path;
    if (!path.empty()) return path;
    path = "/tmp/mavo-bench-" + std::to_string(getpid()) + ".gif";
    std::vector<GifColorType> colors(256);
    // Red rises, blue falls and green runs through its range three times: entry 100 is (100, 44,
    // 155), as 300 & 255 is 44.
    for (int i = 0; i < 256; ++i)
        colors[i] = {static_cast<GifByteType>(i), static_cast<GifByteType>((i * 3) & 255),
                     static_cast<GifByteType>(255 - i)};
    int error = 0;
    // The false lets giflib overwrite a file left under the same name.
    GifFileType* g = EGifOpenFileName(path.c_str(), false, &error);
    ColorMapObject* map = GifMakeMapObject(256, colors.data());
    EGifPutScreenDesc(g, PictureWidth, PictureHeight, 8, 0, map);
    // The null map means the image has no colours of its own and uses the screen's map, which is
    // why the slurp-to-screen case reads SColorMap.
    EGifPutImageDesc(g, 0, 0, PictureWidth, PictureHeight, false, nullptr);
    // The fixed seed gives the same grain, and so the same picture, in every run.
    std::mt19937 rng(1);
    std::vector<GifPixelType> row(PictureWidth);
    // The index is cut to a byte, so the shading wraps into bands: at (100, 100) it is 66 + 50 =
    // 116 plus a grain of 0 to 3, while at (499, 299) 1128 + 746 = 1874 becomes 82 plus the grain.
    for (int y = 0; y < PictureHeight; ++y) {
        for (int x = 0; x < PictureWidth; ++x)
            row[x] = static_cast<GifPixelType>((x * x + y * y) / 300 + (x * y) / 200 + rng() % 4);
        EGifPutLine(g, row.data(), PictureWidth);
    }
    EGifCloseFile(g, &error);
    // giflib made its own copy of the map for the file, so this one still has to be freed here.
    GifFreeMapObject(map);
    // Registered after path was constructed, so the handler runs before path is destroyed. Its
    // call to PicturePath finds the name set and writes nothing.
    std::atexit([] { std::remove(PicturePath().c_str()); });
    return path;
}

void BM_DrawGif500x300(benchmark::State& state) {
    StartOnce();
    const std::string& path = PicturePath();
    for (auto _ : state) {
        DrawGif(50, 50, path);
        // Index 50 * 800 + 50 is the picture's top left pixel.
        benchmark::DoNotOptimize(WorkSurface.pixels[50 * 800 + 50]);
    }
    state.SetItemsProcessed(state.iterations() * PictureWidth * PictureHeight);
}
BENCHMARK(BM_DrawGif500x300)->Unit(benchmark::kMicrosecond);

// giflib's whole-file decode into its own index raster.
void BM_GiflibSlurp500x300(benchmark::State& state) {
    const std::string& path = PicturePath();
    for (auto _ : state) {
        int error = 0;
        // Opened afresh in each iteration because a slurp reads the handle to its end; opening and
        // closing are therefore part of the time.
        GifFileType* g = DGifOpenFileName(path.c_str(), &error);
        DGifSlurp(g);
        // Must come before DGifCloseFile, which frees the raster.
        benchmark::DoNotOptimize(g->SavedImages[0].RasterBits[0]);
        DGifCloseFile(g, &error);
    }
    state.SetItemsProcessed(state.iterations() * PictureWidth * PictureHeight);
}
BENCHMARK(BM_GiflibSlurp500x300)->Unit(benchmark::kMicrosecond);

// The same, then each index put on the screen as our decoder does.
void BM_GiflibSlurpToScreen500x300(benchmark::State& state) {
    StartOnce();
    const std::string& path = PicturePath();
    for (auto _ : state) {
        int error = 0;
        GifFileType* g = DGifOpenFileName(path.c_str(), &error);
        DGifSlurp(g);
        const SavedImage& im = g->SavedImages[0];
        const ColorMapObject* map = g->SColorMap;
        // With 256 entries, no byte-sized index can fall outside the table. Converting here costs
        // 256 conversions a picture instead of one for each of the 150,000 pixels.
        Color16 table[256] = {};
        for (int i = 0; i < map->ColorCount; ++i)
            table[i] = RgbToColor16(map->Colors[i].Red, map->Colors[i].Green, map->Colors[i].Blue);
        // The raster is row after row without padding: index 502 is x 2, y 1, and lands on the
        // screen at (52, 51).
        for (int y = 0; y < PictureHeight; ++y)
            for (int x = 0; x < PictureWidth; ++x)
                PutPixel(static_cast<std::int16_t>(50 + x), static_cast<std::int16_t>(50 + y),
                         table[im.RasterBits[y * PictureWidth + x]]);
        DGifCloseFile(g, &error);
        benchmark::DoNotOptimize(WorkSurface.pixels[50 * 800 + 50]);
    }
    state.SetItemsProcessed(state.iterations() * PictureWidth * PictureHeight);
}
BENCHMARK(BM_GiflibSlurpToScreen500x300)->Unit(benchmark::kMicrosecond);

// 37 lines of 100 characters: the whole 800 x 600 screen.
std::vector<std::string> ScreenOfText() {
    std::vector<std::string> lines;
    for (int r = 0; r < 37; ++r) {
        std::string line;
        // Runs through the printable characters 32 to 126. 100 % 95 is 5, so each line starts five
        // characters after the one above and the lines differ.
        for (int i = 0; i < 100; ++i) line += static_cast<char>(32 + (r * 100 + i) % 95);
        lines.push_back(line);
    }
    return lines;
}

void BM_ScreenOfTextBuiltin(benchmark::State& state) {
    StartOnce();
    const std::vector<std::string> lines = ScreenOfText();
    for (auto _ : state) {
        for (std::size_t r = 0; r < lines.size(); ++r)
            DrawTextBuiltin(0, static_cast<std::int16_t>(r * 16), lines[r], ColorWhite);
        benchmark::DoNotOptimize(WorkSurface.pixels[0]);
    }
    // 37 lines of 100 characters, so the rate is in characters a second.
    state.SetItemsProcessed(state.iterations() * 3700);
}
BENCHMARK(BM_ScreenOfTextBuiltin)->Unit(benchmark::kMicrosecond);

void BM_ScreenOfTextLoaded(benchmark::State& state) {
    StartOnce();
    // Fills LoadedFont with the built-in glyphs before the timing, so the case needs no font file.
    std::copy(BuiltinFont, BuiltinFont + FontBytes, LoadedFont);
    const std::vector<std::string> lines = ScreenOfText();
    for (auto _ : state) {
        for (std::size_t r = 0; r < lines.size(); ++r)
            DrawText(0, static_cast<std::int16_t>(r * 16), lines[r], ColorWhite);
        benchmark::DoNotOptimize(WorkSurface.pixels[0]);
    }
    state.SetItemsProcessed(state.iterations() * 3700);
}
BENCHMARK(BM_ScreenOfTextLoaded)->Unit(benchmark::kMicrosecond);

void BM_ScreenOfTextOpaque(benchmark::State& state) {
    StartOnce();
    std::copy(BuiltinFont, BuiltinFont + FontBytes, LoadedFont);
    const std::vector<std::string> lines = ScreenOfText();
    for (auto _ : state) {
        // Each line starts one pixel up and left of its place in the other two text cases: the
        // first at (-1, -1), the last at y 575.
        for (std::size_t r = 0; r < lines.size(); ++r)
            DrawTextOpaque(-1, static_cast<std::int16_t>(r * 16 - 1), lines[r], ColorWhite, ColorBlack);
        benchmark::DoNotOptimize(WorkSurface.pixels[0]);
    }
    state.SetItemsProcessed(state.iterations() * 3700);
}
BENCHMARK(BM_ScreenOfTextOpaque)->Unit(benchmark::kMicrosecond);

}  // namespace

MAVO_BENCHMARK_MAIN()
