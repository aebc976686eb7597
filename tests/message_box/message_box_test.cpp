// The message box: line breaking, layout, and boxes over a drawn page
// answered by key, by click and after a drag, on the sim device.
#include "gui/buttons.h"
#include "gui/events.h"
#include "gui/forms.h"
#include "gui/message_box.h"
#include "gui/pointer.h"
#include "graphics/fonts.h"
#include "installer/installer_state.h"
#include "codec/packed_file.h"
#include "installer/toolkit_hooks.h"
#include "platform/host_window.h"
#include "platform/run_observer.h"
#include "tests/support/widget_media.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

struct BreakCase {
    std::string text;
    Lines lines;
};

std::string Rep(char c, int n) { return std::string(static_cast<std::size_t>(n), c); }

TEST(MessageLines, BreakAtReturnsSpacesAnd48Bytes) {
    const std::string sixty = "The installer could not find the file that it needs to go on";  // 61 bytes
    const BreakCase cases[] = {
        {"file not found ", {"file not found "}},
        {"", {""}},
        {"\r", {""}},
        {"a\r", {"a"}},
        {"a\r\rb", {"a", "", "b"}},
        {"C\xA7i \xA6\xB5t th\xA7nh c\xA3ng.\rNow enjoy...", {"C\xA7i \xA6\xB5t th\xA7nh c\xA3ng.", "NoW enjoy..."}},
        {"wow", {"WoW"}},
        // The 48th byte ("n" of "need") is inside a word: the line ends
        // with the space before it.
        {sixty, {"The installer could not find the file that it ", "needs to go on"}},
        {Rep('x', 47) + " " + "tail", {Rep('x', 47) + " ", "tail"}},  // a space at 48 ends the line
        {Rep('x', 48), {Rep('x', 48)}},                                 // 48 bytes are one line
        {Rep('x', 47) + "\ry", {Rep('x', 47), "y"}},                     // byte 13 at 48
        // A run without a space is cut after its 48th byte; a space only
        // at the start of the line is no place to break either.
        {Rep('x', 100), {Rep('x', 48), Rep('x', 48), Rep('x', 4)}},
        {" " + Rep('x', 60), {" " + Rep('x', 47), Rep('x', 13)}},
        // Past the sixth line nothing is shown.
        {"1\r2\r3\r4\r5\r6\r7\r8", {"1", "2", "3", "4", "5", "6"}},
        {Rep('\r', 255), {"", "", "", "", "", ""}},
    };
    for (const BreakCase& c : cases) EXPECT_EQ(BreakMessageLines(c.text), c.lines) << c.text;
    // Longer texts are cut at 255 bytes first.
    Lines l = BreakMessageLines(Rep('x', 300));
    std::size_t total = 0;
    for (const std::string& s : l) total += s.size();
    EXPECT_EQ(total, 255u);
}

TEST(MessageLines, LayoutOfTheInstallersBoxes) {
    MessageBoxLayout l = LayoutMessageBox(100, 100, "file not found ", BoxOk);
    EXPECT_EQ(l.x2, 570);  // the window covers 100 ... 569
    EXPECT_EQ(l.y2, 190);
    EXPECT_EQ(l.savedX1, 96);
    EXPECT_EQ(l.savedY1, 98);
    EXPECT_EQ(l.savedX2, 572);
    EXPECT_EQ(l.savedY2, 192);
    EXPECT_EQ(l.buttonCount, 1);
    EXPECT_EQ(l.buttonX[0], 295);
    EXPECT_EQ(l.buttonY, 160);

    l = LayoutMessageBox(100, 140, "Create a shortcut on the desktop?", BoxYesNo);
    EXPECT_EQ(l.buttonCount, 2);
    EXPECT_EQ(l.buttonX[0], 235);
    EXPECT_EQ(l.buttonX[1], 355);
    EXPECT_EQ(l.buttonY, 200);

    l = LayoutMessageBox(200, 200, "two\rlines", BoxOk);
    EXPECT_EQ(l.y2 - 200, 110);

    // A box asked for off the screen is kept where its saved rectangle fits.
    l = LayoutMessageBox(-100, 700, "x", BoxOk);
    EXPECT_EQ(l.savedX1, 0);
    EXPECT_EQ(l.savedY2, 599);
    l = LayoutMessageBox(32000, -32000, "x", BoxOk);
    EXPECT_EQ(l.savedX2, 799);
    EXPECT_EQ(l.savedY1, 0);
}

// ---- boxes over a page ----

constexpr std::uint8_t NoAnswer = 0xEE;

std::function<void()> OnShown;
std::string ShownTitle, ShownText, AnsweredTitle, AnsweredText;
std::uint8_t Answered = NoAnswer;

void Shown(const std::string& title, const std::string& text) {
    ShownTitle = title;
    ShownText = text;
    if (OnShown) OnShown();
}
void Answer(const std::string& title, const std::string& text, std::uint8_t answer) {
    AnsweredTitle = title;
    AnsweredText = text;
    Answered = answer;
}

using Frame = std::vector<Color16>;
Frame Work() { return Frame(WorkSurface.pixels, WorkSurface.pixels + 800 * 600); }
Color16 At(const Frame& f, int x, int y) { return f[static_cast<std::size_t>(y) * 800 + x]; }

class MessageBoxes : public ::testing::Test {
protected:
    void SetUp() override {
        StartEngineForTest();
        InitEventsUnit();
        InitPointer();
        ResetTextButtons();
        MakeWidgetMedia(std::string("box-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        LoadStockPictures();
        // A font whose every glyph leaves ink, different from glyph to glyph.
        for (int i = 0; i < FontBytes; ++i) LoadedFont[i] = static_cast<std::uint8_t>(0x81 | (i * 37));
        Observer.boxShown = Shown;
        Observer.boxAnswered = Answer;
        OnShown = nullptr;
        Answered = NoAnswer;
        sim::SetStallHandler(5000, [] { ADD_FAILURE() << "the box still waits for input"; std::exit(9); });
        // The page: desktop, a window and its buttons, one of them under
        // where the boxes open.
        FillBoxColor(0, 0, 799, 599, ColorDesktop);
        DrawForm(40, 60, 760, 540, "Page");
        AddTextButton(300, 150, " Next ", 1, 13);
        AddTextButton(600, 500, "Cancel", 2, 27);
        PresentFrame();
        // The pointer starts away from every box.
        Run("move 700 420\nwait 30\n");
        for (int i = 0; i < 50; ++i) UpdatePointer();
        HidePointer();
        page = Work();
    }
    void TearDown() override {
        Observer = RunObserver{};
        std::filesystem::current_path(MAVO_BINARY_DIR);
    }
    static void Run(const std::string& script) {
        std::string error;
        ASSERT_TRUE(sim::LoadScript(script, error)) << error;
    }
    // The screen is the page again: exactly in the frame buffer, and in
    // the presented frame everywhere but under the pointer.
    void ExpectPageRestored() {
        Frame shown = sim::LastFrame();
        HidePointer();
        EXPECT_TRUE(Work() == page) << "frame buffer differs from the page";
        int wrong = 0;
        for (int y = 0; y < 600; ++y)
            for (int x = 0; x < 800; ++x) {
                bool underPointer = x >= PointerX && x < PointerX + 32 && y >= PointerY && y < PointerY + 32;
                if (!underPointer && At(shown, x, y) != At(page, x, y) && wrong++ < 5)
                    ADD_FAILURE() << "presented pixel (" << x << "," << y << ") differs from the page";
            }
    }
    Frame page;
};

TEST_F(MessageBoxes, OkBoxAtItsPlaceAnsweredByEnter) {
    Frame shown;
    int presentsAtShown = 0;
    OnShown = [&] {
        shown = Work();
        presentsAtShown = sim::PresentCount();
        EXPECT_TRUE(sim::LastFrame() == shown) << "the box is presented before it waits";
        Run("keydown Enter\nwait 30\nkeyup Enter\n");
    };
    std::uint8_t a = MessageBox(100, 100, "file not found ", "in", BoxOk);
    EXPECT_EQ(a, AnswerOk);
    EXPECT_EQ(Answered, AnswerOk);
    EXPECT_EQ(ShownTitle, "in");
    EXPECT_EQ(ShownText, "file not found ");
    EXPECT_EQ(AnsweredText, "file not found ");
    ASSERT_EQ(shown.size(), 800u * 600u);
    // Nothing outside the saved rectangle (96, 98)-(572, 192) changed.
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x)
            if ((x < 96 || x > 572 || y < 98 || y > 192) && At(shown, x, y) != At(page, x, y))
                ADD_FAILURE() << "pixel (" << x << "," << y << ") outside the saved rectangle changed";
    // The window (100, 100)-(569, 190), its line at (120, 126), "  Ok  " at
    // (295, 160).
    EXPECT_EQ(At(shown, 120, 101), FormPixel(11, 1));
    EXPECT_EQ(At(shown, 300, 190), FormPixel(11, 74));
    EXPECT_EQ(At(shown, 570, 150), At(page, 570, 150));
    EXPECT_EQ(At(shown, 295 + 20, 161), NormalFacePixel(11, 1));
    EXPECT_EQ(At(shown, 295 + 73, 170), NormalFacePixel(82, 5));
    EXPECT_EQ(At(shown, 295 + 74, 170), ColorFormFace);
    bool ink = false;
    for (int y = 126; y < 142; ++y) ink = ink || At(shown, 120, y) == ColorBlack;
    EXPECT_TRUE(ink) << "the line's first cell at (120, 126)";
    EXPECT_EQ(At(shown, 119, 130), ColorFormFace);
    ExpectPageRestored();
    // The box's zone is freed and taken by the page's next registration;
    // the count stays.
    EXPECT_EQ(HotZoneCount, 3);
    EXPECT_EQ(HotZones[3].state, ZoneFree);
    EXPECT_EQ(RegisterZone(10, 10, 20, 20, 9, NoHotkey), 3);
}

struct KeyCase {
    std::uint8_t kind;
    const char* keys;  // script lines
    std::uint8_t answer;
};

TEST_F(MessageBoxes, KeysAnswer) {
    const KeyCase cases[] = {
        {BoxOk, "keydown Esc\nwait 30\nkeyup Esc\n", AnswerOk},
        {BoxOk, "keydown n\nwait 30\nkeyup n\nwait 30\nkeydown Enter\nwait 30\nkeyup Enter\n", AnswerOk},
        {BoxYesNo, "keydown Enter\nwait 30\nkeyup Enter\n", AnswerYes},
        {BoxYesNo, "keydown Esc\nwait 30\nkeyup Esc\n", AnswerNo},
        {BoxYesNo, "keydown n\nwait 30\nkeyup n\n", AnswerNo},
        {BoxYesNo, "keydown N\nwait 30\nkeyup N\n", AnswerNo},
        // "y" does not answer; the Esc after it does.
        {BoxYesNo, "keydown y\nwait 30\nkeyup y\nwait 30\nkeydown Esc\nwait 30\nkeyup Esc\n", AnswerNo},
    };
    for (const KeyCase& c : cases) {
        OnShown = [&] { Run(c.keys); };
        DWORD start = sim::Clock();
        EXPECT_EQ(MessageBox(100, 140, "Create a shortcut?", " Create a shortcut", c.kind), c.answer) << c.keys;
        EXPECT_GE(sim::Clock() - start, 50u) << "the press animation plays";
        ExpectPageRestored();
    }
}

TEST_F(MessageBoxes, ClickAnswersAtOnceAndReturnsAfterTheRelease) {
    const struct {
        std::uint8_t kind;
        int x, y;
        std::uint8_t answer;
    } cases[] = {{BoxOk, 330, 172, AnswerOk}, {BoxYesNo, 270, 212, AnswerYes}, {BoxYesNo, 390, 212, AnswerNo}};
    for (const auto& c : cases) {
        int y = c.kind == BoxOk ? 100 : 140;
        DWORD downAt = 0;
        OnShown = [&] {
            downAt = sim::Clock();
            Run("down " + std::to_string(c.x) + " " + std::to_string(c.y) + "\nwait 300\nup " +
                std::to_string(c.x) + " " + std::to_string(c.y) + "\n");
        };
        EXPECT_EQ(MessageBox(100, static_cast<std::int16_t>(y), "Click me", "Error", c.kind), c.answer);
        EXPECT_FALSE(LeftButtonDown);
        EXPECT_GE(sim::Clock() - downAt, 300u);
        ExpectPageRestored();
    }
    // A click outside the buttons does nothing; the key after it answers.
    OnShown = [&] { Run("down 150 150\nwait 30\nup 150 150\nwait 30\nkeydown Esc\nwait 30\nkeyup Esc\n"); };
    EXPECT_EQ(MessageBox(100, 140, "Sure?", "Q", BoxYesNo), AnswerNo);
    ExpectPageRestored();
}

TEST_F(MessageBoxes, HoverShowsOverTheButtonAndGoesWhenThePointerLeaves) {
    Frame hovered, left;
    sim::SetShotHandler([&](const std::string& name) { (name == "hover" ? hovered : left) = sim::LastFrame(); });
    OnShown = [&] {
        Run("move 330 172\nwait 40\nshot hover\nwait 10\nmove 700 420\nwait 40\nshot left\nwait 10\n"
            "keydown Enter\nwait 30\nkeyup Enter\n");
    };
    EXPECT_EQ(MessageBox(100, 100, "Hover", "t", BoxOk), AnswerOk);
    sim::SetShotHandler(nullptr);
    ASSERT_EQ(hovered.size(), 800u * 600u);
    ASSERT_EQ(left.size(), 800u * 600u);
    EXPECT_EQ(At(hovered, 295 + 20, 161), HoverFacePixel(11, 1));
    EXPECT_EQ(At(left, 295 + 20, 161), NormalFacePixel(11, 1));
    ExpectPageRestored();
}

TEST_F(MessageBoxes, DragMovesBoxTextAndButtonsTogether) {
    Frame moved;
    sim::SetShotHandler([&](const std::string&) { moved = sim::LastFrame(); });
    OnShown = [&] {
        // Grip the title bar at (200, 110) and drop it 100 right, 100 down.
        Run("down 200 110\nwait 30\nmove 250 160\nwait 30\nmove 300 210\nwait 30\nup 300 210\nwait 40\n"
            "move 700 420\nwait 40\nshot moved\nwait 10\nkeydown Enter\nwait 30\nkeyup Enter\n");
    };
    EXPECT_EQ(MessageBox(100, 100, "Drag me", "Error", BoxOk), AnswerOk);
    sim::SetShotHandler(nullptr);
    ASSERT_EQ(moved.size(), 800u * 600u);
    // The old place shows the page again, where the new box does not cover it.
    for (int y = 98; y <= 192; ++y)
        for (int x = 96; x <= 572; ++x)
            if ((x < 196 || y < 198) && At(moved, x, y) != At(page, x, y)) {
                ADD_FAILURE() << "old place pixel (" << x << "," << y << ")";
                y = 999;
                break;
            }
    // The window, its line and its button, each 100 right and 100 down.
    EXPECT_EQ(At(moved, 220, 201), FormPixel(11, 1));
    EXPECT_EQ(At(moved, 400, 290), FormPixel(11, 74));
    EXPECT_EQ(At(moved, 669, 250), FormPixel(41, 25));
    EXPECT_EQ(At(moved, 670, 250), At(page, 670, 250));
    EXPECT_EQ(At(moved, 395 + 20, 261), NormalFacePixel(11, 1));
    bool ink = false;
    for (int y = 226; y < 242; ++y) ink = ink || At(moved, 220, y) == ColorBlack;
    EXPECT_TRUE(ink);
    ExpectPageRestored();
    // The zone went with the button: a held click at the new place answers.
    OnShown = [&] {
        Run("down 200 110\nwait 30\nmove 300 210\nwait 30\nup 300 210\nwait 40\ndown 430 272\nwait 30\nup 430 272\n");
    };
    EXPECT_EQ(MessageBox(100, 100, "Drag me", "Error", BoxOk), AnswerOk);
    ExpectPageRestored();
}

TEST_F(MessageBoxes, DragOverAPageButtonLeavesNoPressBehind) {
    // Dropped with the pointer on the page's " Next " (300, 150)-(374, 175).
    OnShown = [&] {
        Run("down 200 110\nwait 30\nmove 320 160\nwait 30\nup 320 160\nwait 40\nkeydown Esc\nwait 30\n"
            "keyup Esc\n");
    };
    EXPECT_EQ(MessageBox(100, 100, "Drag me", "Error", BoxOk), AnswerOk);
    EXPECT_EQ(PollEvent(), NoEvent);
    DWORD start = sim::Clock();
    TrackTextButtons();
    EXPECT_LT(sim::Clock() - start, 50u) << "a press animation played";
}

TEST_F(MessageBoxes, DragIsKeptOnTheScreen) {
    Frame moved;
    sim::SetShotHandler([&](const std::string&) { moved = sim::LastFrame(); });
    OnShown = [&] {
        Run("down 200 110\nwait 30\nmove 5 5\nwait 30\nup 5 5\nwait 40\nmove 700 420\nwait 40\nshot moved\n"
            "wait 10\nkeydown Enter\nwait 30\nkeyup Enter\n");
    };
    EXPECT_EQ(MessageBox(100, 100, "Drag me", "Error", BoxOk), AnswerOk);
    sim::SetShotHandler(nullptr);
    ASSERT_EQ(moved.size(), 800u * 600u);
    // Pulled to (0, 0): the box lands at (4, 2), its saved rectangle at (0, 0).
    EXPECT_EQ(At(moved, 4 + 20, 2 + 1), FormPixel(11, 1));
    EXPECT_EQ(At(moved, 3, 50), At(page, 3, 50));
    ExpectPageRestored();
}

TEST_F(MessageBoxes, PageButtonsWorkAfterTheBox) {
    OnShown = [&] { Run("keydown Enter\nwait 30\nkeyup Enter\n"); };
    MessageBox(100, 100, "file not found ", "in", BoxOk);
    // " Next " lay under the box; a click on it is its id again.
    Run("down 320 160\nwait 50\nup 320 160\n");
    std::int16_t id = NoEvent;
    for (int i = 0; i < 200 && id == NoEvent; ++i) id = PollEvent();
    EXPECT_EQ(id, 1);
    WaitPointerRelease();
}

TEST_F(MessageBoxes, TooManyLinesAndLongRunsStayInTheBox) {
    Frame shown;
    OnShown = [&] {
        shown = Work();
        Run("keydown Enter\nwait 30\nkeyup Enter\n");
    };
    std::string text = Rep('x', 100) + "\r1\r2\r3\r4\r5\r6\r7";
    std::string title = Rep('T', 255);
    EXPECT_EQ(MessageBox(100, 100, text, title, BoxOk), AnswerOk);
    ASSERT_EQ(shown.size(), 800u * 600u);
    // Six lines: the box is 190 high, its saved rectangle (96, 98)-(572, 292).
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x)
            if ((x < 96 || x > 572 || y < 98 || y > 292) && At(shown, x, y) != At(page, x, y)) {
                ADD_FAILURE() << "pixel (" << x << "," << y << ") outside the box changed";
                y = 999;
                break;
            }
    EXPECT_EQ(At(shown, 300, 290), FormPixel(11, 74));
    ExpectPageRestored();
}

TEST_F(MessageBoxes, PackedFilesUseTheInstallersBoxAndPoll) {
    ConnectPackedFiles();
    OnShown = [&] { Run("keydown Enter\nwait 30\nkeyup Enter\n"); };
    UnpackFile("no-such-file.daZ", ".");
    EXPECT_EQ(AnsweredTitle, "in");
    EXPECT_EQ(AnsweredText, "file not found ");
    EXPECT_EQ(Answered, AnswerOk);
    EXPECT_FALSE(PackedFileStopped);
    ExpectPageRestored();
    // The poll at a refill sees the page's Cancel button and plays its press.
    Run("down 620 510\nwait 100\nup 620 510\n");
    CancelButtonId = 2;
    bool stop = false;
    for (int i = 0; i < 50 && !stop; ++i) stop = PackedFileStop();
    EXPECT_TRUE(stop);
    EXPECT_EQ(LastHitZone, -1) << "the press animation took the hit";
    WaitPointerRelease();
    PackedFileStop = nullptr;
    CancelButtonId = 0;
    PackedFileBox = PackedBoxOnStderr;
}

}  // namespace
