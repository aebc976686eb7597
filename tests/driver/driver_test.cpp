// The setup driver from start to end on the sim device.
#include "tests/support/sim_world.h"

#include "graphics/fonts.h"
#include "gui/buttons.h"
#include "gui/desktop_shell.h"
#include "installer/installer_state.h"
#include "codec/packed_file.h"
#include "installer/exit_codes.h"
#include "installer/setup_driver.h"
#include "platform/files.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

using ::testing::ExitedWithCode;

// The position gives the file its colour below, so the expected side bar pixel depends on this
// order.
const char* const IconFiles[] = {"exit32.img", "Exit32a.img", "win32.img", "Win32a.img", "help32.img", "help32a.img"};

// Each size is exactly what the start-up reads: one byte less ends the run with a read error, as a
// test below shows.
const std::pair<const char*, std::size_t> StockPictures[] = {
    {"butt.img", 3818}, {"butt1.img", 3450}, {"butt-def.img", 3450}, {"mini.img", 512}};

// Gives every test a folder with a complete set of start-up files. The failure tests then spoil or
// remove a single file, so the error they expect can only come from that one.
class DriverTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetWorld();
        folder = FreshFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
        char buf[4096];
        old = getcwd(buf, sizeof buf) ? buf : ".";
        ASSERT_EQ(chdir(folder.c_str()), 0);
        // The desktop's icons: 32 x 32 pixels, each file its own colour.
        int n = 0;
        for (const char* name : IconFiles) {
            std::string bytes;
            for (int i = 0; i < 1024; ++i) {
                // File 3 gets the bytes 03 83, low byte first, and so reads as 0x8303 in every
                // pixel.
                bytes.push_back(static_cast<char>(n));
                bytes.push_back(static_cast<char>(0x80 | n));
            }
            WriteWholeFile(name, bytes);
            ++n;
        }
        WriteWholeFile("vn.bin", std::string(4096, '\x5A'));
        // The widget set's stock pictures, read at start-up.
        for (const auto& [name, bytes] : StockPictures) WriteWholeFile(name, std::string(bytes, '\x11'));
        WriteWholeFile("keytab.inp", "keys\r\na\r\n[end]\r\nrules\r\naa=\xA1\r\n[end]\r\n");
    }
    void TearDown() override { ASSERT_EQ(chdir(old.c_str()), 0); }
    std::string folder;
    std::string old;
};

// Unanswered, the run goes from the notice to the graphics check, which
// gives up after its 15 seconds, stops the graphics and says so.
TEST_F(DriverTest, RunsFromNoticeToTheGraphicsCheck) {
    WriteWholeFile("form.img", std::string(6300, '\x22'));
    WriteWholeFile("close.img", std::string(512, '\x33'));
    WriteWholeFile("HELP16.img", std::string(512, '\x44'));
    EXPECT_EQ(RunSetup(), ExitCancelled);

    ASSERT_FALSE(sim::Boxes().empty());
    const sim::BoxRecord& notice = sim::Boxes()[0];
    EXPECT_EQ(notice.caption, "Setup");
    EXPECT_EQ(notice.text,
              "Setup will diagnose your graphic card....\rSetup se kiem tra Card man hinh cua ban\r"
              "Nhap chuot vao Ok hoac nhan phim Enter");
    EXPECT_EQ(notice.owner, nullptr);
    EXPECT_EQ(notice.type, 0x50040u);  // OK, information, foreground, topmost
    ASSERT_EQ(sim::Boxes().size(), 2u);
    EXPECT_EQ(sim::Boxes()[1].text.rfind("Sorry ! setup can't continous", 0), 0u);

    const std::vector<std::string> order = {"MessageBoxA 'Setup'", "RegisterClassA", "CreateWindowExA",
                                            "GetDefaultDirectDraw", "SetTimer 1 10", "CloseDirectDraw",
                                            "KillTimer 1", "DestroyWindow", "MessageBoxA 'Setup'"};
    EXPECT_TRUE(LogInOrder(order));
    EXPECT_EQ(TrackedBytes, 0);
    EXPECT_EQ(DesktopState, 0);  // the page ended the run, not the shell
    EXPECT_FALSE(DisplayTaken);
    EXPECT_FALSE(sim::WindowExists());
    EXPECT_EQ(sim::CursorCount(), 0);
    // The packed files poll and report through the installer's own toolkit.
    EXPECT_NE(PackedFileStop, nullptr);
    EXPECT_NE(PackedFileBox, PackedBoxOnStderr);
    EXPECT_EQ(NormalFace[0], 0x1111);  // the stock pictures were read

    // The side bar is set up from its pictures, never drawn.
    ASSERT_EQ(SideBar.count, 3);
    EXPECT_EQ(SideBar.buttons[0].id, 100);
    EXPECT_EQ(SideBar.buttons[1].id, 102);
    EXPECT_EQ(SideBar.buttons[2].id, 101);
    EXPECT_EQ(SideBar.buttons[1].caption, "WindoWs");
    EXPECT_EQ(SideBar.buttons[2].y, 120);
    EXPECT_EQ(SideBar.buttons[2].bottom, 166);
    EXPECT_EQ(SideBar.buttons[1].second[0], 0x8303);  // Win32a.img, the fourth file
    EXPECT_GT(sim::PresentCount(), 0);  // the page and its countdown
    EXPECT_EQ(LoadedFont[0], 0x5A);  // the desktop loaded vn.bin
}

TEST_F(DriverTest, DesktopIsPaintedButNotPresented) {
    // Starts only as much as the painting needs and stops short of the pages, so a presented frame
    // could only come from the desktop itself.
    InitRuntime();
    InitEngineCore();
    InitDesktop();
    // Every seventh pixel both ways, 115 x 86 = 9890 samples, is taken from the work surface
    // because nothing has reached the screen.
    for (int y = 0; y < 600; y += 7)
        for (int x = 0; x < 800; x += 7) ASSERT_EQ(SurfaceGetPixel(WorkSurface, x, y), 0x3B74);
    EXPECT_EQ(sim::PresentCount(), 0);
    ShutdownDesktop();
    EXPECT_EQ(TrackedBytes, 0);
}

TEST_F(DriverTest, MissingDesktopPictureEndsWithRunTimeErrorAndNoBox) {
    ASSERT_EQ(unlink("Win32a.img"), 0);
    EXPECT_EXIT(std::exit(RunSetup()), ExitedWithCode(ExitFailed & 0xFF), "Runtime error 2: open 'Win32a.img'");
}

TEST_F(DriverTest, MissingOrShortFontEndsTheRunAtTheDesktop) {
    WriteWholeFile("vn.bin", std::string(4095, '\0'));
    EXPECT_EXIT(std::exit(RunSetup()), ExitedWithCode(ExitFailed & 0xFF), "Runtime error 100: read 'vn.bin'");
    ASSERT_EQ(unlink("vn.bin"), 0);
    EXPECT_EXIT(std::exit(RunSetup()), ExitedWithCode(ExitFailed & 0xFF), "Runtime error 2: open 'vn.bin'");
}

TEST_F(DriverTest, MissingOrShortStockPictureEndsTheStartUp) {
    for (const auto& [name, bytes] : StockPictures) {
        WriteWholeFile(name, std::string(bytes - 1, '\0'));
        EXPECT_EXIT(std::exit(RunSetup()), ExitedWithCode(ExitFailed & 0xFF), std::string("Runtime error 100: read '") + name);
        ASSERT_EQ(unlink(name), 0);
        EXPECT_EXIT(std::exit(RunSetup()), ExitedWithCode(ExitFailed & 0xFF), std::string("Runtime error 2: open '") + name);
        WriteWholeFile(name, std::string(bytes, '\x11'));
    }
}

TEST_F(DriverTest, ShortDesktopPictureIsARunTimeReadError) {
    WriteWholeFile("help32.img", std::string(2047, '\0'));
    EXPECT_EXIT(std::exit(RunSetup()), ExitedWithCode(ExitFailed & 0xFF), "Runtime error 100: read 'help32.img'");
}

TEST_F(DriverTest, ProcessorWithoutMmxStopsBeforeTheNotice) {
    EXPECT_EXIT(
        {
            sim::SetCpu(true, false);
            DumpSimAtExit();
            std::exit(RunSetup() + 50);
        },
        ExitedWithCode(ExitFailed & 0xFF), "MessageBoxA 'HARDWARE ERROR !' owner=0x0 type=0x50010 \\| boxes: \\[HARDWARE ERROR !\\|");
}

TEST(NowSeconds, CountsElapsedSecondsAcrossTheTickWrap) {
    ResetWorld();
    // The tick count is 32 bits wide: 1501 ms remain before it returns to 0, and 4000 ms later it
    // reads 2499. Seconds taken from the bare count would run backwards, while the difference must
    // still be 4.
    sim::SetClock(0xFFFFFFFFu - 1500);
    std::int64_t start = NowSeconds();
    sim::SetClock(0xFFFFFFFFu - 1500 + 4000);  // wrapped past zero
    std::int64_t later = NowSeconds();
    EXPECT_EQ(later - start, 4);
}

}  // namespace
