// Text fields driven by the sim device's keys and clicks through the event
// poll: editing, scrolling, the caret, the permitted characters, compose
// rules from a key table the test writes, and the drawing.
#include "tests/support/sim_world.h"

#include "graphics/fonts.h"
#include "gui/events.h"
#include "gui/key_table.h"
#include "gui/pointer.h"
#include "gui/text_field.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

// Telex rules in the font's code page, as keytab.inp holds them.
const char* const TelexTable =
    "Alphabet\r\n"
    "a\r\n\xA0\r\n\xA1\r\nb\r\n"
    "[end]\r\n"
    "Rules\r\n"
    "aa \xA1\r\n"
    "aw \xA0\r\n"
    "ee \xA2\r\n"
    "oo \xA3\r\n"
    "ow \xA4\r\n"
    "uw \xA5\r\n"
    "dd \xA6\r\n"
    "DD \xB7\r\n"
    "af \xA7\r\n"
    "as \xAA\r\n"
    "\xA1s \xBD\r\n"
    "\xA1j \xBE\r\n"
    "\xA2x \xD4\r\n"
    "\xA2j \xD6\r\n"
    "\xA3j \xE9\r\n"
    "[end]\r\n";

class Field : public ::testing::Test {
protected:
    void SetUp() override {
        StartEngineForTest();
        InitEventsUnit();
        InitPointer();
        InitFontUnit();
        char buf[4096];
        old = getcwd(buf, sizeof buf) ? buf : ".";
        ASSERT_EQ(chdir(FreshFolder(Folder()).c_str()), 0);
        WriteWholeFile("keytab.inp", TelexTable);
        LoadKeyTable();
        ASSERT_EQ(chdir(old.c_str()), 0);
        InitField(f, 320, 130, 20);
    }
    void TearDown() override { StopGraphics(); }

    // A folder of this test's own: the tests run side by side.
    static std::string Folder(const std::string& what = "") {
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        for (char& c : name)
            if (c == '/' || c == ' ') c = '-';
        return "text_field-" + name + what;
    }

    // One poll, its event handed to the field.
    void Poll() {
        PollEvent();
        FieldKey(f, LastEvent);
    }
    // The key goes down (with its character), is polled while held, and
    // comes up with the next poll, as a key pressed by hand.
    void Press(const std::string& name) {
        WORD vk;
        int ch;
        bool shift;
        ASSERT_TRUE(sim::KeyByName(name, vk, ch, shift)) << name;
        if (shift) sim::KeyDown(VK_SHIFT);
        sim::KeyDown(vk, ch);
        Poll();
        sim::KeyUp(vk);
        if (shift) sim::KeyUp(VK_SHIFT);
    }
    void Type(const std::string& text) {
        for (char c : text) Press(std::string(1, c));
    }
    void Times(int n, const std::string& key) {
        for (int i = 0; i < n; ++i) Press(key);
    }
    void Click(int x, int y) {
        sim::MouseDown(x, y);
        Poll();
        sim::MouseUp(x, y);
        Poll();
    }
    // The field holds `text`, scrolled by `scroll`, with the caret at
    // `caret`; the view and what was drawn are the text from there.
    void Expect(const std::string& text, int scroll, int caret) {
        EXPECT_EQ(f.text, text);
        EXPECT_EQ(f.scroll, scroll);
        EXPECT_EQ(f.caret, caret);
        std::string view = static_cast<std::size_t>(scroll) <= text.size() ? text.substr(scroll, f.width) : "";
        EXPECT_EQ(f.view, view);
        EXPECT_EQ(f.shown, view);
    }

    InputField f;
    std::string old;
};

std::string Letters(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s.push_back(static_cast<char>('A' + i % 26));
    return s;
}

// --- Editing ---------------------------------------------------------------

struct EditCase {
    const char* name;
    std::string start;              // given with SetFieldText
    std::vector<std::string> keys;  // key names; "t:..." types a text
    std::string text;
    int scroll;
    int caret;
};

void PrintTo(const EditCase& c, std::ostream* os) { *os << c.name; }

class Editing : public Field, public ::testing::WithParamInterface<EditCase> {};

TEST_P(Editing, LeavesTextViewAndCaret) {
    const EditCase& c = GetParam();
    SetFieldText(f, c.start);
    for (const std::string& k : c.keys) {
        if (k.rfind("t:", 0) == 0) Type(k.substr(2));
        else Press(k);
    }
    Expect(c.text, c.scroll, c.caret);
}

using Keys = std::vector<std::string>;

Keys Repeat(int n, const std::string& key) { return Keys(static_cast<std::size_t>(n), key); }
Keys operator+(Keys a, const Keys& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const std::string L25 = Letters(25);
const std::string L45 = Letters(45);

INSTANTIATE_TEST_SUITE_P(
    Cases, Editing,
    ::testing::Values(
        EditCase{"SetTextLongerThanTheView", L25, {}, L25, 5, 20},
        EditCase{"HomeShowsTheStart", L25, {"Home"}, L25, 0, 0},
        EditCase{"EndAfterHomeReturns", L25, {"Home", "End"}, L25, 5, 20},
        EditCase{"SetTextShorterThanTheView", "abc", {}, "abc", 0, 3},
        EditCase{"SetTextOfExactlyTheWidth", Letters(20), {}, Letters(20), 0, 20},
        EditCase{"EndOfAShortText", "abc", {"Home", "End"}, "abc", 0, 3},
        EditCase{"TypingIntoAnEmptyField", "", {"t:Ab 9"}, "Ab 9", 0, 4},
        EditCase{"The21stCharacterScrollsByOne", "", {"t:" + Letters(21)}, Letters(21), 1, 20},
        EditCase{"TypingInTheMiddle", "abd", {"Left", "t:c"}, "abcd", 0, 3},
        EditCase{"TypingAtTheStartOfAScrolledText", L25, {"Home", "t:x"}, "x" + L25, 0, 1},
        EditCase{"LeftAtTheEdgeScrollsByOne", L25, Keys{"Home", "End"} + Repeat(21, "Left"), L25, 4, 0},
        EditCase{"LeftAtTheStartDoesNothing", "abc", {"Home", "Left"}, "abc", 0, 0},
        EditCase{"RightStopsAtTheEndOfAShortText", "abc", Keys{"Home"} + Repeat(5, "Right"), "abc", 0, 3},
        EditCase{"RightAtTheEdgeScrollsByOne", L25, Keys{"Home"} + Repeat(22, "Right"), L25, 2, 20},
        EditCase{"RightStopsAtTheEndOfALongText", L25, Keys{"Home"} + Repeat(40, "Right"), L25, 5, 20},
        EditCase{"BackspaceAtTheEnd", "abc", {"Back"}, "ab", 0, 2},
        EditCase{"BackspaceInTheMiddle", "abcd", {"Left", "Left", "Back"}, "acd", 0, 1},
        EditCase{"BackspaceAtTheStartDoesNothing", "abc", {"Home", "Back"}, "abc", 0, 0},
        // The byte before the caret goes, even when it is the first one.
        EditCase{"BackspaceAfterTheFirstByteDeletesOnlyIt", "abc", {"Home", "Right", "Back"}, "bc", 0, 0},
        EditCase{"BackspaceAfterTheOnlyByte", "a", {"Back"}, "", 0, 0},
        // Caret 0, scroll 1: the first byte, hidden left of the view, goes;
        // the view then starts at the text's start, caret 1.
        EditCase{"BackspaceAfterTheFirstByteOfAScrolledView", Letters(21), Repeat(20, "Left") + Keys{"Back"},
                 Letters(21).substr(1), 0, 1},
        // Caret 0, scroll 25, width 20: text[25] goes and the view steps
        // back a whole width, caret at its right end.
        EditCase{"BackspaceAtTheLeftEdgeOfAScrolledView", L45, Repeat(20, "Left") + Keys{"Back"},
                 L45.substr(0, 24) + L45.substr(25), 5, 20},
        EditCase{"BackspacesEmptyALongText", L25, Repeat(30, "Back"), "", 0, 0},
        EditCase{"DeleteAtTheCaret", "abcd", {"Home", "Right", "Delete"}, "acd", 0, 1},
        EditCase{"DeleteAtTheEndDoesNothing", "abc", {"Delete"}, "abc", 0, 3},
        // With the caret at the right edge the byte hidden past it goes.
        EditCase{"DeleteAtTheRightEdge", L25, Keys{"Home"} + Repeat(20, "Right") + Keys{"Delete"},
                 L25.substr(0, 20) + L25.substr(21), 0, 20},
        EditCase{"KeysThatDoNothingHere", "abc", {"Left", "Up", "Down", "PageUp", "PageDown", "F1", "Insert", "Enter", "Tab", "Esc"},
                 "abc", 0, 2},
        EditCase{"ForbiddenCharacters", "ab", {"t:\\,_!?@$%&'\"[]{}|~`"}, "ab", 0, 2},
        EditCase{"EverySignThatIsPermitted", "", {"t: #()*+-./:;<=>^"}, " #()*+-./:;<=>^", 0, 15},
        // A full text loses what is pushed past its 255th byte...
        EditCase{"TypingIntoAFullText", std::string(255, 'x'), {"Home", "t:ab"}, "ab" + std::string(253, 'x'), 0, 2},
        // ... and takes nothing at its end.
        EditCase{"TypingAtTheEndOfAFullText", std::string(255, 'x'), {"t:ab"}, std::string(255, 'x'), 235, 20}),
    [](const ::testing::TestParamInfo<EditCase>& p) { return std::string(p.param.name); });

TEST_F(Field, SetTextCutsAt255Bytes) {
    SetFieldText(f, std::string(300, 'q'));
    Expect(std::string(255, 'q'), 235, 20);
}

// Backspacing a scrolled text from its end leaves the view empty with the
// text's first byte hidden left of it; the next Backspace removes that
// byte and the caret stays in the (now empty) text.
TEST_F(Field, BackspaceWithOnlyHiddenTextLeftKeepsTheCaretInTheText) {
    SetFieldText(f, Letters(21));
    Times(20, "Back");
    Expect("A", 1, 0);
    Press("Back");
    Expect("", 0, 0);
    Type("z");
    Expect("z", 0, 1);
}

InputEvent Scan(std::uint8_t code) {
    InputEvent e;
    e.scanCode = code;
    return e;
}

// Straight to FieldKey, so that no poll presents the pointer in between.
TEST_F(Field, EveryEditPresentsButAMoveThatCannotMoveDoesNot) {
    SetFieldText(f, "abc");
    int before = sim::PresentCount();
    FieldKey(f, Scan(ScanDelete));  // at the end: nothing deleted, still redrawn
    EXPECT_EQ(sim::PresentCount(), before + 1);
    FieldKey(f, Scan(ScanHome));
    before = sim::PresentCount();
    FieldKey(f, Scan(ScanLeft));
    FieldKey(f, Scan(0x48));  // Up
    EXPECT_EQ(sim::PresentCount(), before);
    FieldKey(f, Scan(ScanEnd));
    FieldKey(f, Scan(ScanRight));
    EXPECT_EQ(sim::PresentCount(), before + 1);
}

// --- Clicks ------------------------------------------------------------------

TEST_F(Field, AClickPlacesTheCaretAtTheCharacterUnderIt) {
    SetFieldText(f, "abcdefgh");
    Click(320 + 24 + 8 * 3 + 5, 150);  // inside the fourth cell
    EXPECT_EQ(f.caret, 3);
    Type("X");
    EXPECT_EQ(f.text, "abcXdefgh");
}

TEST_F(Field, AClickRightOfTheTextPutsTheCaretAfterItsLastByte) {
    SetFieldText(f, "abcd");
    Press("Home");
    Click(320 + 24 + 8 * 12, 150);
    EXPECT_EQ(f.caret, 4);
}

TEST_F(Field, ClicksOnOrOutsideTheEdgesOfTheClickAreaMissIt) {
    SetFieldText(f, "abcdefgh");
    Press("Home");
    // The area is (344, 130)-(504, 170) with exclusive edges.
    for (auto [x, y] : std::vector<std::pair<int, int>>{{344, 150}, {504, 150}, {400, 130}, {400, 170}, {300, 150}}) {
        Click(x, y);
        EXPECT_EQ(f.caret, 0) << x << "," << y;
    }
    Click(352, 131);
    EXPECT_EQ(f.caret, 1);
    Click(361, 169);
    EXPECT_EQ(f.caret, 2);
}

TEST_F(Field, AClickInAScrolledViewCountsFromTheView) {
    SetFieldText(f, L25);  // view L25[5 ...]
    Click(320 + 24 + 8 * 2 + 1, 150);
    EXPECT_EQ(f.caret, 2);
    EXPECT_EQ(f.scroll, 5);
    Press("Delete");
    EXPECT_EQ(f.text, L25.substr(0, 7) + L25.substr(8));
}

// --- Permitted characters ------------------------------------------------

TEST(PermittedCharacters, OnlySpaceTheListedSignsDigitsAndAsciiLetters) {
    const std::string permitted = " #()*+-./:;<=>^0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    for (int c = 0; c < 256; ++c)
        EXPECT_EQ(FieldCharPermitted(static_cast<std::uint8_t>(c)), permitted.find(static_cast<char>(c)) != std::string::npos)
            << c;
}

TEST_F(Field, EveryByteThatIsNotPermittedLeavesTheTextAsItWas) {
    // Events made directly: the keyboard cannot type every byte.
    f.vietnamese = true;
    SetFieldText(f, "ab");
    for (int c = 1; c < 256; ++c) {
        if (FieldCharPermitted(static_cast<std::uint8_t>(c)) || c == 8) continue;
        InputEvent e;
        e.charCode = static_cast<std::uint8_t>(c);
        FieldKey(f, e);
        ASSERT_EQ(f.text, "ab") << c;
        ASSERT_EQ(f.caret, 2) << c;
    }
}

// --- Compose rules -------------------------------------------------------

struct TelexCase {
    const char* typed;
    std::string text;
};

void PrintTo(const TelexCase& c, std::ostream* os) { *os << c.typed; }

class Telex : public Field, public ::testing::WithParamInterface<TelexCase> {};

TEST_P(Telex, VietnameseFieldComposes) {
    f.vietnamese = true;
    Type(GetParam().typed);
    EXPECT_EQ(f.text, GetParam().text);
    EXPECT_EQ(f.caret, static_cast<int>(GetParam().text.size()));
}

TEST_P(Telex, PlainFieldKeepsTheKeys) {
    Type(GetParam().typed);
    EXPECT_EQ(f.text, GetParam().typed);
}

INSTANTIATE_TEST_SUITE_P(Cases, Telex,
                         ::testing::Values(TelexCase{"aa", "\xA1"},                    // â
                                           TelexCase{"aas", "\xBD"},                   // ấ
                                           TelexCase{"Vieejt", "Vi\xD6t"},             // Việt
                                           TelexCase{"Nguyeexn", "Nguy\xD4n"},         // Nguyễn
                                           TelexCase{"Haf Nooji", "H\xA7 N\xE9i"},      // Hà Nội
                                           TelexCase{"ddaajp", "\xA6\xBEp"},           // đập
                                           TelexCase{"DDuwowng", "\xB7\xA5\xA4ng"},    // Đương
                                           TelexCase{"aaa", "\xA1" "a"}));

TEST_F(Field, ComposingAtTheRightEdgeKeepsTheView) {
    f.vietnamese = true;
    SetFieldText(f, Letters(19) + "a");  // full view, caret at its end
    Type("a");
    Expect(Letters(19) + "\xA1", 0, 20);
    Type("b");  // nothing composed: the view scrolls by one
    Expect(Letters(19) + "\xA1" "b", 1, 20);
}

TEST_F(Field, ComposingInTheMiddleLeavesTheCaretAfterTheLetter) {
    f.vietnamese = true;
    SetFieldText(f, "dng");
    Press("Home");
    Press("Right");
    Type("d");
    Expect("\xA6ng", 0, 1);
}

// Rules that fire one after the other in a single key shorten the text by
// more than the key added; the caret stays within what is left.
TEST_F(Field, ChainedRulesNeverLeaveTheCaretPastTheText) {
    ASSERT_EQ(chdir(FreshFolder(Folder("-chain")).c_str()), 0);
    WriteWholeFile("keytab.inp", "h\n[end]\nh\nab X\ncX Y\n[end]\n");
    LoadKeyTable();
    ASSERT_EQ(chdir(old.c_str()), 0);
    f.vietnamese = true;
    Type("ca");
    Type("b");
    Expect("Y", 0, 1);
    // The same at the right edge of a scrolled view: the caret stays
    // after the last byte.
    SetFieldText(f, Letters(25) + "ca");
    Type("b");
    Expect(Letters(25) + "Y", 7, 19);
    // And where the whole text is hidden left of an empty view: the rules
    // leave less text than was hidden, and the field shows its end.
    InitField(f, 320, 130, 1);
    f.vietnamese = true;
    SetFieldText(f, "cax");
    Press("Back");
    Expect("ca", 2, 0);
    Type("b");
    Expect("Y", 0, 1);
}

// --- Drawing -------------------------------------------------------------

constexpr Color16 Desk = 0x1234;

// The ink of `text` in `font` with its first cell at (x, y).
std::set<std::pair<int, int>> Ink(const std::uint8_t* font, int x, int y, const std::string& text) {
    std::set<std::pair<int, int>> s;
    for (std::size_t i = 0; i < text.size(); ++i)
        for (int r = 0; r < 16; ++r)
            for (int c = 0; c < 8; ++c)
                if (font[16 * static_cast<std::uint8_t>(text[i]) + r] & (0x80 >> c))
                    s.insert({x + 8 * static_cast<int>(i) + c, y + r});
    return s;
}

std::set<std::pair<int, int>> PixelsOf(Color16 c, int x1, int y1, int x2, int y2) {
    std::set<std::pair<int, int>> s;
    for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x)
            if (FrameGetPixel(x, y) == c) s.insert({x, y});
    return s;
}

TEST_F(Field, APlainFieldOfWidth20At320By130) {
    FillBoxColor(0, 0, 799, 599, Desk);
    SetFieldText(f, "Ab");
    DrawField(f);
    // The box spans (332, 134)-(526, 164), nothing outside it is touched.
    for (int x = 300; x < 560; ++x)
        for (int y = 120; y < 180; ++y) {
            bool inside = x >= 332 && x <= 526 && y >= 134 && y <= 164;
            ASSERT_EQ(FrameGetPixel(x, y) != Desk, inside) << x << "," << y;
        }
    // The text in red in the built-in font from (344, 140), on the field's
    // white, and nothing else red.
    EXPECT_EQ(PixelsOf(ColorRed, 332, 134, 526, 164), Ink(BuiltinFont, 344, 140, "Ab"));
    EXPECT_EQ(FrameGetPixel(340, 150), ColorFieldBack);
    EXPECT_EQ(FrameGetPixel(520, 150), ColorFieldBack);
}

TEST_F(Field, AVietnameseFieldDrawsInTheLoadedFontInBlack) {
    std::string font(FontBytes, '\0');
    for (int b = 0; b < 256; ++b) {
        font[16 * b + 3] = static_cast<char>(b);
        font[16 * b + 9] = static_cast<char>(~b);
    }
    std::string dir = FreshFolder(Folder("-font"));
    WriteWholeFile(dir + "/vn.bin", font);
    LoadFont(dir + "/vn.bin");
    f.vietnamese = true;
    FillBoxColor(0, 0, 799, 599, Desk);
    DrawField(f);
    SetFieldText(f, "N\xE9i");
    EXPECT_EQ(PixelsOf(ColorBlack, 344, 138, 520, 162), Ink(LoadedFont, 344, 140, "N\xE9i"));
    // What was drawn has been presented.
    EXPECT_EQ(sim::LastFrame()[150 * 800 + 340], ColorFieldBack);
    EXPECT_EQ(sim::LastFrame()[143 * 800 + 344], FrameGetPixel(344, 143));
}

TEST_F(Field, TheViewIsWhatIsDrawn) {
    FillBoxColor(0, 0, 799, 599, Desk);
    DrawField(f);
    SetFieldText(f, L25);
    EXPECT_EQ(PixelsOf(ColorRed, 332, 134, 526, 164), Ink(BuiltinFont, 344, 140, L25.substr(5)));
    Press("Home");
    EXPECT_EQ(PixelsOf(ColorRed, 332, 134, 526, 164), Ink(BuiltinFont, 344, 140, L25.substr(0, 20)));
}

TEST_F(Field, LeaveFieldDrawsWithoutPresenting) {
    FillBoxColor(0, 0, 799, 599, Desk);
    DrawField(f);
    f.text = f.view = "xyz";
    int before = sim::PresentCount();
    LeaveField(f);
    EXPECT_EQ(sim::PresentCount(), before);
    EXPECT_EQ(f.shown, "xyz");
    EXPECT_EQ(PixelsOf(ColorRed, 332, 134, 526, 164), Ink(BuiltinFont, 344, 140, "xyz"));
}

// --- The caret -------------------------------------------------------------

void RunUntilTick(std::uint32_t tick) {
    while (TickCount < tick) PumpMessages();
}

std::set<Color16> CaretColours(const InputField& f) {
    std::set<Color16> s;
    for (int y = f.y + 10; y <= f.y + 24; ++y) s.insert(FrameGetPixel(f.x + 24 + 8 * f.caret, y));
    return s;
}

TEST_F(Field, TheCaretBlinksFiveTicksOnAndFiveOff) {
    SetFieldText(f, "abc");
    // A colour of our own where the caret goes shows its first, white, blink.
    DrawLine(f.x + 48, f.y + 10, f.x + 48, f.y + 24, Desk);
    EXPECT_EQ(f.caretLit, 0);
    int presents = sim::PresentCount();
    const std::uint32_t t0 = TickCount;
    BlinkCaret(f);  // due at once after a redraw
    EXPECT_EQ(CaretColours(f), std::set<Color16>{ColorWhite});
    EXPECT_EQ(f.caretLit, 1);
    EXPECT_EQ(sim::PresentCount(), presents + 1);
    EXPECT_EQ(f.nextBlink, static_cast<std::int32_t>(t0 + 5));
    // Not due again for five ticks.
    RunUntilTick(t0 + 4);
    BlinkCaret(f);
    EXPECT_EQ(CaretColours(f), std::set<Color16>{ColorWhite});
    EXPECT_EQ(sim::PresentCount(), presents + 1);
    RunUntilTick(t0 + 5);
    BlinkCaret(f);
    EXPECT_EQ(CaretColours(f), std::set<Color16>{ColorBlack});
    EXPECT_EQ(f.caretLit, 0);
    // Line from (x + 24 + 8 caret, y + 10) to (.., y + 24), one pixel wide.
    EXPECT_EQ(FrameGetPixel(f.x + 48, f.y + 9), ColorFieldBack);
    EXPECT_EQ(FrameGetPixel(f.x + 48, f.y + 25), ColorFieldBack);
    EXPECT_EQ(FrameGetPixel(f.x + 47, f.y + 15), ColorFieldBack);
    EXPECT_EQ(FrameGetPixel(f.x + 49, f.y + 15), ColorFieldBack);
}

TEST_F(Field, ARedrawErasesTheCaretAndMakesTheBlinkDueKeepingItsPhase) {
    SetFieldText(f, "abc");
    BlinkCaret(f);  // white
    RunUntilTick(static_cast<std::uint32_t>(f.nextBlink));
    BlinkCaret(f);  // black
    ASSERT_EQ(f.caretLit, 0);
    Press("Left");  // redrawn: the old caret line is gone
    EXPECT_TRUE(PixelsOf(ColorBlack, f.x + 20, f.y + 8, f.x + 200, f.y + 30).empty());
    EXPECT_EQ(f.nextBlink, 0);
    BlinkCaret(f);  // at once, in the phase it had: white
    EXPECT_EQ(f.caretLit, 1);
    EXPECT_EQ(CaretColours(f), std::set<Color16>{ColorWhite});
}

}  // namespace
