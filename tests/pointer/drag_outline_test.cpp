// The drag outline: it follows the pointer while the left button is held,
// stays on the screen, and leaves the frame as it found it.
#include "tests/pointer/pointer_world.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr std::uint16_t Red = 0xF800;  // (255, 0, 0)

class Drag : public PointerWorld {
protected:
    // Presses the left button at the grip point, plays the script during
    // the drag and returns the corner DragOutline gives back; the frame
    // presented at the script's "shot" is kept in Shot.
    void RunDrag(int gx, int gy, std::int16_t x, std::int16_t y, std::int16_t w, std::int16_t h,
                 const std::string& script, std::int16_t& nx, std::int16_t& ny) {
        nx = ny = -1;
        ASSERT_TRUE(ShowPointerAt(gx, gy));
        sim::MouseDown(gx, gy);
        UpdatePointer();
        ASSERT_EQ(PointerButtons, 1);
        sim::SetShotHandler([this](const std::string&) { Shot = sim::LastFrame(); });
        std::string error;
        ASSERT_TRUE(sim::LoadScript(script, error)) << error;
        DragOutline(x, y, w, h, nx, ny);
    }

    // The outline's corners and the middles of its sides are red.
    ::testing::AssertionResult OutlineShown(int x, int y, int w, int h) const {
        const int xs[] = {x, x + w / 2, x + w};
        const int ys[] = {y, y + h / 2, y + h};
        for (int px : xs)
            for (int py : ys) {
                if (px != x && px != x + w && py != y && py != y + h) continue;  // the middle
                const std::uint16_t got = Shot[static_cast<std::size_t>(py * 800 + px)];
                if (got != Red) return ::testing::AssertionFailure() << "(" << px << ", " << py << ") is " << got;
            }
        return ::testing::AssertionSuccess();
    }

    std::vector<std::uint16_t> Shot;
};

struct DragCase {
    const char* what;
    int pullX;  // where the pointer goes; the grip is (150, 110)
    int pullY;
    std::int16_t newX;
    std::int16_t newY;
};

// A 470 x 90 outline at (100, 100), gripped 50 right and 10 down of its corner.
const DragCase DragCases[] = {
    {"inside the screen", 250, 210, 200, 200},
    {"pulled to x = -30", 20, 110, 0, 100},
    {"pulled to y = 560", 150, 570, 100, 509},
    {"pulled past the right edge", 700, 50, 329, 40},
    {"pulled past the top left corner", 10, 5, 0, 0},
    {"pulled past the bottom right corner", 790, 595, 329, 509},
};

TEST_F(Drag, TheOutlineFollowsThePointerAndStaysOnTheScreen) {
    for (const DragCase& c : DragCases) {
        SCOPED_TRACE(c.what);
        SetUp();  // a fresh world for each case
        SetLineColor(0x1234);
        const std::string at = std::to_string(c.pullX) + " " + std::to_string(c.pullY);
        std::int16_t nx, ny;
        RunDrag(150, 110, 100, 100, 470, 90, "wait 20\nmove " + at + "\nwait 30\nshot mid\nwait 20\nup " + at + "\n",
                nx, ny);
        EXPECT_EQ(nx, c.newX);
        EXPECT_EQ(ny, c.newY);
        EXPECT_TRUE(OutlineShown(c.newX, c.newY, 470, 90));
        // Outline and pointer are gone from the frame, and the line colour
        // is the caller's again.
        EXPECT_TRUE(FrameMatches(WorkFrame(), -1, -1));
        EXPECT_EQ(GetLineColor(), 0x1234);
    }
}

TEST_F(Drag, ReleasingWithoutMovingGivesTheStartingCorner) {
    std::int16_t nx, ny;
    RunDrag(150, 110, 100, 100, 470, 90, "wait 40\nup 150 110\n", nx, ny);
    EXPECT_EQ(nx, 100);
    EXPECT_EQ(ny, 100);
    EXPECT_TRUE(FrameMatches(WorkFrame(), -1, -1));
}

TEST_F(Drag, AnOutlineOverThePointerLeavesNoPieceOfTheArrow) {
    // The arrow at (110, 110) crosses the bottom edge (y = 120) of this outline.
    std::int16_t nx, ny;
    RunDrag(110, 110, 100, 100, 100, 20, "wait 20\nmove 300 300\nwait 20\nmove 310 320\nwait 20\nup 310 320\n", nx,
            ny);
    EXPECT_EQ(nx, 300);
    EXPECT_EQ(ny, 310);
    EXPECT_TRUE(FrameMatches(WorkFrame(), -1, -1));
}

TEST_F(Drag, KeysTypedDuringTheDragAreConsumed) {
    std::int16_t nx, ny;
    RunDrag(150, 110, 100, 100, 470, 90, "wait 20\nkeydown x\nwait 20\nmove 160 120\nwait 20\nup 160 120\n", nx, ny);
    EXPECT_EQ(nx, 110);
    EXPECT_EQ(ny, 110);
    EXPECT_FALSE(KeyPending());
}

}  // namespace
