// Framed windows: the frame built from form.img pixel for pixel, the
// title, the two icons with their transparent values, and the close box.
#include "gui/events.h"
#include "gui/forms.h"
#include "gui/pointer.h"
#include "graphics/fonts.h"
#include "platform/engine.h"
#include "tests/support/widget_media.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

// Compares drawn windows with a per-pixel model kept apart from the drawing code. FormModel
// answers for one pixel, ExpectForm asks it about the whole 800 x 600 frame, and an empty answer
// stands for this colour, so the frame must be filled with it before a window is drawn. The close
// box test moves a simulated mouse, captures the first frame presented during the call and
// compares it with a copy taken before. The last test damages picture files and expects the
// process to exit.
constexpr Color16 Background = 0x4321;

// What DrawForm(x1, y1, x1 + w, y1 + h, title) leaves at (dc, dr) from
// (x1, y1): each layer of the window over the ones before it.
std::optional<Color16> FormModel(int dc, int dr, int w, int h, const std::string& title) {
    // Stays empty where no layer paints. Later assignments win, so the order of the tests below is
    // the drawing order and can't be changed freely.
    std::optional<Color16> v;
    auto P = [](int r, int c) { return FormPixel(c, r); };
    // The face stops at column w - 2; column w - 1 is painted by the frame pieces alone.
    if (dc >= 0 && dc <= w - 2 && dr >= 5 && dr <= h) v = ColorFormFace;
    if (dr >= 0 && dr <= 23) {
        if (dc >= 0 && dc <= 10 && P(dr, dc) != 0) v = P(dr, dc);
        // Picture column 11 is repeated along the bar. It starts at 10 and so replaces the left
        // corner's last column, and unlike the corners it paints a 0 as a colour.
        if (dc >= 10 && dc <= w - 10) v = P(dr, 11);
        // 42 - w + dc lines up the right edges of picture and window: with w = 420, offsets 410 to
        // 419 read picture columns 32 to 41.
        if (dc >= w - 10 && dc <= w - 1 && P(dr, 42 - w + dc) != 0) v = P(dr, 42 - w + dc);
    }
    if (dr >= 23 && dr <= h - 3) {
        if (dc >= 0 && dc <= 3) v = P(25, dc);
        if (dc >= w - 4 && dc <= w - 1) v = P(25, 42 - w + dc);
    }
    if (dr >= h - 3 && dr <= h) {
        // With h = 180, offsets 177 to 180 read picture rows 71 to 74. Coming after the sides,
        // this strip wins in the row h - 3 that they share.
        int row = 71 + dr - (h - 3);
        if (dc >= 0 && dc <= 4) v = P(row, dc);
        if (dc >= 4 && dc <= w - 3) v = P(row, 11);
        if (dc >= w - 5 && dc <= w - 1) v = P(row, 42 - w + dc);
    }
    // The title from (10, 4), in whole characters left of column w.
    int i = (dc - 10) / 8, r = dr - 4;
    // The test dc >= 10 is needed because the division rounds toward zero and gives i = 0 just
    // left of the title too. A character counts only if its whole cell fits: with w = 20 the first
    // cell ends at 17 and is kept, the second would end at 25 and is dropped.
    if (dc >= 10 && r >= 0 && r < 16 && i < static_cast<int>(title.size()) && 10 + 8 * i + 7 <= w - 1 &&
        (BuiltinFont[static_cast<std::uint8_t>(title[i]) * 16 + r] & (0x80 >> ((dc - 10) % 8))))
        v = ColorWhite;
    if (dr >= 5 && dr <= 20 && dc >= w - 21 && dc <= w - 6) v = ClosePixel(dc - (w - 21), dr - 5);
    // The icons are placed from the right edge alone. With w = 20 this one covers offsets -21 to
    // -6, left of the window, so the model must also answer for negative offsets.
    if (dr >= 5 && dr <= 20 && dc >= w - 41 && dc <= w - 26) {
        Color16 p = HelpPixel(dc - (w - 41), dr - 5);
        if (p != HelpIconTransparent) v = p;
    }
    return v;
}

class Forms : public ::testing::Test {
protected:
    void SetUp() override {
        StartEngineForTest();
        InitEventsUnit();
        InitPointer();
        MakeWidgetMedia(std::string("forms-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        FillBoxColor(0, 0, 799, 599, Background);
    }
    // A working directory set during a test must not carry over to the next one in the same
    // process.
    void TearDown() override { std::filesystem::current_path(MAVO_BINARY_DIR); }

    void ExpectForm(int x1, int y1, int x2, int y2, const std::string& title) {
        int wrong = 0;
        for (int y = 0; y < 600; ++y)
            for (int x = 0; x < 800; ++x) {
                std::optional<Color16> m = FormModel(x - x1, y - y1, x2 - x1, y2 - y1, title);
                Color16 want = m ? *m : Background;
                // wrong++ is reached only on a mismatch, so at most six pixels are reported for
                // each window.
                if (FrameGetPixel(x, y) != want && wrong++ < 6)
                    ADD_FAILURE() << "window (" << x1 << "," << y1 << ")-(" << x2 << "," << y2 << "): pixel (" << x
                                  << "," << y << ") is 0x" << std::hex << FrameGetPixel(x, y) << ", want 0x" << want;
            }
    }
};

TEST_F(Forms, WindowsAreBuiltFromTheirPictures) {
    const struct {
        int x1, y1, x2, y2;
        const char* title;
    } cases[] = {
        {160, 140, 580, 320, "Welcome"},
        {100, 100, 120, 160, "tiny"},  // 20 wide: the pieces overlap
        {300, 300, 400, 320, "flat"},  // lower than the title bar
        {700, 550, 900, 700, "off the edges"},
        {-50, -30, 200, 100, "above and left"},
        {100, 100, 300, 200, "a title far longer than the bar it is written on, cut at the window's edge"},
    };
    for (const auto& c : cases) {
        // Wipes the window of the case before, which would otherwise count as wrong pixels outside
        // this one.
        FillBoxColor(0, 0, 799, 599, Background);
        DrawForm(static_cast<std::int16_t>(c.x1), static_cast<std::int16_t>(c.y1), static_cast<std::int16_t>(c.x2),
                 static_cast<std::int16_t>(c.y2), c.title);
        ExpectForm(c.x1, c.y1, c.x2, c.y2, c.title);
    }
}

TEST_F(Forms, WelcomeWindowGeometry) {
    DrawForm(160, 140, 580, 320, "Welcome");
    // Body below the title bar; column x2 and the row under y2 untouched.
    EXPECT_EQ(FrameGetPixel(300, 200), ColorFormFace);
    EXPECT_EQ(FrameGetPixel(580, 200), Background);
    EXPECT_EQ(FrameGetPixel(300, 321), Background);
    // The window is 180 high, so its last row reads picture row 71 + 180 - 177 = 74.
    EXPECT_EQ(FrameGetPixel(300, 320), FormPixel(11, 74));
    // Close box 559 ... 574 x 145 ... 160, help icon 539 ... 554.
    EXPECT_EQ(FrameGetPixel(559, 145), ClosePixel(0, 0));
    EXPECT_EQ(FrameGetPixel(574, 160), ClosePixel(15, 15));
    EXPECT_EQ(FrameGetPixel(544, 150), HelpPixel(5, 5));
    EXPECT_EQ(FrameGetPixel(554, 155), HelpPixel(15, 10));
    // A transparent help corner shows the title bar under it.
    EXPECT_EQ(FrameGetPixel(539, 145), FormPixel(11, 5));
    // Transparent corner pieces keep the screen; the middle draws its 0.
    EXPECT_EQ(FrameGetPixel(160, 140), Background);
    EXPECT_EQ(FrameGetPixel(579, 140), Background);
    EXPECT_EQ(FrameGetPixel(300, 143), 0);
    // The title's first cell at (170, 144): "W" has ink in its left column.
    bool ink = false;
    for (int y = 144; y < 160; ++y) ink = ink || FrameGetPixel(170, y) == ColorWhite;
    EXPECT_TRUE(ink);
}

// The frame presented first: a script line due at once fires at the pump
// that follows that presentation.
std::vector<Color16> FirstPresented(const std::function<void()>& act) {
    std::vector<Color16> shot;
    // The handler writes into the local shot, so it has to be removed before this function
    // returns. If no shot is taken, the result is empty.
    sim::SetShotHandler([&](const std::string&) { shot = sim::LastFrame(); });
    std::string error;
    EXPECT_TRUE(sim::LoadScript("shot first\n", error)) << error;
    act();
    sim::SetShotHandler(nullptr);
    return shot;
}

TEST_F(Forms, CloseBoxHitsInsideItsEdgesOnlyWithTheButtonHeld) {
    DrawForm(300, 180, 550, 400, "Window");
    HidePointer();
    const struct {
        int x, y;
        bool held, hit;
    } cases[] = {{545, 190, true, true},  {530, 190, true, false}, {548, 190, true, false},
                 {531, 183, true, true},  {547, 197, true, true},  {540, 182, true, false},
                 {540, 198, true, false}, {545, 190, false, false}};
    for (const auto& c : cases) {
        if (c.held) sim::MouseDown(c.x, c.y);
        else sim::MouseMove(c.x, c.y);
        // Takes in the new mouse state; the pointer is then hidden so that its image is not part
        // of the copy made next.
        UpdatePointer();
        HidePointer();
        std::vector<Color16> before(WorkSurface.pixels, WorkSurface.pixels + 800 * 600);
        int presents = sim::PresentCount();
        bool hit = false;
        std::vector<Color16> flash = FirstPresented([&] { hit = CloseBoxClicked(550, 180); });
        EXPECT_EQ(hit, c.hit) << c.x << "," << c.y << (c.held ? " held" : "");
        if (c.hit) {
            // A hit presents twice: once with the white box and once more before the call returns.
            EXPECT_EQ(sim::PresentCount() - presents, 2);
            // Must hold before the loops index the frame, since an empty capture would be read out
            // of bounds.
            ASSERT_EQ(flash.size(), 800u * 600u);
            // White over (530, 182)-(548, 198), nothing else changed.
            for (int y = 170; y < 210; ++y)
                for (int x = 520; x < 560; ++x) {
                    // The white box is one pixel larger on each side than the area that hits,
                    // which the cases place at x 531 to 547 and y 183 to 197.
                    bool in = x >= 530 && x <= 548 && y >= 182 && y <= 198;
                    Color16 want = in ? ColorWhite : before[static_cast<std::size_t>(y) * 800 + x];
                    if (flash[static_cast<std::size_t>(y) * 800 + x] != want)
                        ADD_FAILURE() << "flash pixel (" << x << "," << y << ")";
                }
        }
        HidePointer();
        EXPECT_EQ(std::vector<Color16>(WorkSurface.pixels, WorkSurface.pixels + 800 * 600), before);
        // Lets go of the button before the next case, as the last one needs it up over a spot that
        // would otherwise hit.
        if (c.held) {
            sim::MouseUp(c.x, c.y);
            WaitPointerRelease();
        }
    }
}

using FormsDeathTest = Forms;

TEST_F(FormsDeathTest, MissingOrShortPicturesEndWithARunTimeError) {
    // In this style the child process runs the test again from its start, so it doesn't depend on
    // threads or state of the parent.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const struct {
        const char* file;
        int bytes;  // -1: missing
        int code;
    } cases[] = {{"form.img", -1, 2}, {"form.img", 6299, 100}, {"close.img", -1, 2},
                 {"close.img", 511, 100}, {"HELP16.img", -1, 2}};
    for (const auto& c : cases) {
        // Makes the media again for each case, so that only one file is damaged at a time. The
        // short sizes are one byte under 42 x 75 and 16 x 16 two-byte pixels.
        std::string dir = MakeWidgetMedia("forms-strict");
        if (c.bytes < 0) std::filesystem::remove(dir + "/" + c.file);
        else std::filesystem::resize_file(dir + "/" + c.file, static_cast<std::uintmax_t>(c.bytes));
        // The last argument is matched against the error output, so the message has to name the
        // file as well as end with the right code.
        EXPECT_EXIT(DrawForm(100, 100, 400, 300, "t"), ::testing::ExitedWithCode(c.code), c.file) << c.file;
    }
}

}  // namespace
