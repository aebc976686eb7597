// Whole runs over a logo or a slide cut short: where the installer has
// always read a GIF without a check (an extension, the size byte of a data
// block) or the disk fails, the run ends with the run-time I/O error on
// that picture's page; a cut it checks (a colour table, the data inside a
// block) only leaves the picture short, and the run goes on.
#include "tests/whole_run/run_fixture.h"

#include "installer/exit_codes.h"
#include "platform/file_faults.h"

#include <cstdint>
#include <functional>

using ::testing::ExitedWithCode;

namespace {

// As in faults_test.cpp: the run's events and the report on standard
// error, and the one exit code of a failure.
#define EXPECT_RUN_ENDS(pattern)                                                  \
    EXPECT_EXIT(                                                                  \
        {                                                                         \
            options.echoEvents = true;                                            \
            setuprun::Result r = Run();                                           \
            std::fprintf(stderr, "the run went on to its end: %d\n", r.exitCode); \
            std::exit(100 + r.exitCode);                                          \
        },                                                                        \
        ExitedWithCode(ExitFailed & 0xFF), pattern)

// Offsets in a GIF as the format lays it out, found by walking it.
struct GifLayout {
    std::size_t table = 0;       // the global colour table
    std::size_t descriptor = 0;  // the image's 0x2C
    std::size_t codeSize = 0;    // the LZW minimum code size byte
    std::size_t secondBlock = 0; // the size byte of the second data block
};

GifLayout Walk(const std::string& b) {
    GifLayout g;
    auto at = [&](std::size_t i) { return static_cast<unsigned char>(b.at(i)); };
    g.table = 13;
    std::size_t p = 13 + ((at(10) & 0x80) ? 3u * (2u << (at(10) & 7)) : 0u);
    while (at(p) == 0x21) {
        p += 2;
        while (at(p) != 0) p += 1 + at(p);
        ++p;
    }
    g.descriptor = p;
    p += 10;
    if (at(p - 1) & 0x80) p += 3u * (2u << (at(p - 1) & 7));
    g.codeSize = p;
    g.secondBlock = p + 1 + 1 + at(p + 1);
    return g;
}

class CutPictureRun : public WholeRun {};

TEST_F(CutPictureRun, EndsWhereTheInstallerReadsWithoutACheckAndGoesOnElsewhere) {
    struct Case {
        const char* what;
        const char* file;
        std::function<std::size_t(const GifLayout&)> cutAt;  // bytes kept
        const char* ends;  // the events and report, "" when the run goes on
    };
    const Case cases[] = {
        {"logo cut in its graphic control extension", "logo.gif", [](const GifLayout& g) { return g.descriptor - 4; },
         "page WelcomePage\n(msgbox[^\n]*\n)*Runtime error 100: read 'logo\\.gif': disk read error"},
        {"logo cut where its second data block's size is due", "logo.gif",
         [](const GifLayout& g) { return g.secondBlock; },
         "page WelcomePage\n(msgbox[^\n]*\n)*Runtime error 100: read 'logo\\.gif'"},
        {"first slide cut where its second data block's size is due", "mavo.gif",
         [](const GifLayout& g) { return g.secondBlock; },
         "page CopyFilesPage\n(msgbox[^\n]*\n)*Runtime error 100: read 'mavo\\.gif'"},
        {"first slide cut before its image", "mavo.gif", [](const GifLayout& g) { return g.descriptor; },
         "page CopyFilesPage\n(msgbox[^\n]*\n)*Runtime error 100: read 'mavo\\.gif'"},
        {"logo cut in its colour table", "logo.gif", [](const GifLayout& g) { return g.table + 100; }, ""},
        {"logo cut in its image descriptor", "logo.gif", [](const GifLayout& g) { return g.descriptor + 5; }, ""},
        {"first slide cut inside a data block", "mavo.gif", [](const GifLayout& g) { return g.secondBlock + 40; },
         ""},
        {"first slide cut right after its descriptor", "mavo.gif", [](const GifLayout& g) { return g.codeSize; }, ""},
    };
    StandardPayload();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The build's own pictures, which carry extensions and many blocks.
        const std::string whole = media::Read(fs::path(MAVO_SOURCE_DIR) / "assets/media" / c.file);
        const fs::path placed = mediaDir / c.file;
        const std::string before = media::Read(placed);
        media::Write(placed, whole.substr(0, c.cutAt(Walk(whole))));
        fs::remove_all(C("mavo"));
        if (*c.ends != 0) {
            EXPECT_RUN_ENDS(c.ends);
        } else {
            setuprun::Result r = Run();
            EXPECT_EQ(r.exitCode, 0);
            EXPECT_EQ(r.events.back(), SuccessEvent);
            EXPECT_EQ(ReadC("mavo/main.exe"), mainExe);
        }
        media::Write(placed, before);
    }
}

TEST_F(CutPictureRun, ALogoThatStopsReadingEndsTheRunOnItsNextPage) {
    StandardPayload();
    options.pageActions["LicencePage"] = [] { FileFaultReadFailsAfter("logo.gif", 100); };
    EXPECT_RUN_ENDS("page UserDetailsPage\n(msgbox[^\n]*\n)*Runtime error 100: read 'logo\\.gif': disk read error");
}

}  // namespace
