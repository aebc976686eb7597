// Text buttons on the sim device: the faces stretched pixel for pixel, the
// caption's place and font, the zone, the registry, hover and press.
#include "gui/buttons.h"
#include "gui/events.h"
#include "gui/pointer.h"
#include "graphics/fonts.h"
#include "platform/engine.h"
#include "platform/host_window.h"
#include "tests/support/widget_media.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <vector>

namespace {

constexpr Color16 Background = 0x4321;

std::vector<Color16> Frame() {
    return std::vector<Color16>(WorkSurface.pixels, WorkSurface.pixels + 800 * 600);
}
Color16 At(const std::vector<Color16>& f, int x, int y) { return f[static_cast<std::size_t>(y) * 800 + x]; }

// What a face of picture width W, for a caption of n bytes, leaves at
// (dc, dr) from its top-left corner, worked out from the description of
// the face: the white inside, then the top rows, the sides and the bottom
// rows, each over the last; nullopt where the face draws nothing.
std::optional<Color16> FaceModel(int dc, int dr, int n, int W, Color16 (*P)(int, int)) {
    const int w = 9 * n + 20;
    if (dc < 0 || dr < 0 || dr > 24 || dc >= w) return std::nullopt;
    auto right = [&](int r) { return P(W - w + dc, r); };  // the right piece's column for dc
    if (dr <= 3) {
        if (dr == 0) return (dc >= 10 && dc <= w - 10) ? std::optional<Color16>(P(11, 0)) : std::nullopt;
        if (dc == 0) return std::nullopt;
        if (dc <= 9) return P(dc, dr);
        if (dc <= w - 10) return P(11, dr);
        return right(dr);
    }
    if (dr <= 20) {
        if (dc <= 3) return P(dc, 5);
        if (dc >= w - 4) return right(5);
        if (dr == 4) return dc <= 9 ? P(dc, 4) : dc <= w - 10 ? P(11, 4) : right(4);
        return ColorWhite;
    }
    int row = 18 + dr - 21;
    if (dc <= 3) return P(dc, row);
    if (dc < w - 5) return P(11, row);
    if (dc == w - 1 && dr == 24) return std::nullopt;
    return right(row);
}

Color16 NormalP(int c, int r) { return NormalFacePixel(c, r); }
Color16 HoverP(int c, int r) { return HoverFacePixel(c, r); }

// The caption's ink, from the font table itself.
bool CaptionInk(const std::uint8_t* font, const std::string& caption, int left, int top, int x, int y) {
    int i = (x - left) / 8, r = y - top, c = (x - left) % 8;
    if (x < left || r < 0 || r > 15 || i >= static_cast<int>(caption.size())) return false;
    return font[static_cast<std::uint8_t>(caption[i]) * 16 + r] & (0x80 >> c);
}

class Buttons : public ::testing::Test {
protected:
    void SetUp() override {
        StartEngineForTest();
        InitEventsUnit();
        InitPointer();
        ResetTextButtons();
        MakeWidgetMedia(std::string("buttons-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        LoadStockPictures();
        FillBoxColor(0, 0, 799, 599, Background);
    }
    void TearDown() override { std::filesystem::current_path(MAVO_BINARY_DIR); }

    // The whole frame against the model of one face at (x, y).
    void ExpectFace(int x, int y, const std::string& caption, int W, Color16 (*P)(int, int), const std::uint8_t* font) {
        int wrong = 0, n = static_cast<int>(caption.size());
        for (int py = 0; py < 600; ++py)
            for (int px = 0; px < 800; ++px) {
                std::optional<Color16> m = FaceModel(px - x, py - y, n, W, P);
                Color16 want = m ? *m : Background;
                if (m && CaptionInk(font, caption, x + 10 + n / 2, y + 6, px, py)) want = ColorButtonText;
                if (FrameGetPixel(px, py) != want && wrong++ < 6)
                    ADD_FAILURE() << caption << " at (" << x << "," << y << "): pixel (" << px << "," << py
                                  << ") is 0x" << std::hex << FrameGetPixel(px, py) << ", want 0x" << want;
            }
    }
};

struct FaceCase {
    int x, y;
    const char* caption;
};

TEST_F(Buttons, FacesAreStretchedPixelForPixelAndClipped) {
    const FaceCase cases[] = {
        {400, 280, " Next "}, {10, 10, "A"}, {100, 500, "Cancel"}, {0, 0, ""},
        {760, 590, "  Ok  "},  // runs off the right and bottom edges
        {-40, -10, " Yes  "},  // and off the left and top
        {20, 200, "a caption much longer than any the installer has, stretched over the face"},
    };
    for (const FaceCase& c : cases) {
        FillBoxColor(0, 0, 799, 599, Background);
        EXPECT_EQ(DrawButtonFace(static_cast<std::int16_t>(c.x), static_cast<std::int16_t>(c.y), c.caption),
                  9 * static_cast<int>(std::strlen(c.caption)) + 20);
        ExpectFace(c.x, c.y, c.caption, NormalFaceWidth, NormalP, BuiltinFont);
        FillBoxColor(0, 0, 799, 599, Background);
        DrawButtonFaceHover(static_cast<std::int16_t>(c.x), static_cast<std::int16_t>(c.y), c.caption);
        ExpectFace(c.x, c.y, c.caption, HoverFaceWidth, HoverP, BuiltinFont);
    }
}

TEST_F(Buttons, NextAtItsPlace) {
    TextButton b;
    InitTextButton(b, 400, 280, " Next ", 1, 13);
    EXPECT_EQ(b.x2, 474);
    EXPECT_EQ(b.y2, 305);
    ASSERT_GE(b.zone, 1);
    const HotZone& z = HotZones[b.zone];
    EXPECT_EQ(z.x1, 400);
    EXPECT_EQ(z.y1, 280);
    EXPECT_EQ(z.x2, 474);
    EXPECT_EQ(z.y2, 305);
    EXPECT_EQ(z.id, 1);
    EXPECT_EQ(z.hotkey, 13);
    // The caption's first cell starts at (413, 286): the N's left stem.
    ExpectFace(400, 280, " Next ", NormalFaceWidth, NormalP, BuiltinFont);
    EXPECT_EQ(FrameGetPixel(413 + 8, 286 + 2), ColorButtonText);
    // One letter: 29 wide, the caption at x + 10.
    EXPECT_EQ(ButtonWidth("A"), 29);
}

TEST_F(Buttons, CaptionFontFollowsOoAndOO) {
    // A loaded font of full cells tells the two fonts apart.
    std::memset(LoadedFont, 0xFF, sizeof LoadedFont);
    const struct {
        const char* caption;
        bool loaded;
    } cases[] = {{"CoOl", true}, {"GOod", true}, {"Boot", false}, {"BOOK", false}, {"ZoO", true},
                 {"Ooh", true},  {"Ok", false},   {"  Ok  ", false}};
    for (const auto& c : cases) {
        FillBoxColor(0, 0, 799, 599, Background);
        DrawButtonFace(100, 100, c.caption);
        ExpectFace(100, 100, c.caption, NormalFaceWidth, NormalP, c.loaded ? LoadedFont : BuiltinFont);
    }
}

TEST_F(Buttons, RegistryFindAndReset) {
    AddTextButton(100, 100, " Next ", 1, 13);
    AddTextButton(200, 100, "Cancel", 2, 27);
    AddTextButton(300, 100, "again", 1, NoHotkey);
    EXPECT_EQ(TextButtonCount, 3);
    EXPECT_EQ(FindTextButton(1), 1);
    EXPECT_EQ(FindTextButton(2), 2);
    EXPECT_EQ(FindTextButton(7), -1);
    ResetTextButtons();
    EXPECT_EQ(TextButtonCount, 0);
    EXPECT_EQ(FindTextButton(1), -1);
    // A full registry refuses the next button instead of writing past it.
    ClearZones();
    for (int i = 0; i < MaxTextButtons + 3; ++i) AddTextButton(0, 0, "x", static_cast<std::int16_t>(i + 1), NoHotkey);
    EXPECT_EQ(TextButtonCount, MaxTextButtons);
}

TEST_F(Buttons, MoveTakesTheZoneAlong) {
    TextButton b;
    InitTextButton(b, 100, 100, "Cancel", 2, 27);
    FillBoxColor(0, 0, 799, 599, Background);
    MoveTextButton(b, 300, 400);
    EXPECT_EQ(b.x1, 300);
    EXPECT_EQ(b.y1, 400);
    EXPECT_EQ(b.x2, 374);
    EXPECT_EQ(b.y2, 425);
    const HotZone& z = HotZones[b.zone];
    EXPECT_EQ(z.x1, 300);
    EXPECT_EQ(z.x2, 374);
    EXPECT_EQ(z.y1, 400);
    EXPECT_EQ(z.y2, 425);
    ExpectFace(300, 400, "Cancel", NormalFaceWidth, NormalP, BuiltinFont);
}

// Input for the poll loops below.
void Settle() {
    for (int i = 0; i < 30; ++i) UpdatePointer();
}

TEST_F(Buttons, HoverFollowsThePointerAndTheHigherNumberWins) {
    AddTextButton(100, 100, " Next ", 1, NoHotkey);
    AddTextButton(150, 100, "Cancel", 2, NoHotkey);  // overlaps the first on 151 ... 173
    sim::MouseMove(120, 110);
    Settle();
    PollEvent();
    TrackTextButtons();
    EXPECT_EQ(HoverButton, 1);
    sim::MouseMove(160, 110);
    Settle();
    PollEvent();
    TrackTextButtons();
    EXPECT_EQ(HoverButton, 2);
    HidePointer();
    std::vector<Color16> f = Frame();
    // Cancel in its hover look on top, Next in its normal look below it.
    EXPECT_EQ(At(f, 150 + 20, 100 + 1), HoverFacePixel(11, 1));
    EXPECT_EQ(At(f, 100 + 20, 100 + 1), NormalFacePixel(11, 1));
    sim::MouseMove(500, 500);
    Settle();
    PollEvent();
    TrackTextButtons();
    EXPECT_EQ(HoverButton, 0);
    HidePointer();
    EXPECT_EQ(FrameGetPixel(150 + 20, 100 + 1), NormalFacePixel(11, 1));
    // With the registry reset nothing changes any more.
    sim::MouseMove(160, 110);
    Settle();
    ResetTextButtons();
    HidePointer();
    std::vector<Color16> before = Frame();
    int presents = sim::PresentCount();
    PollEvent();
    TrackTextButtons();
    HidePointer();
    EXPECT_EQ(Frame(), before);
    EXPECT_EQ(HoverButton, 0);
    EXPECT_LE(sim::PresentCount() - presents, 1);  // at most the pointer's own redraw
}

// The frame presented first inside PressTextButton: a script line due at
// once fires at the pump that follows that first presentation.
std::vector<Color16> PressedFrame(const std::function<void()>& press) {
    std::vector<Color16> shot;
    sim::SetShotHandler([&](const std::string&) { shot = sim::LastFrame(); });
    std::string error;
    EXPECT_TRUE(sim::LoadScript("shot press\n", error)) << error;
    press();
    sim::SetShotHandler(nullptr);
    return shot;
}

TEST_F(Buttons, PressShowsTheFrameFor50MsThenTheNormalFace) {
    TextButton b;
    InitTextButton(b, 400, 280, " Next ", 1, 13);
    std::vector<Color16> normal = Frame();
    DWORD start = sim::Clock();
    int presents = sim::PresentCount();
    std::vector<Color16> pressed = PressedFrame([&] { PressTextButton(b); });
    EXPECT_GE(sim::Clock() - start, 50u);
    EXPECT_EQ(sim::PresentCount() - presents, 2);
    EXPECT_EQ(Frame(), normal);
    ASSERT_EQ(pressed.size(), 800u * 600u);
    // Outer frame (402, 282)-(472, 303) in black, inner (402, 282)-(471, 302)
    // in grey: grey top and left, black bottom and right with grey inside.
    EXPECT_EQ(At(pressed, 430, 282), ColorFrameShadow);
    EXPECT_EQ(At(pressed, 402, 290), ColorFrameShadow);
    EXPECT_EQ(At(pressed, 430, 303), ColorFrameDark);
    EXPECT_EQ(At(pressed, 472, 290), ColorFrameDark);
    EXPECT_EQ(At(pressed, 430, 302), ColorFrameShadow);
    EXPECT_EQ(At(pressed, 471, 290), ColorFrameShadow);
    EXPECT_EQ(At(pressed, 472, 282), ColorFrameDark);
    EXPECT_EQ(At(pressed, 473, 290), At(normal, 473, 290));
    EXPECT_EQ(At(pressed, 401, 290), At(normal, 401, 290));
}

TEST_F(Buttons, HotkeyAndClickPlayThePressBeforeTheIdIsSeen) {
    AddTextButton(400, 280, " Next ", 1, 13);
    AddTextButton(300, 280, "Cancel", 2, 27);
    Settle();
    // Held down as Windows reports it; the key comes up later.
    sim::KeyDown(VK_RETURN, 13);
    std::int16_t id = PollEvent();
    sim::KeyUp(VK_RETURN);
    EXPECT_EQ(id, 1);
    DWORD start = sim::Clock();
    std::vector<Color16> pressed = PressedFrame([] { TrackTextButtons(); });
    EXPECT_GE(sim::Clock() - start, 50u);
    ASSERT_EQ(pressed.size(), 800u * 600u);
    EXPECT_EQ(At(pressed, 472, 290), ColorFrameDark);
    EXPECT_EQ(At(pressed, 372, 290), NormalFacePixel(81, 5));  // Cancel untouched
    EXPECT_EQ(LastHitZone, -1);
    // After the press the button shows its normal look, the pointer on it
    // or not.
    EXPECT_EQ(HoverButton, 0);

    sim::MouseDown(320, 290);
    EXPECT_EQ(PollEvent(), 2);
    pressed = PressedFrame([] { TrackTextButtons(); });
    ASSERT_EQ(pressed.size(), 800u * 600u);
    EXPECT_EQ(At(pressed, 372, 290), ColorFrameDark);
    sim::MouseUp(320, 290);
    WaitPointerRelease();
}

TEST_F(Buttons, StockPicturesAreReadStrictly) {
    EXPECT_EQ(NormalFace[0], NormalFacePixel(0, 0));
    EXPECT_EQ(NormalFace[22 * 83 + 82], NormalFacePixel(82, 22));
    EXPECT_EQ(HoverFace[22 * 75 + 74], HoverFacePixel(74, 22));
    EXPECT_EQ(MiniPicture[15 * 16 + 15], 0x3000 + 16 * 15 + 15);
}

using ButtonsDeathTest = Buttons;

TEST_F(ButtonsDeathTest, MissingOrShortPicturesEndWithARunTimeError) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const struct {
        const char* file;
        int bytes;  // -1: missing
        int code;
    } cases[] = {{"butt.img", -1, 2}, {"butt.img", 3817, 100}, {"butt1.img", 3449, 100},
                 {"butt-def.img", -1, 2}, {"mini.img", 511, 100}, {"mini.img", -1, 2}};
    for (const auto& c : cases) {
        std::string dir = MakeWidgetMedia("buttons-strict");
        if (c.bytes < 0) std::filesystem::remove(dir + "/" + c.file);
        else std::filesystem::resize_file(dir + "/" + c.file, static_cast<std::uintmax_t>(c.bytes));
        EXPECT_EXIT(LoadStockPictures(), ::testing::ExitedWithCode(c.code), c.file) << c.file;
    }
}

}  // namespace
