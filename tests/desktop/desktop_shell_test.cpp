// The desktop shell around the pages: its painting, its side bar that is
// read but never drawn or polled, the pointer reset and the shutdown.
#include "tests/support/sim_world.h"

#include "graphics/fonts.h"
#include "gui/desktop_shell.h"
#include "gui/events.h"
#include "gui/pointer.h"
#include "platform/files.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

namespace {

using ::testing::ExitedWithCode;

// Packed as 5-6-5 bits: 58 >> 3 = 7, 110 >> 2 = 27 and 165 >> 3 = 20, so 0x3800 + 0x0360 + 0x0014
// = 0x3B74.
constexpr Color16 Desktop = 0x3B74;  // (58, 110, 165)

// The position in this list is the file number n that IconPixel colours by and that SideBarIcons
// refers to, so reordering the names means changing both indices there.
const char* const IconFiles[] = {"exit32.img", "Exit32a.img", "win32.img", "Win32a.img", "help32.img", "help32a.img"};

// Pixel i of icon file n.
Color16 IconPixel(int n, int i) { return static_cast<Color16>(((0x40 + n) << 8) | (i & 0xFF)); }

// Each test runs inside a folder of its own that holds the pictures and the font, because the
// desktop opens them by bare name in the current directory.
class DesktopShell : public ::testing::Test {
protected:
    void SetUp() override {
        ResetWorld();
        folder = FreshFolder(std::string("desktop-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        char buf[4096];
        old = getcwd(buf, sizeof buf) ? buf : ".";
        ASSERT_EQ(chdir(folder.c_str()), 0);
        int n = 0;
        for (const char* name : IconFiles) {
            std::string bytes;
            for (int i = 0; i < 1024; ++i) {
                // The high byte tells the file and the low byte the place in it: pixel 517 of file
                // 3 is 0x4305, as 517 & 0xFF = 5. A swapped file and a shifted read therefore both
                // show up.
                const Color16 c = IconPixel(n, i);
                // Low byte first, two bytes a pixel, which makes 2048 bytes for the 32 x 32
                // picture.
                bytes.push_back(static_cast<char>(c & 0xFF));
                bytes.push_back(static_cast<char>(c >> 8));
            }
            WriteWholeFile(name, bytes);
            ++n;
        }
        WriteWholeFile("vn.bin", std::string(4096, '\x33'));
    }
    // The current directory belongs to the whole process, so it has to go back before the next
    // test.
    void TearDown() override { ASSERT_EQ(chdir(old.c_str()), 0); }

    static void StartDesktop() {
        InitRuntime();
        InitEngineCore();
        InitEventsUnit();
        InitDesktop();
    }

    // Every pixel is the desktop colour but those of the arrow at (px, py).
    static ::testing::AssertionResult DesktopOnly(const std::vector<std::uint16_t>& frame, int px, int py) {
        for (int y = 0; y < 600; ++y)
            for (int x = 0; x < 800; ++x) {
                // A negative px exempts nothing. Otherwise a box of 15 x 25 is skipped whole: for
                // (750, 30) that is x 750 to 764 and y 30 to 54, and what lies inside it is not
                // compared.
                const bool underArrow = px >= 0 && x >= px && x < px + 15 && y >= py && y < py + 25;
                const std::uint16_t got = frame[static_cast<std::size_t>(y * 800 + x)];
                if (!underArrow && got != Desktop)
                    return ::testing::AssertionFailure() << "(" << x << ", " << y << ") is " << got;
            }
        return ::testing::AssertionSuccess();
    }

    // Copies the surface being drawn on, which can differ from sim::LastFrame() as long as nothing
    // has been presented.
    static std::vector<std::uint16_t> WorkFrame() {
        return std::vector<std::uint16_t>(WorkSurface.pixels, WorkSurface.pixels + 800 * 600);
    }

    // Polls until the first new frame and gives up after the given number of calls, so a pointer
    // that never appears fails the test instead of hanging it.
    static bool PresentedWithin(int polls) {
        const int before = sim::PresentCount();
        for (int i = 0; i < polls && sim::PresentCount() == before; ++i) UpdatePointer();
        return sim::PresentCount() > before;
    }

    std::string folder;
    std::string old;
};

TEST_F(DesktopShell, PaintsTheDesktopAndPresentsNothing) {
    // A leftover value, so that the 0 expected below must come from the start itself and not from
    // static initialisation.
    DesktopState = 7;
    StartDesktop();
    EXPECT_EQ(DesktopState, 0);
    EXPECT_TRUE(DesktopOnly(WorkFrame(), -1, -1));
    EXPECT_EQ(sim::PresentCount(), 0);
    EXPECT_EQ(LoadedFont[0], 0x33);
    // Ticks pass, the mouse has not moved: the pointer stays hidden.
    for (int i = 0; i < 200; ++i) UpdatePointer();
    EXPECT_EQ(sim::PresentCount(), 0);
    ShutdownDesktop();
}

struct Icon {
    const char* caption;
    std::int16_t id;
    std::int16_t x;
    std::int16_t y;
    int normalFile;
    int secondFile;
};

// The ids do not follow the order on screen: the middle button has 102 and the last one 101. The
// last two numbers index IconFiles.
const Icon SideBarIcons[] = {
    {"Exit", 100, 740, 20, 0, 1},
    {"WindoWs", 102, 740, 70, 2, 3},
    {"Help", 101, 740, 120, 4, 5},
};

TEST_F(DesktopShell, SetsUpItsSideBarFromTheSixPictures) {
    StartDesktop();
    ASSERT_EQ(SideBar.count, 3);
    for (int b = 0; b < 3; ++b) {
        const Icon& want = SideBarIcons[b];
        const IconButton& got = SideBar.buttons[b];
        SCOPED_TRACE(want.caption);
        EXPECT_EQ(got.caption, want.caption);
        EXPECT_EQ(got.id, want.id);
        EXPECT_EQ(got.state, 1);
        EXPECT_EQ(got.x, want.x);
        EXPECT_EQ(got.y, want.y);
        // A captioned button is 46 high against 32 without a caption, so the first spans 20 to 66
        // and the next begins at 70.
        EXPECT_EQ(got.bottom, want.y + 46);
        // The first two, one beyond 255 where the low byte has started over, and the last pixel of
        // the picture.
        for (int i : {0, 1, 517, 1023}) {
            EXPECT_EQ(got.normal[i], IconPixel(want.normalFile, i));
            EXPECT_EQ(got.second[i], IconPixel(want.secondFile, i));
        }
    }
    for (int b = 3; b < 7; ++b) EXPECT_EQ(SideBar.buttons[b].state, 0);
    ShutdownDesktop();
}

TEST_F(DesktopShell, TheSideBarIsNeitherDrawnNorPolled) {
    StartDesktop();
    RegisterZone(350, 270, 450, 300, 1, 13);  // the page's own button
    // The point lies inside the first button's area, which starts at (740, 20) and ends at y 66,
    // but outside the only registered zone. If the bar were polled, the result would differ from
    // the unmatched-click code expected on each of the 50 polls.
    sim::MouseDown(750, 30);                  // where "Exit" would be
    for (int i = 0; i < 50; ++i) EXPECT_EQ(PollEvent(), static_cast<std::int16_t>(0x8300));
    sim::MouseUp(750, 30);
    EXPECT_EQ(PollEvent(), NoEvent);
    EXPECT_TRUE(DesktopOnly(sim::LastFrame(), 750, 30));
    ShutdownDesktop();
}

TEST_F(DesktopShell, ResetsThePointerLeftFromAnEarlierScreen) {
    // A pointer shown over another picture, then the graphics stopped
    // under it: the desktop must not put that picture's pixels back.
    StartEngineForTest();
    InitPointer();
    FillBoxColor(0, 0, 799, 599, 0x7777);
    sim::MouseMove(100, 100);
    // The test needs the arrow to have really been shown here, since only then are there saved
    // pixels of the 0x7777 picture that could come back later.
    ASSERT_TRUE(PresentedWithin(100));
    StopGraphics();
    ResetWorld();
    StartDesktop();
    sim::MouseMove(400, 300);
    ASSERT_TRUE(PresentedWithin(100));
    // Only the arrow at (400, 300) is exempt, so a patch of 0x7777 put back around (100, 100)
    // would be reported.
    EXPECT_TRUE(DesktopOnly(sim::LastFrame(), 400, 300));
    ShutdownDesktop();
}

TEST_F(DesktopShell, ShutdownMarksTheFinalDestructionAndStopsTheEngine) {
    StartDesktop();
    // Drops the start-up entries, so that the order checked below is made up of shutdown calls
    // alone.
    sim::ClearLog();
    ShutdownDesktop();
    EXPECT_EQ(DesktopState, 10);
    EXPECT_TRUE(LogInOrder({"CloseDirectDraw", "KillTimer 1", "DestroyWindow", "ReleaseDC", "PostQuitMessage 0"}));
    EXPECT_FALSE(sim::WindowExists());
    EXPECT_FALSE(DisplayTaken);
    EXPECT_EQ(TrackedBytes, 0);
    EXPECT_TRUE(sim::Boxes().empty());
}

TEST_F(DesktopShell, AMissingSecondPictureEndsTheSetUpWithARunTimeError) {
    ASSERT_EQ(unlink("Win32a.img"), 0);
    // The start runs in the child process of the death test, so its exit leaves the test program
    // running.
    EXPECT_EXIT(StartDesktop(), ExitedWithCode(IoFileNotFound), "Runtime error 2: open 'Win32a.img'");
}

TEST(IconBar, CaptionsAreCutAndTheBarHoldsSeven) {
    static IconBar bar;  // 14 pictures of 2 KiB: off the stack
    InitIconBar(bar);
    std::string dir = FreshFolder("desktop-iconbar");
    // Both bytes of a pixel are equal, so the picture reads as 0x0101 and the second one as 0x0202
    // whatever the byte order.
    WriteWholeFile(dir + "/a.img", std::string(2048, '\x01'));
    WriteWholeFile(dir + "/b.img", std::string(2048, '\x02'));
    const std::string a = dir + "/a.img";
    const std::string b = dir + "/b.img";
    // Eight characters are kept and the space after "Caption" is the eighth, hence the trailing
    // blank expected below.
    AddIcon(bar, 10, 20, a, b, 5, "Caption longer than eight");
    AddIcon(bar, 10, 80, a, b, 6, "");
    EXPECT_EQ(bar.count, 2);
    EXPECT_EQ(bar.buttons[0].caption, "Caption ");
    EXPECT_EQ(bar.buttons[0].bottom, 66);
    EXPECT_EQ(bar.buttons[1].bottom, 112);  // no caption: 32 high
    EXPECT_EQ(bar.buttons[1].normal[3], 0x0101);
    EXPECT_EQ(bar.buttons[1].second[3], 0x0202);
    // Two icons are in already, so these six calls make eight attempts: five fill the bar and the
    // last finds it full.
    for (int i = 0; i < 6; ++i) AddIcon(bar, 0, 0, a, b, 7, "x");
    EXPECT_EQ(bar.count, 7);  // the eighth is refused, not written past the bar
    InitIconBar(bar);
    EXPECT_EQ(bar.count, 0);
    for (const IconButton& btn : bar.buttons) EXPECT_EQ(btn.state, 0);
}

}  // namespace
