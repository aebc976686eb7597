// The frame buffer notes the rows each drawing writes, and the Windows
// presentation compares only those: a write that is not noted would leave
// stale pixels on the screen. Each drawing here is checked against a
// snapshot of the frame before it: every row that differs must be noted.
#include "graphics/drawing.h"
#include "installer/run_state.h"
#include "platform/frame_scale.h"
#include "platform/surface.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

struct FrameRowNotes : ::testing::Test {
    void SetUp() override {
        ResetForRun();
        CreateSurface(WorkSurface, FrameWidth, FrameHeight, true);
    }
    void TearDown() override { FreeSurface(WorkSurface); }
};

std::vector<Color16> Snapshot() {
    return std::vector<Color16>(WorkSurface.pixels, WorkSurface.pixels + FrameWidth * FrameHeight);
}

}  // namespace

TEST_F(FrameRowNotes, EveryDrawingNotesTheRowsItWrites) {
    Surface piece;
    CreateSurface(piece, 30, 20, false);
    for (int i = 0; i < 30 * 20; ++i) piece.pixels[i] = static_cast<Color16>(i * 77 + 1);
    SavedRegion saved;
    struct Case {
        const char* what;
        std::function<void()> draw;
    };
    const Case cases[] = {
        {"a pixel", [] { FramePutPixel(5, 7, 0xFFFF); }},
        {"a pixel through the surface", [] { SurfacePutPixel(WorkSurface, 9, 300, 0x1234); }},
        {"a row", [] { FrameHLine(10, 100, 400, 0xF800); }},
        {"a column", [] { FrameVLine(20, 50, 550, 0x07E0); }},
        {"a column off the bottom", [] { FrameVLine(30, 590, 700, 0x001F); }},
        {"a line", [] { FrameLine(0, 599, 799, 0, 0xFFE0); }},
        {"surface lines", [] {
             SurfaceHLine(WorkSurface, 3, 90, 420, 0x0F0F);
             SurfaceVLine(WorkSurface, 44, 210, 260, 0xF0F0);
             SurfaceLine(WorkSurface, 100, 130, 140, 170, 0x3333);
         }},
        {"a picture put", [&] { SurfacePut(WorkSurface, piece, 500, 333); }},
        {"a box", [] { FillBoxColor(200, 480, 260, 520, 0x7BEF); }},
        {"a frame", [] { DrawSunkenFrame(300, 20, 500, 80); }},
        {"a region saved and put back elsewhere", [&] {
             SaveRegion(10, 10, 60, 40, saved);
             RestoreRegion(600, 560, saved);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Something to differ from, so that every write shows.
        for (int i = 0; i < FrameWidth * FrameHeight; ++i) WorkSurface.pixels[i] = static_cast<Color16>(i * 13 + 5);
        const std::vector<Color16> before = Snapshot();
        ForgetFrameRows();
        c.draw();
        const std::vector<Color16> after = Snapshot();
        int changed = 0;
        for (int y = 0; y < FrameHeight; ++y)
            for (int x = 0; x < FrameWidth; ++x)
                if (after[static_cast<std::size_t>(y) * FrameWidth + x] != before[static_cast<std::size_t>(y) * FrameWidth + x]) {
                    ++changed;
                    ASSERT_TRUE(y >= FrameChangedTop && y <= FrameChangedBottom)
                        << "row " << y << " written, noted " << FrameChangedTop << ".." << FrameChangedBottom;
                }
        EXPECT_GT(changed, 0);
    }
    FreeSurface(piece);
}

// A scaler told which rows can have changed finds changes there and
// leaves the rest of the frame alone.
TEST(FrameRowsScaled, OnlyTheRowsGivenAreCompared) {
    FrameFit fit = FitFrame(1920, 1080);
    FrameScaler s;
    SetUpFrameScaler(s, fit);
    std::vector<std::uint16_t> frame(static_cast<std::size_t>(FrameWidth) * FrameHeight, 0x1111);
    std::vector<std::uint32_t> out(static_cast<std::size_t>(fit.w) * fit.h, 0);
    const std::size_t pitch = static_cast<std::size_t>(fit.w) * 4;
    ScaleFrame(s, frame.data(), out.data(), pitch);
    frame[static_cast<std::size_t>(300) * FrameWidth + 400] = 0xF800;
    EXPECT_EQ(ScaleFrame(s, frame.data(), out.data(), pitch, 0, 299).w, 0);
    ScaledRect r = ScaleFrame(s, frame.data(), out.data(), pitch, 290, 310);
    EXPECT_GT(r.w * r.h, 0);
    EXPECT_LE(r.y, 300 * fit.h / FrameHeight);
    EXPECT_GE(r.y + r.h, 301 * fit.h / FrameHeight);
}
