// The copy page's status line: the name a file installs as, read back
// from the frame; with the long names of a payload tree, a path shows its
// end within the line, and a shorter name after it leaves nothing of it
// beside the line.
#include "tests/whole_run/run_fixture.h"

#include "graphics/drawing.h"
#include "graphics/fonts.h"
#include "platform/frame_size.h"

#include <cstring>

namespace {

using setuprun::Press;

// A name of the list as the media's folders hold it.
std::string DiskName(std::string name) {
    for (char& ch : name)
        if (ch == '\\') ch = '/';
    return name;
}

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

// The status line as text: each 8 x 16 cell from (390, 470) read as the
// glyph of the VGA font (its table, generated from Debian's console-data)
// whose ink it shows, printable ASCII first; '#' for a cell that is none.
std::string StatusLineText() {
    const std::vector<std::uint16_t>& frame = sim::LastFrame();
    std::string text;
    for (int cell = 0; cell < (760 - 390 + 1) / 8; ++cell) {
        std::uint8_t ink[GlyphHeight] = {};
        for (int row = 0; row < GlyphHeight; ++row)
            for (int col = 0; col < 8; ++col)
                if (frame[static_cast<std::size_t>((470 + row) * FrameWidth + 390 + cell * 8 + col)] == ColorBlack)
                    ink[row] = static_cast<std::uint8_t>(ink[row] | (0x80 >> col));
        char found = '#';
        for (int c = 32; c < 127 && found == '#'; ++c)
            if (std::memcmp(ink, BuiltinFont + c * GlyphHeight, GlyphHeight) == 0) found = static_cast<char>(c);
        text += found;
    }
    return text.substr(0, text.find_last_not_of(' ') + 1);
}

std::string StatusSeen;

// The line names the file as it installs, not as it is packed; a packed
// file that is missing has no other name than the list's.
TEST_F(WholeRun, TheStatusLineNamesTheFileAsItInstalls) {
    struct Case {
        const char* packed;
        const char* stored;  // nullptr: the packed file is missing
        std::vector<std::string> boxScripts;  // the box that shoots the line
        const char* shown;
    };
    const std::string answer = "wait 30\n" + Press("Enter"), shoot = "wait 30\nshot line\nwait 30\n" + Press("Enter");
    const Case cases[] = {
        {"HocToan.exZ", "HocToan.exe", {answer, shoot}, "Copying: HocToan.exe"},
        {"docs\\guide\\intro.txZ", "docs\\guide\\intro.txt", {answer, shoot}, "Copying: docs\\guide\\intro.txt"},
        // The shortcut, the count's "file not found", then "in" while it is copied.
        {"gone.daZ", nullptr, {answer, answer, shoot}, "Copying: gone.daZ"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.packed);
        fs::remove_all(mediaDir / "docs");
        fs::remove_all(C("mavo"));
        if (c.stored != nullptr) {
            fs::create_directories((mediaDir / DiskName(c.packed)).parent_path());
            media::Write(mediaDir / DiskName(c.packed), media::Packed(c.stored, "lesson"));
        }
        List({c.packed});
        options.boxScripts = c.boxScripts;
        StatusSeen.clear();
        options.onShot = [](const std::string&) { StatusSeen = StatusLineText(); };
        setuprun::Result r = Run();
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(StatusSeen, c.shown);
    }
}

}  // namespace
