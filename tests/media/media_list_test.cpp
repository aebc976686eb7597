// mavo-media list on names beyond ASCII: its columns line up as a terminal
// shows the letters (libc's wcwidth in a UTF-8 locale is the judge), not
// by the bytes of UTF-8.
#include "tests/support/sim_world.h"
#include "tests/support/tool_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cwchar>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A line as the terminal lays it out: one cell a column, as wcwidth
// counts them; a combining mark goes into the cell of its letter.
std::vector<std::string> Cells(const std::string& line) {
    std::vector<std::string> cells;
    std::mbstate_t state{};
    for (std::size_t i = 0; i < line.size();) {
        wchar_t wc = 0;
        std::size_t n = std::mbrtowc(&wc, line.data() + i, line.size() - i, &state);
        if (n == 0 || n > line.size() - i) return {};  // not UTF-8
        std::string bytes = line.substr(i, n);
        i += n;
        if (::wcwidth(wc) == 0 && !cells.empty()) cells.back() += bytes;
        else cells.push_back(bytes);
    }
    return cells;
}

std::string Span(const std::vector<std::string>& cells, std::size_t from, std::size_t to) {
    std::string out;
    for (std::size_t i = from; i < to && i < cells.size(); ++i) out += cells[i];
    return out;
}

// Right-aligned in its field: spaces, then something without one.
bool RightAligned(const std::string& field) {
    std::size_t text = field.find_first_not_of(' ');
    return text != std::string::npos && field.find(' ', text) == std::string::npos;
}

TEST(MavoMediaList, ColumnsLineUpWithVietnameseNames) {
    ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
    std::string dir = FreshFolder("media-list-vietnamese");
    // Names of one length in letters and of very different lengths in
    // bytes: ASCII, precomposed letters of two and three bytes, and a
    // letter written with its combining marks (o, U+0323 dot below).
    const std::vector<std::string> names = {
        "abcdef.txt",
        "H\xE1\xBB\x8D\x63 To\xC3\xA1n.exe",           // Học Toán.exe
        "\xC4\x91\xE1\xBB\x8B\x61 l\xC3\xBD.txt",       // địa lý.txt
        "b\xC3\xA0i m\xE1\xBB\x99t.txt",                // bài một.txt
        "ho\xCC\xA3\x63.txt",                           // học, the dot combining
    };
    fs::create_directories(dir + "/payload");
    for (const std::string& n : names) WriteWholeFile(dir + "/payload/" + n, std::string(3000, 'x') + n);
    ToolRun made = RunCommand(std::string(MAVO_MEDIA_EXE) + " --payload " + dir + "/payload --out " + dir + "/media 2>&1");
    ASSERT_EQ(made.code, 0) << made.output;

    ToolRun r = RunCommand(std::string(MAVO_MEDIA_EXE) + " list " + dir + "/media");
    ASSERT_EQ(r.code, 0) << r.output;
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < r.output.size();) {
        std::size_t end = r.output.find('\n', at);
        lines.push_back(r.output.substr(at, end - at));
        at = end == std::string::npos ? r.output.size() : end + 1;
    }
    ASSERT_EQ(lines.size(), names.size() + 2) << r.output;  // the heading, a line a file, the totals
    // Every file line, in columns as a terminal shows it: the packed
    // name padded to 24, the unpacked size in 12 after a space, the packed
    // size in 12, the ratio in 7, two spaces, the installed name.
    for (std::size_t i = 1; i + 1 < lines.size(); ++i) {
        std::vector<std::string> cells = Cells(lines[i]);
        SCOPED_TRACE(lines[i]);
        const std::string name = Span(cells, 60, cells.size());
        ASSERT_NE(std::find(names.begin(), names.end(), name), names.end()) << "no installed name at column 60";
        std::string packed = name.substr(0, name.size() - 1) + "Z";
        std::vector<std::string> packedCells = Cells(packed);
        ASSERT_LT(packedCells.size(), 24u);
        EXPECT_EQ(Span(cells, 0, packedCells.size()), packed);
        EXPECT_EQ(Span(cells, packedCells.size(), 25), std::string(25 - packedCells.size(), ' '));
        EXPECT_TRUE(RightAligned(Span(cells, 25, 37))) << "unpacked: '" << Span(cells, 25, 37) << "'";
        EXPECT_EQ(Span(cells, 37, 38), " ");
        EXPECT_TRUE(RightAligned(Span(cells, 38, 50))) << "packed: '" << Span(cells, 38, 50) << "'";
        EXPECT_EQ(Span(cells, 50, 51), " ");
        EXPECT_TRUE(RightAligned(Span(cells, 51, 58))) << "ratio: '" << Span(cells, 51, 58) << "'";
        EXPECT_EQ(Span(cells, 58, 60), "  ");
    }
}

}  // namespace
