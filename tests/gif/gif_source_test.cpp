// The decoder's sources: one GIF with every part (header, screen
// descriptor, tables, extensions, image descriptor, many sub-blocks,
// trailer) cut at every byte, damaged, and failing to read at every byte,
// each through bytes in memory and through the file layer. Every cut
// gives the status documented in gif_decoder.h for the part it falls in,
// both sources give the same picture, and the process goes on.
#include "tests/gif/gif_support.h"

#include "graphics/gif_decoder.h"
#include "platform/file_faults.h"
#include "platform/files.h"
#include "tests/support/sim_world.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

const Palette Four = MakePalette(2, 1);
const Palette Other = MakePalette(2, 2);

// The fixture's bytes and where each part starts.
struct Layout {
    Bytes bytes;
    std::size_t screen = 6, table = 13, control = 0, comment = 0, descriptor = 0, local = 0, codeSize = 0;
    std::vector<std::size_t> blockSizes;  // the offset of each data sub-block's size byte
    std::size_t terminator = 0, trailer = 0;
};

Layout MakeFixture() {
    Layout g;
    const int w = 9, h = 7;
    const Bytes comment = std::string("\x21\xFE", 2) + SubBlocks("made for a test", 6);
    const Bytes control("\x21\xF9\x04\x00\x00\x00\x00\x00", 8);
    g.bytes = GifHeader(w, h, 2) + ColorTableBytes(Four);
    g.control = g.bytes.size();
    g.bytes += control;
    g.comment = g.bytes.size();
    g.bytes += comment;
    g.descriptor = g.bytes.size();
    g.bytes += ImageDescriptor(0, 0, w, h, 2, false);
    g.local = g.bytes.size();
    g.bytes += ColorTableBytes(Other);
    g.codeSize = g.bytes.size();
    g.bytes += "\x02";
    const Bytes codes = LzwEncode(MakeIndexes(w, h, 4, 3), 2);
    for (std::size_t at = 0; at < codes.size(); at += 4) {
        g.blockSizes.push_back(g.bytes.size());
        const Bytes part = codes.substr(at, 4);
        g.bytes += static_cast<char>(part.size());
        g.bytes += part;
    }
    g.terminator = g.bytes.size();
    g.bytes += '\0';
    g.trailer = g.bytes.size();
    g.bytes += ';';
    return g;
}

// The status of the fixture cut to its first `kept` bytes, by the part
// the cut falls in, as gif_decoder.h lays them out.
GifStatus StatusOfCut(const Layout& g, std::size_t kept, std::string& part) {
    struct Span {
        const char* part;
        std::size_t from, to;  // cuts from .. to - 1
        GifStatus status;
    } spans[] = {
        {"signature", 0, g.screen, GifBadFile},
        {"screen descriptor", g.screen, g.table, GifBadFile},
        {"global colour table", g.table, g.control, GifBadRead},
        {"where the first introducer is due", g.control, g.control + 1, GifCutShort},
        {"graphic control extension", g.control + 1, g.comment, GifCutShort},
        {"where an introducer is due after it", g.comment, g.comment + 1, GifCutShort},
        {"comment extension", g.comment + 1, g.descriptor, GifCutShort},
        {"where the image's introducer is due", g.descriptor, g.descriptor + 1, GifCutShort},
        {"image descriptor", g.descriptor + 1, g.local, GifBadRead},
        {"local colour table", g.local, g.codeSize, GifBadRead},
        {"where the LZW code size is due", g.codeSize, g.codeSize + 1, GifBadFile},
        {"before the trailer", g.terminator, g.bytes.size(), GifOk},
    };
    for (const Span& s : spans)
        if (kept >= s.from && kept < s.to) return part = s.part, s.status;
    for (std::size_t i = 0; i < g.blockSizes.size(); ++i) {
        if (kept == g.blockSizes[i]) return part = "where sub-block " + std::to_string(i) + "'s size is due", GifCutShort;
        const std::size_t next = i + 1 < g.blockSizes.size() ? g.blockSizes[i + 1] : g.terminator;
        if (kept > g.blockSizes[i] && kept < next) return part = "inside sub-block " + std::to_string(i), GifUnexpectedEnd;
    }
    return part = "whole", GifOk;
}

// Bytes in memory that stop reading once `readable` of them are given.
class FailingSource final : public GifSource {
public:
    FailingSource(const Bytes& bytes, std::size_t readable) : bytes_(bytes), readable_(readable) {}
    bool Read(void* data, std::size_t size, std::size_t& got) override {
        got = std::min(size, bytes_.size() - at_);
        if (at_ + got > readable_) return false;
        std::copy_n(bytes_.data() + at_, got, static_cast<char*>(data));
        at_ += got;
        return true;
    }

private:
    const Bytes& bytes_;
    std::size_t readable_;
    std::size_t at_ = 0;
};

bool SamePicture(const GifPicture& a, const GifPicture& b) {
    return a.width == b.width && a.height == b.height && a.rows == b.rows &&
           std::equal(std::begin(a.colors), std::end(a.colors), std::begin(b.colors));
}

class GifSources : public ::testing::Test {
protected:
    void SetUp() override {
        StartEngineForTest();
        dir = FreshFolder(std::string("gif-sources-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    }
    void TearDown() override { ClearFileFaults(); }
    // The bytes from memory and from a file: both statuses, and whether the
    // two pictures agree.
    GifStatus Both(const Bytes& bytes, GifPicture& fromMemory) {
        GifMemorySource memory(bytes);
        GifColourTable memoryColours, fileColours;
        const GifStatus m = ReadGifPicture(memory, memoryColours, fromMemory);
        const std::string path = dir + "/case.gif";
        WriteWholeFile(path, bytes);
        GifPicture fromFile;
        const GifStatus f = ReadGifPicture(path, fileColours, fromFile);
        EXPECT_EQ(m, f) << "memory " << GifStatusName(m) << ", file " << GifStatusName(f);
        EXPECT_TRUE(SamePicture(fromMemory, fromFile));
        EXPECT_TRUE(std::equal(std::begin(memoryColours.entries), std::end(memoryColours.entries),
                               std::begin(fileColours.entries)));
        return m;
    }
    std::string dir;
};

TEST_F(GifSources, EveryCutAndDamageGivesItsStatusFromMemoryAndFromAFile) {
    const Layout g = MakeFixture();
    // Every part of the fixture holds at least one cut.
    ASSERT_GE(g.blockSizes.size(), 3u);
    GifPicture whole;
    ASSERT_EQ(Both(g.bytes, whole), GifOk);
    ASSERT_EQ(whole.width, 9);
    Canvas giflib;
    ASSERT_TRUE(GiflibFirstImage(dir + "/case.gif", -1, Background, giflib));

    struct Case {
        std::string what;
        Bytes bytes;
        GifStatus status;
    };
    std::vector<Case> cases;
    for (std::size_t kept = 0; kept < g.bytes.size(); ++kept) {
        std::string part;
        const GifStatus status = StatusOfCut(g, kept, part);
        cases.push_back({"cut to " + std::to_string(kept) + " bytes, " + part, g.bytes.substr(0, kept), status});
    }
    auto damaged = [&](std::size_t at, const Bytes& with) { return Bytes(g.bytes).replace(at, with.size(), with); };
    const Bytes head = GifHeader(4, 3, 2) + ColorTableBytes(Four) + ImageDescriptor(0, 0, 4, 3, -1, false);
    cases.push_back({"signature in lower case", damaged(0, "gif"), GifBadFile});
    cases.push_back({"an unknown introducer", damaged(g.control, "\x2A"), GifBadFile});
    cases.push_back({"the trailer before the image", damaged(g.control, ";"), GifBadFile});
    cases.push_back({"minimum code size 9", damaged(g.codeSize, "\x09"), GifBadSymbolSize});
    cases.push_back({"an empty sub-block while codes are expected", damaged(g.blockSizes[1], std::string(1, '\0')),
                     GifUnexpectedEnd});
    auto codes = [&](std::initializer_list<int> three) {
        CodeWriter w;
        for (int code : three) w.Put(code, 3);
        return head + "\x02" + SubBlocks(w.Finish()) + ";";
    };
    cases.push_back({"a code beyond the next free slot", codes({4, 1, 7, 5}), GifBadLzwCode});
    cases.push_back({"the next free slot first", codes({6, 5}), GifBadFirstCode});
    cases.push_back({"more pixels than the installer takes",
                     GifHeader(1, 1, 2) + ColorTableBytes(Four) + ImageDescriptor(0, 0, 0xFFFF, 0xFFFF, -1, false) +
                         "\x02" + SubBlocks("\x01") + ";",
                     GifTooLarge});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GifPicture picture;
        EXPECT_EQ(Both(c.bytes, picture), c.status);
        // The rows that came are the whole picture's, in giflib's colours.
        for (std::size_t y = 0; c.status != GifTooLarge && y < picture.rows.size(); ++y) {
            if (picture.rows[y].empty() || picture.width != 9) continue;
            for (int x = 0; x < 9; ++x)
                EXPECT_EQ(picture.colors[picture.rows[y][static_cast<std::size_t>(x)]],
                          giflib.At(x, static_cast<int>(y)))
                    << x << "," << y;
        }
    }
}

TEST_F(GifSources, AReadThatFailsIsReadFailedWhereverItComes) {
    // Up to the last data sub-block the decoder reads on, so a failure there
    // is Read Failed, from a source of the caller's and from the file
    // layer's fault alike; past it nothing more is read.
    const Layout g = MakeFixture();
    const std::string path = dir + "/fails.gif";
    WriteWholeFile(path, g.bytes);
    for (std::size_t readable = 0; readable <= g.bytes.size(); ++readable) {
        SCOPED_TRACE(readable);
        const GifStatus want = readable < g.terminator ? GifReadFailed : GifOk;
        FailingSource source(g.bytes, readable);
        GifColourTable colours;
        GifPicture picture;
        EXPECT_EQ(ReadGifPicture(source, colours, picture), want);
        FileFaultReadFailsAfter(path, static_cast<std::int64_t>(readable));
        EXPECT_EQ(ReadGifPicture(path, colours, picture), want);
        ClearFileFaults();
    }
}

TEST_F(GifSources, StatusNames) {
    const char* names[] = {"Ok",           "Bad File",       "Bad Read",       "Unexpected End",
                           "Bad LZW Code", "Bad First Code", "File Not Found", "Bad Symbol Size",
                           "Too Large",    "Cut Short",      "Read Failed"};
    for (int i = 0; i <= GifReadFailed; ++i) EXPECT_STREQ(GifStatusName(static_cast<GifStatus>(i)), names[i]);
}

TEST_F(GifSources, ACallersColourTableIsItsOwn) {
    // A picture without a table is drawn in the caller's table as the
    // pictures before it in that table left it; the installer's table
    // (DrawGif's) is not touched, nor does it touch the caller's.
    const Indexes pixels = MakeIndexes(6, 5, 4, 72);
    const Bytes tableless = GifHeader(6, 5, -1) + ImageDescriptor(0, 0, 6, 5, -1, false) + "\x02" +
                            SubBlocks(LzwEncode(pixels, 2)) + ";";
    const Bytes coloured = SimpleGif(6, 5, Four, 2, LzwEncode(pixels, 2));
    const std::string otherPath = dir + "/other.gif";
    WriteWholeFile(otherPath, SimpleGif(6, 5, Other, 2, LzwEncode(pixels, 2)));
    DrawGif(0, 0, otherPath);  // the installer's table now holds Other

    GifColourTable mine;
    GifPicture picture;
    GifMemorySource fresh(tableless);
    ASSERT_EQ(ReadGifPicture(fresh, mine, picture), GifOk);
    for (Color16 c : picture.colors) EXPECT_EQ(c, 0);
    GifMemorySource first(coloured);
    ASSERT_EQ(ReadGifPicture(first, mine, picture), GifOk);
    GifMemorySource again(tableless);
    ASSERT_EQ(ReadGifPicture(again, mine, picture), GifOk);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(picture.colors[i], RgbToColor16(Four[i].Red, Four[i].Green, Four[i].Blue));

    // DrawGif still draws a tableless file in Other.
    const std::string tablelessPath = dir + "/tableless.gif";
    WriteWholeFile(tablelessPath, tableless);
    FillFrame();
    DrawGif(0, 0, tablelessPath);
    EXPECT_EQ(FrameGetPixel(0, 0), RgbToColor16(Other[pixels[0]].Red, Other[pixels[0]].Green, Other[pixels[0]].Blue));
}

}  // namespace
