// Engine life cycle, message boxes, tracked memory, the processor check,
// the delay and the system pointer, seen through the sim device.
#include "tests/support/sim_world.h"

#include "gui/desktop_shell.h"
#include "platform/rgb565.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using ::testing::ExitedWithCode;

class EngineTest : public ::testing::Test {
protected:
    // The engine keeps its state in globals such as DesktopState, TrackedBytes and WindowAlive, so
    // each test has to begin from a reset world or it would inherit what the one before left.
    // Bodies that run under EXPECT_EXIT set up their world again themselves.
    void SetUp() override { ResetWorld(); }
};

TEST_F(EngineTest, ProcessorWithoutMmxEndsWithHardwareBoxBeforeAnyWindow) {
    struct Case {
        bool hasCpuid;
        bool hasMmx;
    };
    for (Case c : {Case{false, false}, Case{true, false}}) {
        SCOPED_TRACE(c.hasCpuid ? "CPUID without MMX" : "no CPUID");
        // EXPECT_EXIT runs the block in a child process, so neither its exit nor its changes to
        // the sim reach this process. What the child did comes back only as the text dumped at
        // exit, which the pattern is matched against. Exit code 99 would mean the start went on
        // past the check, and fails the test.
        EXPECT_EXIT(
            {
                ResetWorld();
                sim::SetCpu(c.hasCpuid, c.hasMmx);
                DumpSimAtExit();
                InitRuntime();
                InitEngineCore();
                std::exit(99);  // not reached
            },
            ExitedWithCode(0),
            "log: ShowCursor FALSE -> -1 \\| ShowCursor TRUE -> 0 \\| MessageBoxA 'HARDWARE ERROR !' "
            "owner=0x0 type=0x50010 \\| boxes: "
            "\\[HARDWARE ERROR !\\|Your CPU does not support the MMX technology !\\]");
    }
}

TEST_F(EngineTest, ProcessorWithMmxPassesTheCheck) {
    InitRuntime();
    EXPECT_TRUE(CpuHasMmx);
    InitEngineCore();
    EXPECT_TRUE(sim::Boxes().empty());
}

TEST_F(EngineTest, EngineStartBuildsWindowDisplayFrameAndTimerInOrder) {
    StartEngineForTest();
    const std::vector<std::string> expected = {
        "RegisterClassA ZORP window style=0x2000 icon",
        "CreateWindowExA ZORP window 'MAVO version Demo' style=0x90080000 ex=0x0 at 0,0 size 0x80000000,0x80000000",
        "ShowWindow 1",
        "UpdateWindow",
        "GetDC",
        "DrawIcon 0,0 icon",
        "ChangeDisplaySettingsA 800x600x16@60 flags=0",
        "GetDefaultDirectDraw 0x1000 800x600",
        "SetTimer 1 10",
    };
    EXPECT_TRUE(LogInOrder(expected));
    EXPECT_TRUE(WindowAlive);
    EXPECT_TRUE(DisplayTaken);
    EXPECT_TRUE(sim::TimerRunning());
    EXPECT_EQ(sim::CursorCount(), -1);
    EXPECT_FALSE(SystemCursorVisible);
    // The work surface is the only tracked block at this point: 800 * 600 pixels of 2 bytes are
    // 960000.
    EXPECT_EQ(TrackedBytes, 960000);
    ASSERT_TRUE(WorkSurface.owned);
    // Steps of 37 rows and 41 columns sample 17 * 20 = 340 pixels spread over the frame, enough to
    // tell a cleared surface without reading all 480000.
    for (int y = 0; y < 600; y += 37)
        for (int x = 0; x < 800; x += 41) ASSERT_EQ(SurfaceGetPixel(WorkSurface, x, y), 0);
}

TEST_F(EngineTest, FinalStopReleasesEverythingInOrder) {
    StartEngineForTest();
    // Cleared so that only what the stop itself calls can match the list below.
    sim::ClearLog();
    // EngineStop takes its final path, with ReleaseDC and PostQuitMessage, for this state; with
    // the state still at 0 it leaves both out, as the next test shows.
    DesktopState = 10;
    EngineStop();
    const std::vector<std::string> expected = {"CloseDirectDraw", "ChangeDisplaySettingsA null", "KillTimer 1",
                                               "DestroyWindow", "ReleaseDC", "PostQuitMessage 0"};
    EXPECT_TRUE(LogInOrder(expected));
    EXPECT_EQ(TrackedBytes, 0);
    EXPECT_TRUE(sim::Boxes().empty());
    EXPECT_FALSE(WindowAlive);
    EXPECT_EQ(HostDC, nullptr);
    EXPECT_EQ(sim::CursorCount(), 0);
    EXPECT_FALSE(sim::WindowExists());
}

TEST_F(EngineTest, EarlyStopWithDesktopStillRunningLeavesTheDeviceContext) {
    StartEngineForTest();
    sim::ClearLog();
    EngineStop();  // DesktopState still 0, as when a page ends the run
    EXPECT_FALSE(sim::LogHas("ReleaseDC"));
    EXPECT_FALSE(sim::LogHas("PostQuitMessage"));
    EXPECT_TRUE(sim::LogHas("DestroyWindow"));
    // The flag is not tied to the DestroyWindow call: on this path the window is destroyed and the
    // flag still stays set.
    EXPECT_TRUE(WindowAlive);
}

// The halves are what tell the rounding rules apart. 1536 bytes are 1.5 KB and give 2 under either
// rule, but 2560 bytes are 2.5 KB and give 2 only when halves go to the even neighbour; rounding
// up would give 3. The MB column is tried the same way with 1572864 (1.5) and 2621440 (2.5). A
// single byte rounds to 0 in both units and must still be reported.
TEST_F(EngineTest, LeakReportRoundsHalvesToEven) {
    struct Case {
        std::int32_t bytes;
        const char* text;  // nullptr: no box
    };
    const Case cases[] = {
        {0, nullptr},
        {1536, "There is still some allocated memory left !\r\r1536 BYTES   or   2 KB   or   0 MB"},
        {2560, "There is still some allocated memory left !\r\r2560 BYTES   or   2 KB   or   0 MB"},
        {1572864, "There is still some allocated memory left !\r\r1572864 BYTES   or   1536 KB   or   2 MB"},
        {2621440, "There is still some allocated memory left !\r\r2621440 BYTES   or   2560 KB   or   2 MB"},
        {1, "There is still some allocated memory left !\r\r1 BYTES   or   0 KB   or   0 MB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        StartEngineForTest();
        void* block = nullptr;
        if (c.bytes > 0) AllocTracked(block, static_cast<std::size_t>(c.bytes));
        // The stop gives back the work surface before it counts, so the report names the bytes of
        // this block alone. It reports the block without freeing it, which is why the pointer can
        // still go to FreeTracked below.
        EngineStop();
        if (c.text == nullptr) {
            EXPECT_TRUE(sim::Boxes().empty());
        } else {
            ASSERT_EQ(sim::Boxes().size(), 1u);
            EXPECT_EQ(sim::Boxes()[0].caption, "MEMORY MANAGEMENT ERROR !");
            EXPECT_EQ(sim::Boxes()[0].text, c.text);
            EXPECT_EQ(sim::Boxes()[0].type, 0x50040u);
        }
        FreeTracked(block);
        EXPECT_EQ(block, nullptr);
        EXPECT_EQ(TrackedBytes, 0);
    }
}

TEST_F(EngineTest, TrackedMemoryBalancesAndToleratesEmptyPointers) {
    void* a = nullptr;
    void* b = nullptr;
    AllocTracked(a, 100);
    AllocTracked(b, 7);
    // FreeTracked is given only the pointer, yet the total must fall by that block's own size: 107
    // less 100 leaves 7.
    EXPECT_EQ(TrackedBytes, 107);
    FreeTracked(a);
    EXPECT_EQ(a, nullptr);
    FreeTracked(a);  // already empty: left alone
    EXPECT_EQ(TrackedBytes, 7);
    FreeTracked(b);
    EXPECT_EQ(TrackedBytes, 0);
}

// Half of the address range is more than any allocator can supply, so the request must fail.
// AllocTracked then ends the program after its box instead of handing back an empty pointer, so
// its callers have no failure to test for.
TEST_F(EngineTest, AllocationThatCannotBeSatisfiedShowsMemoryBox) {
    EXPECT_EXIT(
        {
            ResetWorld();
            DumpSimAtExit();
            void* p = nullptr;
            AllocTracked(p, SIZE_MAX / 2);
            std::exit(99);
        },
        ExitedWithCode(0), "\\[MEMORY ERROR !\\|Not enough memory to run this application !\\]");
}

// The order matters to the user: the pointer count is raised from -1 to 0 and the window minimised
// before the box opens, so that both can be seen over a full-screen display. The display is
// released only after the box is closed. The last hide and show cancel out and leave the count at
// 0.
TEST_F(EngineTest, FatalErrorWithDisplayTakenMinimisesAroundTheBoxThenReleasesTheDisplay) {
    EXPECT_EXIT(
        {
            StartEngineForTest();
            sim::ClearLog();
            DumpSimAtExit();
            FatalError("T", "boom");
        },
        ExitedWithCode(0),
        "log: ShowCursor TRUE -> 0 \\| SetWindowPlacement SW_MINIMIZE length=44 normal=0,0,799,599 \\| "
        "MessageBoxA 'T' owner=0x1000 type=0x50010 \\| SetWindowPlacement SW_RESTORE length=44 "
        "normal=0,0,799,599 \\| CloseDirectDraw \\| ChangeDisplaySettingsA null flags=0 \\| ShowCursor "
        "FALSE -> -1 \\| ShowCursor TRUE -> 0 \\| boxes: \\[T\\|boom\\]");
}

// With no display taken there is nothing to minimise, restore or release, and with no window the
// box has no owner.
TEST_F(EngineTest, FatalErrorBeforeTheDisplayShowsTheBoxDirectly) {
    EXPECT_EXIT(
        {
            ResetWorld();
            DumpSimAtExit();
            FatalError("T", "early");
        },
        ExitedWithCode(0),
        "log: ShowCursor FALSE -> -1 \\| ShowCursor TRUE -> 0 \\| MessageBoxA 'T' owner=0x0 type=0x50010 \\| "
        "boxes: \\[T\\|early\\]");
}

TEST_F(EngineTest, ErrorNoticeRestoresThePointerStateItFound) {
    StartEngineForTest();
    ASSERT_FALSE(SystemCursorVisible);
    ASSERT_EQ(sim::CursorCount(), -1);
    sim::ClearLog();
    ErrorNotice("Note", "text");
    EXPECT_FALSE(SystemCursorVisible);
    EXPECT_EQ(sim::CursorCount(), -1);
    int box = sim::LogFind("MessageBoxA 'Note' owner=0x1000 type=0x50040");
    // Asserted first, because the comparisons below mean nothing without a real position for the
    // box.
    ASSERT_GE(box, 0) << SimDump();
    EXPECT_LT(sim::LogFind("SetWindowPlacement SW_MINIMIZE"), box);
    EXPECT_GT(sim::LogFind("SetWindowPlacement SW_RESTORE"), box);
    EXPECT_LT(sim::LogFind("ShowCursor TRUE -> 0"), box);
    EXPECT_TRUE(AppActive);
    EXPECT_TRUE(DisplayTaken);
}

// Windows keeps a count for ShowCursor, not a flag, and shows the pointer while it is 0 or more.
// If the second hide got through, the count would be -2 and one later show would not bring the
// pointer back.
TEST_F(EngineTest, PointerVisibilityChangesTheDisplayCountOnlyOnChange) {
    SetSystemCursorVisible(false);
    EXPECT_EQ(sim::CursorCount(), -1);
    SetSystemCursorVisible(false);
    EXPECT_EQ(sim::CursorCount(), -1);
    SetSystemCursorVisible(true);
    EXPECT_EQ(sim::CursorCount(), 0);
    SetSystemCursorVisible(true);
    EXPECT_EQ(sim::CursorCount(), 0);
}

TEST_F(EngineTest, DelayMsWaitsAcrossTheTickCountWrap) {
    // The first start is 100 ticks short of the wrap, so the wait ends at tick 100, a smaller
    // number than it began with; the last start wraps on its very next tick. Comparing against
    // start + 200 would end such waits at once.
    for (DWORD start : {DWORD{0xFFFFFFFFu - 99}, DWORD{0}, DWORD{0xFFFFFFFFu}}) {
        sim::SetClock(start);
        DelayMs(200);
        // Unsigned subtraction is modulo 2^32, so this is the true elapsed time across the wrap as
        // well: 100 - 0xFFFFFF9C is 200.
        DWORD waited = sim::Clock() - start;
        EXPECT_GE(waited, 200u) << start;
        EXPECT_LE(waited, 203u) << start;
    }
}

TEST_F(EngineTest, WindowFunctionFailuresEndWithWindowsErrorBox) {
    struct Case {
        const char* fail;
        const char* text;
    };
    // The texts are patterns for the dump, which writes a carriage return as \x0D and puts a
    // backslash before a quote. Each of those backslashes is doubled once for the pattern and
    // again for the C++ literal. The spelling is matched letter for letter.
    const Case cases[] = {
        {"RegisterClassA",
         "Register window class failed !\\\\x0DAn unknown error occured when calling API-Function \\\\\"RegisterClass\\\\\" !"},
        {"CreateWindowExA",
         "Creating new window failed !\\\\x0DAn unknown error occured when calling API-Function \\\\\"CreateWindowEx\\\\\" !"},
        {"UpdateWindow",
         "Updating window failed !\\\\x0DAn unknown error occured when calling API-Function \\\\\"UpdateWindow\\\\\" !"},
        {"GetDC",
         "Retrieve display device context failed !\\\\x0DAn unknown error occured when calling API-Function \\\\\"GetDC\\\\\" !"},
        {"WM_CREATE",
         "Creating new window failed !\\\\x0DThe \\\\\"WM_Create\\\\\" message was not received after creating a new window !"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fail);
        EXPECT_EXIT(
            {
                ResetWorld();
                sim::FailFunction(c.fail);
                DumpSimAtExit();
                StartGraphics();
                std::exit(99);
            },
            ExitedWithCode(0), std::string("boxes: \\[WINDOWS ERROR\\|") + c.text + "\\]");
    }
}

// The failure is set only after a good start, and DesktopState must be 10, since otherwise the
// stop never calls ReleaseDC.
TEST_F(EngineTest, ReleaseDcFailureAtTheFinalDestroyIsFatal) {
    EXPECT_EXIT(
        {
            StartEngineForTest();
            sim::FailFunction("ReleaseDC");
            DumpSimAtExit();
            DesktopState = 10;
            EngineStop();
            std::exit(99);
        },
        ExitedWithCode(0),
        "boxes: \\[WINDOWS ERROR\\|Releasing device context failed !\\\\x0DAn unknown error occured when calling "
        "API-Function \\\\\"ReleaseDC\\\\\" !\\]");
}

TEST_F(EngineTest, MissingIconShowsInternalErrorAndStartContinues) {
    ResetWorld();
    sim::SetIconAvailable(false);
    InitRuntime();
    StartGraphics();
    ASSERT_EQ(sim::Boxes().size(), 1u);
    EXPECT_EQ(sim::Boxes()[0].caption, "INTERNAL ERROR");
    // Boxes read in this process hold the raw text, so the carriage returns appear here as
    // themselves and not escaped as in the dumps.
    EXPECT_EQ(sim::Boxes()[0].text,
              "Loading application icon failed !\r\rNOTE : Nevertheless you can continue with this application");
    EXPECT_EQ(sim::Boxes()[0].owner, nullptr);
    EXPECT_TRUE(sim::LogHas("RegisterClassA ZORP window style=0x2000 noicon"));
    EXPECT_TRUE(DisplayTaken);
    EXPECT_TRUE(WindowAlive);
}

}  // namespace

// The one widening of RGB565 that the SDL device, mavo-sim and mavo-img
// share: the ends of each channel reach 0 and 255, and the top bits of each
// widened channel give the pixel back, for every pixel.
TEST(Rgb565Widening, EndsReachedAndEveryPixelComesBack) {
    EXPECT_EQ(WidenRgb565ToXrgb(0x0000), 0x000000u);
    EXPECT_EQ(WidenRgb565ToXrgb(0xFFFF), 0xFFFFFFu);
    EXPECT_EQ(WidenRgb565ToXrgb(0xF800), 0xFF0000u);
    EXPECT_EQ(WidenRgb565ToXrgb(0x07E0), 0x00FF00u);
    EXPECT_EQ(WidenRgb565ToXrgb(0x001F), 0x0000FFu);
    // Red and blue are 16 of 31 and become 0x84, green is 32 of 63 and becomes 0x82; a bare shift
    // would give 0x80 for all three.
    EXPECT_EQ(WidenRgb565ToXrgb(0x8410), 0x848284u);  // the middle of each channel
    // The counter is wider than 16 bits because a 16-bit one would wrap from 0xFFFF to 0 and never
    // end the loop.
    for (unsigned c = 0; c <= 0xFFFF; ++c) {
        Rgb888 v = WidenRgb565(static_cast<std::uint16_t>(c));
        // Dropping the low 3, 2 and 3 bits leaves the 5, 6 and 5 bits the pixel began with.
        unsigned back = (static_cast<unsigned>(v.r >> 3) << 11) | (static_cast<unsigned>(v.g >> 2) << 5) | (v.b >> 3u);
        ASSERT_EQ(back, c);
        ASSERT_EQ(WidenRgb565ToXrgb(static_cast<std::uint16_t>(c)),
                  (static_cast<std::uint32_t>(v.r) << 16) | (static_cast<std::uint32_t>(v.g) << 8) | v.b);
    }
}
