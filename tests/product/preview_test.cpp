// mavo-media preview of products with one to four slides: every page and
// box is written whatever the slide show's pace (one slide: no picture to
// wait for, the copy done in a moment), each picture the copy shows is
// shot, and the end box lies over the last of them. The pictures are read
// by Pillow, not by our own decoder.
#include "tests/support/tool_run.h"
#include "tools/mavo-media/media_tool.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const std::string Source = MAVO_SOURCE_DIR;
const std::string SetupExe = MAVO_WIN32_SETUP;

// What every preview writes besides the copy's pictures.
const char* const Always[] = {"graphics-check", "welcome", "licence", "user-details", "shortcut-question",
                              "installation-successful", "shortcut-not-made", "cancelled", "folder-typed",
                              "folder-not-made", "file-not-found", "file-not-found-in", "file-not-found-copy",
                              "installation-incomplete", "file-damaged-list", "installation-incomplete-list"};

// The demo's product file with other slides, and its icon where it is.
std::string ProductWithSlides(const std::string& slides) {
    std::ifstream in(Source + "/demo-product/product.toml");
    std::stringstream out;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("slides = ", 0) == 0) line = "slides = [" + slides + "]";
        if (line == "icon = \"../assets/app.ico\"") line = "icon = \"" + Source + "/assets/app.ico\"";
        out << line << "\n";
    }
    return out.str();
}

// The slide's part of each picture above where the boxes open, as Pillow
// reads it: one digest a file, in order.
std::vector<std::string> SlideTops(const std::string& dir, const std::vector<std::string>& shots) {
    std::string cmd = "/usr/bin/python3 -c 'import sys, hashlib\nfrom PIL import Image\n"
                      "for f in sys.argv[1:]:\n"
                      "    print(hashlib.sha256(Image.open(f).convert(\"RGB\").crop((50, 50, 550, 190)).tobytes()).hexdigest())'";
    for (const std::string& s : shots) cmd += " '" + dir + "/" + s + ".png'";
    ToolRun r = RunCommand(cmd + " 2>&1");
    std::vector<std::string> out;
    std::istringstream lines(r.output);
    for (std::string line; std::getline(lines, line);) out.push_back(line);
    return out;
}

TEST(Preview, EveryPageOfAProductOfOneToFourSlides) {
    if (!fs::exists(SetupExe)) GTEST_SKIP() << SetupExe << " is not built (the win32 preset)";
    const std::string root = (fs::temp_directory_path() / ("preview-slides-" + std::to_string(::getpid()))).string();
    fs::remove_all(root);
    fs::create_directories(root);
    const std::vector<std::string> cases[] = {
        {"slide3.gif"},
        {"slide2.gif", "slide4.gif"},
        {"slide4.gif", "mavo.gif", "slide2.gif"},
        {"mavo.gif", "slide2.gif", "slide3.gif", "slide4.gif"},
    };
    for (const std::vector<std::string>& slides : cases) {
        std::string list, name = std::to_string(slides.size());
        for (const std::string& s : slides) list += (list.empty() ? "\"" : ", \"") + s + "\"";
        SCOPED_TRACE(list);
        std::ofstream(root + "/" + name + ".toml") << ProductWithSlides(list);
        const std::string out = root + "/out-" + name;
        ToolRun r = RunCommand("'" MAVO_MEDIA_EXE "' preview --product '" + root + "/" + name + ".toml' --setup '" +
                               SetupExe + "' --sim '" MAVO_SIM_EXE "' --out '" + out + "' 2>&1");
        ASSERT_EQ(r.code, 0) << r.output;

        // Exactly the pages and boxes, and a picture of each slide.
        std::set<std::string> expected, written;
        for (const char* a : Always) expected.insert(std::string(a) + ".png");
        std::vector<std::string> copies;
        for (std::size_t i = 1; i <= slides.size(); ++i) copies.push_back("copy-files-" + std::to_string(i));
        for (const std::string& c : copies) expected.insert(c + ".png");
        for (const auto& e : fs::directory_iterator(out)) written.insert(e.path().filename().string());
        EXPECT_EQ(written, expected);
        EXPECT_NE(r.output.find("mavo-media: " + std::to_string(expected.size()) + " pictures"), std::string::npos)
            << r.output;

        // Each copy picture shows another slide; the end box is over the last.
        std::vector<std::string> shots = copies;
        shots.push_back("installation-successful");
        std::vector<std::string> tops = SlideTops(out, shots);
        ASSERT_EQ(tops.size(), shots.size()) << (tops.empty() ? "" : tops[0]);
        EXPECT_EQ(std::set<std::string>(tops.begin(), tops.end() - 1).size(), slides.size()) << "a slide shot twice";
        EXPECT_EQ(tops.back(), tops[slides.size() - 1]) << "the end box is not over the last slide";
    }
    fs::remove_all(root);
}

}  // namespace
