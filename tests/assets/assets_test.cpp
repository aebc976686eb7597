// The installer's own files as they are kept in assets/media: each picture
// at the size the code that reads it expects, its transparent value where
// the screen must show through, drawn by the toolkit into the frame; the
// GIFs read by giflib; vn.bin's marks kept clear of their letters; and every
// letter of the code page typed into a Vietnamese field through the rules
// of keytab.inp.
#include "graphics/drawing.h"
#include "graphics/fonts.h"
#include "graphics/gif_decoder.h"
#include "gui/buttons.h"
#include "gui/events.h"
#include "gui/forms.h"
#include "gui/key_table.h"
#include "gui/pointer.h"
#include "gui/text_field.h"
#include "platform/surface.h"
#include "tests/support/sim_world.h"

#include <gif_lib.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace {

const std::string Media = std::string(MAVO_SOURCE_DIR) + "/assets/media/";

std::vector<std::uint16_t> Img(const std::string& name) {
    std::string bytes = ReadWholeFile(Media + name);
    std::vector<std::uint16_t> px(bytes.size() / 2);
    for (std::size_t i = 0; i < px.size(); ++i)
        px[i] = static_cast<std::uint16_t>(static_cast<std::uint8_t>(bytes[2 * i]) |
                                           static_cast<std::uint8_t>(bytes[2 * i + 1]) << 8);
    return px;
}

TEST(Pictures, EachHasTheSizeItsReaderExpects) {
    const struct {
        const char* name;
        int width, height;
    } sizes[] = {
        {"butt.img", 83, 23},     {"butt1.img", 75, 23},    {"butt-def.img", 75, 23}, {"mini.img", 16, 16},
        {"form.img", 42, 75},     {"close.img", 16, 16},    {"HELP16.img", 16, 16},   {"setup.img", 48, 48},
        {"Copy.img", 48, 48},     {"user3232.img", 32, 32}, {"exit32.img", 32, 32},   {"Exit32a.img", 32, 32},
        {"win32.img", 32, 32},    {"Win32a.img", 32, 32},   {"help32.img", 32, 32},   {"help32a.img", 32, 32},
    };
    for (const auto& s : sizes)
        EXPECT_EQ(ReadWholeFile(Media + s.name).size(), static_cast<std::size_t>(2 * s.width * s.height)) << s.name;
    EXPECT_EQ(ReadWholeFile(Media + "vn.bin").size(), 4096u);
}

TEST(Pictures, TransparentValuesOnlyWhereTheScreenShowsThrough) {
    // HELP16.img: 0xCE79 around the round icon, never inside it.
    auto help = Img("HELP16.img");
    for (int i : {0, 15, 15 * 16, 255}) EXPECT_EQ(help[i], 0xCE79) << i;
    for (int r = 4; r < 12; ++r)
        for (int c = 4; c < 12; ++c) EXPECT_NE(help[r * 16 + c], 0xCE79) << r << "," << c;
    // user3232.img: 0xC719 around the user, the face and body drawn.
    auto user = Img("user3232.img");
    for (int i : {0, 31, 31 * 32, 32 * 32 - 1}) EXPECT_EQ(user[i], 0xC719) << i;
    EXPECT_NE(user[10 * 32 + 16], 0xC719);
    EXPECT_NE(user[26 * 32 + 16], 0xC719);
    // The page pictures are drawn keyed on 0: black around, the picture inside.
    for (const char* name : {"setup.img", "Copy.img"}) {
        auto p = Img(name);
        EXPECT_EQ(p[0], 0) << name;
        int drawn = 0;
        for (std::uint16_t v : p) drawn += v != 0;
        EXPECT_GT(drawn, 48 * 48 / 3) << name;
    }
    // form.img: 0 only in the title bar's corners; the stretched middle
    // column is never 0 (it would be drawn black).
    auto form = Img("form.img");
    EXPECT_EQ(form[0], 0);
    EXPECT_EQ(form[41], 0);
    for (int r = 0; r < 24; ++r) EXPECT_NE(form[r * 42 + 11], 0) << "row " << r;
    for (int r = 8; r < 24; ++r) {
        for (int c = 0; c <= 10; ++c) EXPECT_NE(form[r * 42 + c], 0) << r << "," << c;
        for (int c = 32; c < 42; ++c) EXPECT_NE(form[r * 42 + c], 0) << r << "," << c;
    }
    // The close box is drawn opaque on the title bar: its corners are the
    // bar's own colour in those rows.
    auto close = Img("close.img");
    for (int r : {0, 15}) {
        EXPECT_EQ(close[r * 16], form[(5 + r) * 42 + 11]) << r;
        EXPECT_EQ(close[r * 16 + 15], form[(5 + r) * 42 + 11]) << r;
    }
}

class Drawn : public ::testing::Test {
protected:
    void SetUp() override {
        StartEngineForTest();
        InitEventsUnit();
        InitPointer();
        InitFontUnit();
        char buf[4096];
        old = getcwd(buf, sizeof buf) ? buf : ".";
        ASSERT_EQ(chdir(Media.c_str()), 0);
        LoadFont("vn.bin");
    }
    void TearDown() override {
        ASSERT_EQ(chdir(old.c_str()), 0);
        StopGraphics();
    }
    std::uint16_t At(int x, int y) { return SurfaceGetPixel(WorkSurface, x, y); }
    std::string old;
};

TEST_F(Drawn, AWindowShowsTheDesktopThroughItsRoundedCorners) {
    FillBoxColor(0, 0, 799, 599, ColorDesktop);
    DrawForm(160, 140, 580, 320, "Welcome");
    EXPECT_EQ(At(160, 140), ColorDesktop);  // outside the rounded corners
    EXPECT_EQ(At(579, 140), ColorDesktop);
    EXPECT_EQ(At(580, 200), ColorDesktop);  // column x2 is never touched
    // The title bar is blue, the close box red, the body the form face.
    auto blue = [](std::uint16_t c) { return (c & 0x1F) > 20 && (c >> 11) < 8; };
    EXPECT_TRUE(blue(At(300, 152))) << std::hex << At(300, 152);
    std::uint16_t red = At(567, 150);
    EXPECT_GT(red >> 11, 20) << std::hex << red;
    EXPECT_EQ(At(300, 250), ColorFormFace);
    // The title in white on the bar.
    int white = 0;
    for (int x = 170; x < 170 + 8 * 7; ++x)
        for (int y = 144; y < 160; ++y) white += At(x, y) == 0xFFFF;
    EXPECT_GT(white, 40);
}

TEST_F(Drawn, ButtonFacesStandOnTheFormFace) {
    LoadButtonFaces();
    FillBoxColor(0, 0, 799, 599, ColorFormFace);
    DrawButtonFace(300, 280, "Cancel");
    DrawButtonFaceHover(400, 280, " Next ");
    for (int x : {300, 400}) {
        EXPECT_EQ(At(x, 280), ColorFormFace) << x;      // row 0 and the corner
        EXPECT_EQ(At(x, 283), ColorFormFace) << x;       // column x in the top rows
        EXPECT_NE(At(x + 30, 281), ColorFormFace) << x;  // the rounded border
        EXPECT_EQ(At(x + 5, 292), 0xFFFF) << x;           // the white inside
    }
    // The hover face has a warm edge inside its border.
    std::uint16_t edge = At(402, 292);
    EXPECT_GT(edge >> 11, 24) << std::hex << edge;
    EXPECT_LT(edge & 0x1F, 16) << std::hex << edge;
}

TEST_F(Drawn, TheLogoLetsTheDesktopShowAndFitsItsCorner) {
    FillBoxColor(0, 0, 799, 599, ColorDesktop);
    EXPECT_EQ(DecodeGif(599, 539, 23, "logo.gif"), GifOk);
    EXPECT_EQ(At(599, 539), ColorDesktop);
    EXPECT_EQ(At(799, 599), ColorDesktop);
    int drawn = 0;
    for (int y = 539; y < 600; ++y)
        for (int x = 599; x < 800; ++x) drawn += At(x, y) != ColorDesktop;
    EXPECT_GT(drawn, 1500);
}

TEST_F(Drawn, SlidesSitInsideTheWhiteFrameOfTheCopyPage) {
    for (const char* name : {"mavo.gif", "slide2.gif", "slide3.gif", "slide4.gif"}) {
        FillBoxColor(0, 0, 799, 599, ColorDesktop);
        FillBoxColor(45, 45, 550, 350, ColorWhite);
        DrawRectColor(45, 45, 550, 350, ColorBlack);
        EXPECT_EQ(DecodeGif(50, 50, -1, name), GifOk) << name;
        // The frame and a white margin on every side stay as they were.
        for (int i = 46; i <= 349; i += 7) {
            EXPECT_EQ(At(46, i), ColorWhite) << name << " left, row " << i;
            EXPECT_EQ(At(549, i), ColorWhite) << name << " right, row " << i;
            EXPECT_EQ(At(550, i), ColorBlack) << name << " frame, row " << i;
        }
        for (int i = 46; i <= 549; i += 7) {
            EXPECT_EQ(At(i, 46), ColorWhite) << name << " top, column " << i;
            EXPECT_EQ(At(i, 349), ColorWhite) << name << " bottom, column " << i;
        }
        EXPECT_NE(At(60, 60), ColorWhite) << name;  // the window's title bar
    }
}

// giflib, an outside reader: the sizes, and index 23 kept for the logo's
// see-through pixels.
GifFileType* OpenGif(const std::string& name) {
    int error = 0;
    GifFileType* g = DGifOpenFileName((Media + name).c_str(), &error);
    if (g != nullptr && DGifSlurp(g) != GIF_OK) {
        DGifCloseFile(g, &error);
        return nullptr;
    }
    return g;
}

TEST(Gifs, TheLogoAndTheSlidesAsGiflibReadsThem) {
    GifFileType* logo = OpenGif("logo.gif");
    ASSERT_NE(logo, nullptr);
    const SavedImage& l = logo->SavedImages[0];
    int w = l.ImageDesc.Width, h = l.ImageDesc.Height;
    EXPECT_LE(599 + w - 1, 799);  // drawn at (599, 539), inside the screen
    EXPECT_LE(539 + h - 1, 599);
    EXPECT_EQ(l.RasterBits[0], 23);
    EXPECT_EQ(l.RasterBits[w * h - 1], 23);
    std::set<int> used(l.RasterBits, l.RasterBits + w * h);
    EXPECT_GT(used.size(), 8u);
    int error = 0;
    DGifCloseFile(logo, &error);

    for (const char* name : {"mavo.gif", "slide2.gif", "slide3.gif", "slide4.gif"}) {
        GifFileType* g = OpenGif(name);
        ASSERT_NE(g, nullptr) << name;
        EXPECT_LE(g->SavedImages[0].ImageDesc.Width, 500) << name;
        EXPECT_LE(g->SavedImages[0].ImageDesc.Height, 300) << name;
        EXPECT_GT(g->SavedImages[0].ImageDesc.Width, 400) << name;
        DGifCloseFile(g, &error);
    }
}

// The letters of the code page, from its table: runs of a vowel's five
// tones (grave, hook, tilde, acute, dot below = the keys f r x s j).
struct Letter {
    std::uint8_t byte;
    std::string keys;
};

std::vector<Letter> CodePageLetters() {
    std::vector<Letter> out = {{0xA0, "aw"}, {0xA1, "aa"}, {0xA2, "ee"}, {0xA3, "oo"}, {0xA4, "ow"},
                               {0xA5, "uw"}, {0xA6, "dd"}, {0xAC, "AW"}, {0xAD, "AA"}, {0xAE, "EE"},
                               {0xAF, "OO"}, {0xB0, "OW"}, {0xB6, "UW"}, {0xB7, "DD"}};
    const struct {
        int first;
        const char* vowel;
        const char* tones;
    } runs[] = {{0xA7, "a", "frxsj"},  {0xB1, "aw", "frxsj"}, {0xBA, "aa", "frxsj"}, {0xCD, "e", "frxsj"},
                {0xD2, "ee", "frxsj"}, {0xD7, "i", "fr"},     {0xDC, "i", "xsj"},    {0xDF, "o", "f"},
                {0xE1, "o", "rxsj"},   {0xE5, "oo", "frxsj"}, {0xEA, "ow", "frxsj"}, {0xEF, "u", "f"},
                {0xF1, "u", "rxsj"},   {0xF5, "uw", "frxsj"}, {0xFA, "y", "frxsj"}};
    for (const auto& r : runs)
        for (int i = 0; r.tones[i] != 0; ++i)
            out.push_back({static_cast<std::uint8_t>(r.first + i), std::string(r.vowel) + r.tones[i]});
    return out;
}

TEST_F(Drawn, EveryLetterOfTheCodePageTypesThroughTheKeyboardTable) {
    LoadKeyTable();
    auto letters = CodePageLetters();
    ASSERT_EQ(letters.size(), 74u);
    for (const Letter& l : letters) {
        for (const char* before : {"", "Ng"}) {
            InputField f;
            InitField(f, 320, 130, 20);
            f.vietnamese = true;
            SetFieldText(f, before);
            for (char k : l.keys) {
                InputEvent e;
                e.charCode = static_cast<std::uint8_t>(k);
                FieldKey(f, e);
            }
            EXPECT_EQ(f.text, std::string(before) + static_cast<char>(l.byte))
                << "keys " << l.keys << " after \"" << before << "\"";
        }
    }
    // Doubling first, then the tone: a a s gives a-circumflex-acute, and a
    // whole word composes as it is typed.
    InputField f;
    InitField(f, 320, 130, 20);
    f.vietnamese = true;
    for (char k : std::string("Vieejt Nam")) {
        InputEvent e;
        e.charCode = static_cast<std::uint8_t>(k);
        FieldKey(f, e);
    }
    EXPECT_EQ(f.text, "Vi\xD6t Nam");
}

TEST(KeyTable, TheFileHasItsTwoSectionsAndWholeRules) {
    std::string text = ReadWholeFile(Media + "keytab.inp");
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find("\r\n", at);
        ASSERT_NE(end, std::string::npos) << "every line ends in CR LF";
        lines.push_back(text.substr(at, end - at));
        at = end + 2;
    }
    std::size_t i = 1;  // line 1 is the heading
    ASSERT_EQ(lines[i].substr(0, 1), "a") << "the order starts at position 97";
    for (; i < lines.size() && lines[i] != "[end]"; ++i) EXPECT_FALSE(lines[i].empty()) << i;
    ASSERT_LT(i, lines.size());
    ++i;  // the heading of the rules
    std::size_t rules = 0;
    for (++i; i < lines.size() && lines[i] != "[end]"; ++i, ++rules) EXPECT_GE(lines[i].size(), 4u) << i;
    EXPECT_EQ(i, lines.size() - 1) << "nothing after the rules' [end]";
    EXPECT_LE(rules, 700u);
}

TEST(VnFont, MarksStandClearOfTheirLetters) {
    std::string font = ReadWholeFile(Media + "vn.bin");
    ASSERT_EQ(font.size(), 4096u);
    auto row = [&](int b, int r) { return static_cast<std::uint8_t>(font[16 * b + r]); };
    std::set<std::string> glyphs;
    for (const Letter& l : CodePageLetters()) {
        glyphs.insert(font.substr(16 * l.byte, 16));
        const bool capital = l.keys[0] >= 'A' && l.keys[0] <= 'Z';
        const bool horn = l.keys.size() >= 2 && l.keys[1] == 'w' && l.keys[0] != 'a';
        if (capital && l.keys != "UW" && l.keys != "OW" && l.keys != "DD") {
            // A hat in rows 0-1, a blank row, the capital below.
            EXPECT_NE(row(l.byte, 0) | row(l.byte, 1), 0) << std::hex << int(l.byte);
            EXPECT_EQ(row(l.byte, 2), 0) << std::hex << int(l.byte);
        } else if (!capital && l.keys != "dd" && !horn) {
            // Lowercase: the row above the x-height stays blank, so a mark
            // above never touches the letter.
            EXPECT_EQ(row(l.byte, 4), 0) << std::hex << int(l.byte);
        }
    }
    EXPECT_EQ(glyphs.size(), 74u) << "two letters share a glyph";
}

}  // namespace
