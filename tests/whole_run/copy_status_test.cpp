// The copy page's status line with the long names of a payload tree: a
// path shows its end within the line, and a shorter name after it leaves
// nothing of it beside the line.
#include "tests/whole_run/run_fixture.h"

#include "graphics/drawing.h"
#include "platform/frame_size.h"

namespace {

using setuprun::Press;

std::uint16_t InkBeyondTheLine = 0;
bool InkInTheLine = false;

void LookAtTheStatusLine() {
    const std::vector<std::uint16_t>& frame = sim::LastFrame();
    InkBeyondTheLine = ColorFormFace;
    InkInTheLine = false;
    for (int y = 470; y <= 485; ++y) {
        for (int x = 761; x <= 772; ++x)  // up to the window's edge
            if (frame[static_cast<std::size_t>(y * FrameWidth + x)] != ColorFormFace)
                InkBeyondTheLine = frame[static_cast<std::size_t>(y * FrameWidth + x)];
        for (int x = 390; x <= 760; ++x)
            InkInTheLine = InkInTheLine || frame[static_cast<std::size_t>(y * FrameWidth + x)] == ColorBlack;
    }
}

TEST_F(WholeRun, ALongPathShowsItsEndWithinTheStatusLine) {
    const std::string folder = "lessons of the first year\\unit one\\";
    fs::create_directories(mediaDir / "lessons of the first year" / "unit one");
    media::Write(mediaDir / "lessons of the first year" / "unit one" / "the longest lesson.daZ",
                 media::Packed(folder + "the longest lesson.dat", "long"));
    Payload("x.daZ", "x.dat", "short");
    List({folder + "the longest lesson.daZ", "x.daZ"});
    options.boxScripts = {"wait 30\n" + Press("Enter"), "wait 30\nshot box\nwait 30\n" + Press("Enter")};
    options.onShot = [](const std::string&) { LookAtTheStatusLine(); };
    setuprun::Result r = Run();
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.events.back(), SuccessEvent);
    EXPECT_EQ(ReadC("mavo/lessons of the first year/unit one/the longest lesson.dat"), "long");
    EXPECT_TRUE(InkInTheLine);
    EXPECT_EQ(InkBeyondTheLine, ColorFormFace);
}

}  // namespace
