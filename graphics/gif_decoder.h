// The GIF decoder: the first image of a GIF (87a or 89a) decoded into a
// picture that the caller owns, its rows and its colours; drawing it is a
// step of its own (gif_drawing.cpp). The bytes come from a source the
// caller gives (a file, or bytes in memory), and every state of a decode
// lives in that call: a picture cut short anywhere is a status, never the
// end of the program. Palette entries are turned into Color16 through a
// colour table the caller keeps from one picture to the next.
#pragma once

#include "platform/files.h"
#include "platform/surface.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Where the bytes run out decides the status, part by part:
//
//   the bytes end ...                                   status
//   inside the 13-byte header                           GifBadFile
//   inside a colour table                               GifBadRead
//   where an introducer is due, or inside an extension  GifCutShort
//   inside the image descriptor                         GifBadRead
//   where the LZW minimum code size is due              GifBadFile
//   where a data sub-block's size is due                GifCutShort
//   inside a data sub-block                             GifUnexpectedEnd
//   the source fails to read (not its end), anywhere    GifReadFailed
//
// GifCutShort and GifReadFailed are the two at which the installer ends
// its run with the run-time I/O error of a read (DecodeGif).
enum GifStatus : std::int32_t {
    GifOk = 0,              // the LZW end code was reached
    GifBadFile = 1,         // no GIF signature, short header, or no data after the descriptor
    GifBadRead = 2,         // a colour table or the image descriptor is cut short
    GifUnexpectedEnd = 3,   // a data sub-block is empty or cut short while codes are expected
    GifBadLzwCode = 4,      // a code beyond the next free dictionary slot
    GifBadFirstCode = 5,    // the next free slot's code with no previous code
    GifFileNotFound = 6,    // the file cannot be opened
    GifBadSymbolSize = 7,   // LZW minimum code size outside 2 .. 8
    GifTooLarge = 8,        // more pixels than the caller takes (nothing decoded)
    GifCutShort = 9,        // the bytes end before an introducer, in an extension or before a sub-block's size
    GifReadFailed = 10,     // the source could not be read
};

// "Ok", "Bad File", "Bad Read", ...
const char* GifStatusName(GifStatus status);

// The palette index that DrawGifKeyed leaves undrawn.
constexpr std::int16_t GifKeyIndex = 23;

// The bytes of one decode, read in order from the start.
class GifSource {
public:
    // Up to size bytes into data, fewer only at the end of the bytes; got
    // says how many. False when reading failed (got may then be anything).
    virtual bool Read(void* data, std::size_t size, std::size_t& got) = 0;

protected:
    ~GifSource() = default;
};

// Bytes in memory, which must outlive the decode.
class GifMemorySource final : public GifSource {
public:
    GifMemorySource(const void* data, std::size_t size) : data_(static_cast<const std::uint8_t*>(data)), size_(size) {}
    explicit GifMemorySource(const std::string& bytes) : GifMemorySource(bytes.data(), bytes.size()) {}
    bool Read(void* data, std::size_t size, std::size_t& got) override;

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

// A file the caller has opened, through the file layer's handled reads:
// after GifReadFailed, FileErrorText says why.
class GifFileSource final : public GifSource {
public:
    explicit GifFileSource(FileHandle& file) : file_(file) {}
    bool Read(void* data, std::size_t size, std::size_t& got) override;

private:
    FileHandle& file_;
};

// Palette index to pixel, as the colour tables decoded so far left it:
// each table a file holds overwrites its entries, and the entries past
// it keep theirs. Whoever draws a series of pictures keeps one across
// them, so that a file without any table is drawn in the colours the
// picture before left (the installer's is in gif_drawing.cpp); a fresh one
// is all colour 0.
struct GifColourTable {
    Color16 entries[256] = {};
};

// A decoded picture: its size from the image descriptor (0 x 0 when the
// decode found none), the palette index of each pixel of every row the
// decode completed (rows[y] is empty for a row it did not), and the
// colours of the indexes.
struct GifPicture {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::vector<std::uint8_t>> rows;
    Color16 colors[256] = {};
};

// The most pixels a picture of the installer's has: more than any screen.
constexpr std::uint64_t GifInstallerMaxPixels = std::uint64_t{1} << 24;

// Decodes the first image of the source into picture, whatever it held
// before, its colour tables read into colours on the way. A picture of
// more than maxPixels pixels is GifTooLarge and no row of it is decoded.
GifStatus ReadGifPicture(GifSource& source, GifColourTable& colours, GifPicture& picture,
                         std::uint64_t maxPixels = GifInstallerMaxPixels);
// The same from the file of that name (GifFileName), opened through the
// file layer: GifFileNotFound when it does not open.
GifStatus ReadGifPicture(const std::string& fileName, GifColourTable& colours, GifPicture& picture,
                         std::uint64_t maxPixels = GifInstallerMaxPixels);

// Draws the complete rows of a picture through PutPixel, its top-left
// pixel at (x, y); transparentIndex -1 draws every index (gif_drawing.cpp).
void DrawGifPicture(const GifPicture& picture, std::int16_t x, std::int16_t y, std::int16_t transparentIndex);

// A file decoded and drawn in the installer's colour table. The status
// is discarded, so a broken picture leaves whatever rows were complete
// before the fault; but a file that is cut short (GifCutShort) or fails
// to read (GifReadFailed) ends the program with the run-time I/O error of
// a read on that file, before anything of it is drawn.
void DrawGif(std::int16_t x, std::int16_t y, const std::string& fileName);
void DrawGifKeyed(std::int16_t x, std::int16_t y, const std::string& fileName);
// What both of them run, with the picture's size.
GifStatus DecodeGif(std::int16_t x, std::int16_t y, std::int16_t transparentIndex, const std::string& fileName,
                    std::int32_t* width = nullptr, std::int32_t* height = nullptr);

// The name that is opened: slashes become backslashes, and a name whose
// base has no extension gets ".GIF".
std::string GifFileName(const std::string& name);

// The installer's colour table as at program start: the next picture
// without a table of its own is drawn in colour 0.
void ResetGifDrawing();
