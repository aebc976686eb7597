// The software pointer on the sim device: its shape, the background under
// it, the edges of the screen and the one redraw per timer tick.
#include "tests/pointer/pointer_world.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class Pointer : public PointerWorld {};

TEST_F(Pointer, TheArrowIsDrawnOverTheBackgroundAndPutBackWhenItMoves) {
    ASSERT_TRUE(ShowPointerAt(100, 200));
    EXPECT_TRUE(FrameMatches(sim::LastFrame(), 100, 200));
    ASSERT_TRUE(ShowPointerAt(400, 300));
    EXPECT_TRUE(FrameMatches(sim::LastFrame(), 400, 300));
    EXPECT_TRUE(FrameMatches(WorkFrame(), 400, 300));
}

TEST_F(Pointer, FirstShowsAfterATickAndAPositionOtherThanTheCorner) {
    for (int i = 0; i < 100; ++i) UpdatePointer();  // ticks pass, pointer still at (0, 0)
    EXPECT_EQ(sim::PresentCount(), 0);
    WaitForTick();
    InitPointer();
    sim::MouseMove(5, 5);
    UpdatePointer();  // the tick of InitPointer: not yet
    EXPECT_EQ(sim::PresentCount(), 0);
    EXPECT_TRUE(FrameMatches(WorkFrame(), -1, -1));
    WaitForTick();
    EXPECT_EQ(sim::PresentCount(), 1);
    EXPECT_TRUE(FrameMatches(sim::LastFrame(), 5, 5));
}

struct EdgeCase {
    int x;
    int y;
};

// Near the right and bottom edges only the part of the square on the
// screen is saved, drawn and put back.
const EdgeCase EdgeCases[] = {{790, 590}, {799, 599}, {780, 100}, {100, 585}, {768, 568}};

TEST_F(Pointer, IsClippedAtTheRightAndBottomEdges) {
    for (const EdgeCase& c : EdgeCases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        ASSERT_TRUE(ShowPointerAt(c.x, c.y));
        EXPECT_TRUE(FrameMatches(sim::LastFrame(), c.x, c.y));
        ASSERT_TRUE(ShowPointerAt(300, 300));
        EXPECT_TRUE(FrameMatches(sim::LastFrame(), 300, 300));
    }
}

TEST_F(Pointer, TwoMovesInOneTickRedrawOnceAtTheLaterPlace) {
    ASSERT_TRUE(ShowPointerAt(100, 100));  // drawn at the start of a tick
    const std::uint32_t tick = TickCount;
    const int presents = sim::PresentCount();
    sim::MouseMove(300, 300);
    UpdatePointer();
    sim::MouseMove(310, 320);
    UpdatePointer();
    ASSERT_EQ(TickCount, tick) << "the moves must fall in one tick";
    EXPECT_EQ(sim::PresentCount(), presents);
    EXPECT_TRUE(FrameMatches(WorkFrame(), 100, 100));
    WaitForTick();
    WaitForTick();
    EXPECT_EQ(sim::PresentCount(), presents + 1);
    EXPECT_TRUE(FrameMatches(sim::LastFrame(), 310, 320));
}

TEST_F(Pointer, HidePointerPutsTheBackgroundBackAndItReturnsNextTick) {
    ASSERT_TRUE(ShowPointerAt(200, 200));
    const std::uint32_t tick = TickCount;
    const int presents = sim::PresentCount();
    HidePointer();
    EXPECT_TRUE(FrameMatches(WorkFrame(), -1, -1));
    EXPECT_EQ(sim::PresentCount(), presents);  // nothing is presented
    HidePointer();                              // a second time changes nothing
    EXPECT_TRUE(FrameMatches(WorkFrame(), -1, -1));
    UpdatePointer();
    ASSERT_EQ(TickCount, tick);
    EXPECT_TRUE(FrameMatches(WorkFrame(), -1, -1));
    WaitForTick();
    EXPECT_EQ(sim::PresentCount(), presents + 1);
    EXPECT_TRUE(FrameMatches(sim::LastFrame(), 200, 200));
}

TEST_F(Pointer, WhatIsDrawnWhileHiddenStays) {
    ASSERT_TRUE(ShowPointerAt(200, 200));
    HidePointer();
    FillBoxColor(190, 190, 260, 260, 0x1111);
    for (int y = 190; y <= 260; ++y)
        for (int x = 190; x <= 260; ++x) Background[static_cast<std::size_t>(y * 800 + x)] = 0x1111;
    WaitForTick();
    EXPECT_TRUE(FrameMatches(sim::LastFrame(), 200, 200));
    ASSERT_TRUE(ShowPointerAt(500, 500));
    EXPECT_TRUE(FrameMatches(WorkFrame(), 500, 500));
}

}  // namespace
