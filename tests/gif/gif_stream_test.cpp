// Files built byte by byte: every status, the cuts that end the
// installer's run, the LZW corner cases, and pictures the installer never
// uses (empty, very wide, with data past the last row), which must stay in
// bounds.
#include "tests/gif/gif_support.h"

#include "graphics/gif_decoder.h"
#include "platform/file_faults.h"
#include "platform/files.h"
#include "tests/support/sim_world.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// Feeds the decoder GIF files put together from byte strings, so that single bytes, codes and
// block sizes can be wrong on purpose. Write stores a file in the test's folder and Decode runs
// the decoder on it, checks that its memory was given back and keeps the picture size for the test
// to read. Expected pixels come from giflib or are computed from the palette and indexes. The
// frame lasts from one decode to the next, so loops refill it, and the decoder's colour table
// lasts too, which one test relies on. Faults that end the program are run in child processes.
class GifStream : public ::testing::Test {
protected:
    void SetUp() override {
        StartEngineForTest();
        FillFrame();
        dir = FreshFolder(std::string("gif-stream-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    }
    std::string Write(const std::string& name, const Bytes& bytes) {
        std::string path = dir + "/" + name;
        WriteWholeFile(path, bytes);
        return path;
    }
    // A key of -1 draws every index. The stored width and height are not reset here, so they mean
    // something only after a decode that sets them.
    GifStatus Decode(const std::string& path, int x = 0, int y = 0, int key = -1) {
        std::int32_t before = TrackedBytes;
        GifStatus s = DecodeGif(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y),
                                static_cast<std::int16_t>(key), path, &width, &height);
        EXPECT_EQ(TrackedBytes, before) << "work areas left allocated";
        return s;
    }
    // An empty canvas covers no pixel, so the comparison requires the whole frame to be as
    // FillFrame left it.
    bool FrameUntouched() { return CompareFrame(Canvas{}, 0, 0).empty(); }
    std::string dir;
    // The size of the picture decoded last.
    std::int32_t width = -1;
    std::int32_t height = -1;
};

// Four colours take 12 bytes in a file; cutting the table to 11 makes it one byte short.
const Palette Four = MakePalette(2, 1);

// Packs pairs of code and width in bits. The widths are given by hand and must follow the growth
// the decoder expects: with minimum code size 2 they start at 3 bits, where 4 is the clear code, 5
// the end code and 6 the first free slot.
Bytes Codes(std::initializer_list<std::pair<int, int>> codes) {
    CodeWriter w;
    for (auto [code, width] : codes) w.Put(code, width);
    return w.Finish();
}

TEST_F(GifStream, EveryStatusFromAFileThatShowsIt) {
    const Indexes pixels = MakeIndexes(4, 3, 4, 2);
    // Ends right after the global table, so cutting its last byte off damages the table and
    // nothing else.
    const Bytes head = GifHeader(4, 3, 2) + ColorTableBytes(Four);
    const Bytes desc = ImageDescriptor(0, 0, 4, 3, -1, false);
    // The minimum code size byte, then the codes in sub-blocks. Cases that damage the codes build
    // this part themselves.
    const Bytes data = std::string(1, '\x02') + SubBlocks(LzwEncode(pixels, 2));
    // A header without a global table, so that the cases for the local table depend on that table
    // alone.
    const Bytes noGlobal = GifHeader(4, 3, -1);
    const Bytes localDesc = ImageDescriptor(0, 0, 4, 3, 2, false);
    // With m = 2, the codes 4, 1, 7 are bad because only slot 6 is free after the 1. The codes 4,
    // 6 are bad in another way: right after a clear there is no earlier code from which slot 6
    // could be built.
    auto withCodes = [&](int m, const Bytes& codes) {
        return head + desc + std::string(1, static_cast<char>(m)) + SubBlocks(codes) + ";";
    };
    // A file that stops between two parts is a bad file, while one that stops inside a table or
    // descriptor is a bad read. That is why several cases differ by a single byte.
    struct Case {
        const char* name;
        Bytes file;
        GifStatus status;
    } cases[] = {
        {"whole", head + desc + data + ";", GifOk},
        {"lower-case signature", "gif" + head.substr(3) + desc + data + ";", GifBadFile},
        {"header of 12 bytes", head.substr(0, 12), GifBadFile},
        {"ends after the descriptor", head + desc, GifBadFile},
        {"ends after the local table", noGlobal + localDesc + ColorTableBytes(Four), GifBadFile},
        {"trailer and no picture", head + ";", GifBadFile},
        {"global table cut short", head.substr(0, head.size() - 1), GifBadRead},
        {"descriptor cut short", head + desc.substr(0, 9), GifBadRead},
        {"local table cut short", noGlobal + localDesc + ColorTableBytes(Four).substr(0, 11), GifBadRead},
        {"terminator before the end code", head + desc + "\x02" + SubBlocks(LzwEncode(pixels, 2, {.endCode = false})),
         GifUnexpectedEnd},
        {"sub-block shorter than its size", head + desc + "\x02" + std::string("\x0A\x01\x02\x03", 4),
         GifUnexpectedEnd},
        {"code beyond the next free slot", withCodes(2, Codes({{4, 3}, {1, 3}, {7, 3}, {5, 3}})), GifBadLzwCode},
        {"next free slot right after a clear", withCodes(2, Codes({{4, 3}, {6, 3}, {5, 3}})), GifBadFirstCode},
        {"next free slot as the very first code", withCodes(2, Codes({{6, 3}, {5, 3}})), GifBadFirstCode},
        {"minimum code size 1", withCodes(1, Codes({{2, 2}, {3, 2}})), GifBadSymbolSize},
        {"minimum code size 9", withCodes(9, Codes({{512, 10}, {513, 10}})), GifBadSymbolSize},
        {"minimum code size 0", withCodes(0, Codes({{1, 1}})), GifBadSymbolSize},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FillFrame();
        EXPECT_EQ(Decode(Write("case.gif", c.file)), c.status);
        // Apart from the whole file and the one whose codes all arrived,
        // no row is complete, so nothing is drawn.
        if (c.status != GifOk && std::string(c.name) != "terminator before the end code") {
            EXPECT_TRUE(FrameUntouched());
        }
    }
    EXPECT_EQ(Decode(dir + "/no-such-file.gif"), GifFileNotFound);
    EXPECT_TRUE(FrameUntouched());
    // The entry points carry on after any of them.
    DrawGif(0, 0, dir + "/no-such-file");
    EXPECT_STREQ(GifStatusName(GifBadLzwCode), "Bad LZW Code");
}

using GifStrictReads = GifStream;

// The installer's call ends the program where it has always read without
// a check; the decoder itself only says Cut Short (Read Failed for a disk
// that fails).
TEST_F(GifStrictReads, TheInstallersCallEndsTheProgramWhereTheDecoderSaysCutShort) {
    const Bytes head = GifHeader(4, 3, 2) + ColorTableBytes(Four);
    const Bytes desc = ImageDescriptor(0, 0, 4, 3, -1, false);
    const Bytes data = std::string(1, '\x02') + SubBlocks(LzwEncode(MakeIndexes(4, 3, 4, 2), 2));
    struct Case {
        const char* name;
        Bytes file;
        std::int64_t readable;  // the file stops reading after that many bytes; -1: never
    } cases[] = {
        {"no introducer after the header", head, -1},
        {"only stray zeros", head + std::string(3, '\0'), -1},
        {"no extension label", head + "\x21", -1},
        {"inside a graphic control extension", head + std::string("\x21\xF9\x04\x00", 4), -1},
        {"inside a comment", head + "\x21\xFE\x05" "ab", -1},
        {"comment without its terminator", head + "\x21\xFE\x02" "ab", -1},
        {"inside an application extension", head + "\x21\xFF\x0BNETSCAPE", -1},
        {"no introducer after an extension", head + std::string("\x21\xFE\x01x\x00", 5), -1},
        {"no sub-block size while codes are expected", head + desc + std::string("\x02\x01\x0C", 3), -1},
        {"stops reading in the header", head + desc + data + ";", 5},
        {"stops reading in the colour table", head + desc + data + ";", 20},
        {"stops reading in the picture data", head + desc + data + ";", static_cast<std::int64_t>(head.size() + 12)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = Write(std::string("strict-") + std::to_string(&c - cases) + ".gif", c.file);
        if (c.readable >= 0) FileFaultReadFailsAfter(path, c.readable);
        GifColourTable colours;
        GifPicture picture;
        EXPECT_EQ(ReadGifPicture(path, colours, picture), c.readable >= 0 ? GifReadFailed : GifCutShort);
        EXPECT_EXIT(DecodeGif(0, 0, -1, path), ::testing::ExitedWithCode(IoReadError),
                    "Runtime error 100: read '[^']*strict-[0-9]+\\.gif': disk read error");
        ClearFileFaults();
    }
}

TEST_F(GifStream, KwKwKCodeAfterAClearRepeatsTheFirstIndex) {
    // With minimum code size 8: clear (256), 5, then the next free slot (258).
    Palette p = MakePalette(8, 3);
    // Code 5 gives one pixel. 258 is not in the dictionary yet, so it stands for the previous
    // string plus its own first index, 5 5, which makes three pixels in all. 257 ends the data.
    std::string path = Write("kwk.gif", SimpleGif(3, 1, p, 8, Codes({{256, 9}, {5, 9}, {258, 9}, {257, 9}})));
    EXPECT_EQ(Decode(path, 20, 30), GifOk);
    Canvas want{3, 1, std::vector<Color16>(3, RgbToColor16(p[5].Red, p[5].Green, p[5].Blue))};
    EXPECT_EQ(CompareFrame(want, 20, 30), "");
    Canvas giflib;
    // giflib has to agree with the result worked out by hand, which guards against a mistake in
    // the test itself.
    ASSERT_TRUE(GiflibFirstImage(path, -1, Background, giflib));
    EXPECT_EQ(giflib.pixels, want.pixels);
}

TEST_F(GifStream, FullDictionaryKeepsTwelveBitCodesUntilAClear) {
    // Noise fills the 4096 entries within a few thousand codes; the encoder
    // then goes on without a clear, as some writers do.
    for (int m : {2, 5, 8}) {
        SCOPED_TRACE(m);
        Palette p = MakePalette(m, 10u + m);
        std::mt19937 rng(20u + m);
        Indexes pixels(600 * 200);
        // The remainder keeps each index inside the table of 1 << m colours.
        for (std::uint8_t& v : pixels) v = static_cast<std::uint8_t>(rng() % (1u << m));
        // After the last entry no code is added and the width stays at 12 bits, so the decoder
        // must neither store past the end nor widen its codes.
        Bytes deferred = LzwEncode(pixels, m, {.clearWhenFull = false});
        // Only a dictionary that fills makes the two encodings differ.
        ASSERT_NE(deferred, LzwEncode(pixels, m));
        std::string path = Write("deferred" + std::to_string(m) + ".gif", SimpleGif(600, 200, p, m, deferred));
        Canvas want;
        ASSERT_TRUE(GiflibFirstImage(path, -1, Background, want));
        FillFrame();
        EXPECT_EQ(Decode(path, 7, 9), GifOk);
        EXPECT_EQ(CompareFrame(want, 7, 9), "");
        // The same picture with a clear each time the dictionary fills.
        std::string cleared = Write("cleared" + std::to_string(m) + ".gif", SimpleGif(600, 200, p, m, LzwEncode(pixels, m)));
        FillFrame();
        EXPECT_EQ(Decode(cleared, 7, 9), GifOk);
        // The expected picture made from the first file still holds, because both files carry the
        // same pixels and palette.
        EXPECT_EQ(CompareFrame(want, 7, 9), "");
    }
}

TEST_F(GifStream, StrayZerosAndUnknownExtensionsBetweenBlocksAreSkipped) {
    Indexes pixels = MakeIndexes(9, 4, 4, 5);
    Bytes head = GifHeader(9, 4, 2) + ColorTableBytes(Four);
    Bytes image = ImageDescriptor(0, 0, 9, 4, -1, false) + "\x02" + SubBlocks(LzwEncode(pixels, 2)) + ";";
    // The expected picture comes from the file without extras. The noisy one has the same head and
    // image, so a difference can only come from the bytes between them.
    std::string clean = Write("clean.gif", head + image);
    Canvas want;
    ASSERT_TRUE(GiflibFirstImage(clean, -1, Background, want));
    Bytes noisy = head + std::string(2, '\0') + std::string("\x21\xF9\x04\x01\x00\x00\x17\x00", 8) + '\0' +
                  std::string("\x21\x42\x03xyz\x02zz\x00", 11) + '\0' + image;
    EXPECT_EQ(Decode(Write("noisy.gif", noisy), 1, 2), GifOk);
    EXPECT_EQ(CompareFrame(want, 1, 2), "");
}

TEST_F(GifStream, ColourTableCarriesOverToAFileWithoutOne) {
    Palette first = MakePalette(2, 70), second = MakePalette(2, 71);
    Indexes pixels = MakeIndexes(6, 5, 4, 72);
    // Used by both the local and the tableless file, so the same indexes are drawn with different
    // colours.
    Bytes stream = Bytes("\x02") + SubBlocks(LzwEncode(pixels, 2)) + ";";
    std::string tableless = Write("tableless.gif", GifHeader(6, 5, -1) + ImageDescriptor(0, 0, 6, 5, -1, false) + stream);
    std::string global = Write("global.gif", SimpleGif(6, 5, first, 2, LzwEncode(pixels, 2)));
    std::string local = Write("local.gif", GifHeader(6, 5, -1) + ImageDescriptor(0, 0, 6, 5, 2, false) +
                                               ColorTableBytes(second) + stream);
    // Computes the colours from a palette, since the tableless file doesn't say which ones it
    // should have.
    auto expect = [&](const Palette& p) {
        Canvas c{6, 5, {}};
        for (std::uint8_t v : pixels) c.pixels.push_back(RgbToColor16(p[v].Red, p[v].Green, p[v].Blue));
        return c;
    };
    // The order of the decodes matters: this one leaves its table behind for the tableless file.
    // Without it the next result would mean nothing, hence ASSERT.
    ASSERT_EQ(Decode(global), GifOk);
    FillFrame();
    EXPECT_EQ(Decode(tableless, 100, 100), GifOk);
    EXPECT_EQ(CompareFrame(expect(first), 100, 100), "");
    // Replaces the table that is carried over, now from a local one, so the same tableless file
    // must change its colours.
    ASSERT_EQ(Decode(local), GifOk);
    FillFrame();
    EXPECT_EQ(Decode(tableless, 100, 100), GifOk);
    EXPECT_EQ(CompareFrame(expect(second), 100, 100), "");
}

TEST_F(GifStream, DataPastTheLastRowIsDropped) {
    for (bool interlace : {false, true}) {
        SCOPED_TRACE(interlace);
        Indexes pixels = MakeIndexes(5, 9, 4, 80);  // 9 rows of data for a picture of 3
        std::string path = Write("extra.gif", SimpleGif(5, 3, Four, 2, LzwEncode(pixels, 2), interlace));
        FillFrame();
        EXPECT_EQ(Decode(path, 50, 60), GifOk);
        Canvas want{5, 3, {}};
        // Interlaced rows of a 3-row picture arrive as 0, 2, 1.
        const int order[2][3] = {{0, 1, 2}, {0, 2, 1}};
        // Sized in advance because interlaced rows are filled in out of order.
        want.pixels.resize(15);
        for (int data = 0; data < 3; ++data)
            for (int c = 0; c < 5; ++c) {
                std::uint8_t v = pixels[static_cast<std::size_t>(data) * 5 + c];
                // The second row of data goes to picture row 1, or to row 2 when interlaced; the
                // data after the third row must appear nowhere.
                want.pixels[static_cast<std::size_t>(order[interlace][data]) * 5 + c] =
                    RgbToColor16(Four[v].Red, Four[v].Green, Four[v].Blue);
            }
        EXPECT_EQ(CompareFrame(want, 50, 60), "");
    }
}

TEST_F(GifStream, EmptyPicturesDrawNothing) {
    Indexes pixels = MakeIndexes(5, 4, 4, 90);
    // The data still holds 20 pixels, so a picture with no columns, no rows or neither has to drop
    // them and still report success and its own size.
    for (auto [w, h] : {std::pair{0, 5}, std::pair{5, 0}, std::pair{0, 0}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        FillFrame();
        EXPECT_EQ(Decode(Write("empty.gif", SimpleGif(w, h, Four, 2, LzwEncode(pixels, 2)))), GifOk);
        EXPECT_TRUE(FrameUntouched());
        EXPECT_EQ(width, w);
        EXPECT_EQ(height, h);
    }
}

TEST_F(GifStream, VeryWidePicturesAreClippedWithoutWrappingRound) {
    // 36000 columns from x = 30000: columns past 35535 would land on the
    // screen again if positions wrapped at 16 bits.
    Palette two = MakePalette(1, 95);
    // Index 1 everywhere, so each column that reaches the screen has the same known colour.
    Indexes ones(36000 * 2, 1);
    std::string path = Write("very-wide.gif", SimpleGif(36000, 2, two, 2, LzwEncode(ones, 2)));
    // In 16 bits, x = 30000 plus column 35536 is 65536, which wraps to 0. The untouched frame
    // shows that this doesn't happen.
    EXPECT_EQ(Decode(path, 30000, 10), GifOk);
    EXPECT_EQ(width, 36000);
    EXPECT_TRUE(FrameUntouched());
    // From the far left, columns 32768 on reach the screen.
    EXPECT_EQ(Decode(path, -32768, 10), GifOk);
    // Columns 32768 to 33567 fill the 800 screen columns, and the 3232 columns from 32768 on are
    // more than enough.
    Canvas want{800, 2, std::vector<Color16>(1600, RgbToColor16(two[1].Red, two[1].Green, two[1].Blue))};
    EXPECT_EQ(CompareFrame(want, 0, 10), "");
}

TEST_F(GifStream, RowsCompleteBeforeAFaultAreDrawnInInterlaceOrder) {
    // Each data byte in a sub-block of its own; cutting after k of them
    // leaves exactly the rows that were complete, in the order the
    // interlace passes deliver them.
    const int w = 3, h = 10;
    // Ten interlaced rows arrive as 0 and 8, then 4, then 2 and 6, then the odd ones.
    const int order[2][h] = {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, {0, 8, 4, 2, 6, 1, 3, 5, 7, 9}};
    Palette p = MakePalette(4, 100);
    Indexes pixels = MakeIndexes(w, h, 16, 101);
    for (bool interlace : {false, true}) {
        Bytes codes = LzwEncode(pixels, 4);
        Bytes whole = SimpleGif(w, h, p, 4, codes, interlace);
        Canvas full;
        ASSERT_TRUE(GiflibFirstImage(Write("whole.gif", whole), -1, Background, full));
        int previousRows = 0;
        // Stops before the full length, so at least the last byte is missing and each decode has
        // to end with an error.
        for (std::size_t k = 1; k < codes.size(); ++k) {
            SCOPED_TRACE("interlace " + std::to_string(interlace) + ", bytes " + std::to_string(k));
            // Built like the whole file, but with one data byte in each sub-block, so that all k
            // bytes are complete blocks before the data stops.
            Bytes cut = GifHeader(w, h, 4) + ColorTableBytes(p) + ImageDescriptor(0, 0, w, h, -1, interlace) + "\x04" +
                        SubBlocks(codes.substr(0, k), 1);
            FillFrame();
            EXPECT_EQ(Decode(Write("cut.gif", cut), 0, 0), GifUnexpectedEnd);
            // Count the rows drawn: the first n of the delivery order, each whole.
            int drawn = 0;
            // Column 0 stands for its row, and a pixel still in the background colour counts as
            // not drawn. The count ends at the first missing row in delivery order.
            while (drawn < h && full.At(0, order[interlace][drawn]) == FrameGetPixel(0, order[interlace][drawn]) &&
                   FrameGetPixel(0, order[interlace][drawn]) != Background)
                ++drawn;
            // Everything but the counted rows is expected to be background, so a row drawn in part
            // or ahead of its turn fails the comparison.
            Canvas want{w, h, std::vector<Color16>(static_cast<std::size_t>(w) * h, Background)};
            for (int i = 0; i < drawn; ++i)
                for (int c = 0; c < w; ++c) want.pixels[order[interlace][i] * w + c] = full.At(c, order[interlace][i]);
            EXPECT_EQ(CompareFrame(want, 0, 0), "");
            // One more byte may complete a row but never take one away.
            EXPECT_GE(drawn, previousRows);
            previousRows = drawn;
        }
        EXPECT_GE(previousRows, h - 2) << "cuts near the end should leave most rows";
    }
}

TEST(GifFileName, SlashesAndTheDefaultExtension) {
    // Slashes become backslashes, and .GIF is added only if the last part of the name has no dot.
    // The dot in a.b/logo belongs to the folder and doesn't count, while the bare dot at the end
    // of "logo." does.
    struct Case {
        const char* given;
        const char* opened;
    } cases[] = {
        {"logo", "logo.GIF"},           {"logo.gif", "logo.gif"},        {"pics/logo", "pics\\logo.GIF"},
        {"a.b/logo", "a.b\\logo.GIF"},  {"a.b\\logo.x", "a.b\\logo.x"}, {"C:logo", "C:logo.GIF"},
        {"logo.", "logo."},             {"/x/y/mavo", "\\x\\y\\mavo.GIF"},
    };
    for (const Case& c : cases) EXPECT_EQ(GifFileName(c.given), c.opened) << c.given;
}

TEST_F(GifStream, ANameWithoutExtensionOpensTheGifOfThatName) {
    Indexes a = MakeIndexes(4, 4, 4, 110), b = MakeIndexes(4, 4, 4, 111);
    Write("logo.GIF", SimpleGif(4, 4, Four, 2, LzwEncode(a, 2)));
    // A different picture under the bare name, so opening it instead of logo.GIF would show in the
    // pixels.
    Write("logo", SimpleGif(4, 4, Four, 2, LzwEncode(b, 2)));
    Canvas want;
    ASSERT_TRUE(GiflibFirstImage(dir + "/logo.GIF", -1, Background, want));
    DrawGif(0, 0, dir + "/logo");
    EXPECT_EQ(CompareFrame(want, 0, 0), "");
}

}  // namespace
