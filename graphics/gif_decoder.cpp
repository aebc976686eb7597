// The GIF decoder proper: a file to a GifPicture, nothing drawn
// (gif_drawing.cpp draws it).
#include "graphics/gif_decoder.h"

#include "formats/le_bytes.h"
#include "platform/files.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr int DictionarySize = 4096;
constexpr int MaxCodeWidth = 12;

// The picture being decoded, and the most pixels it may have.
GifPicture* Target = nullptr;
std::uint64_t MaxPixels = 0;

// Palette index to pixel. Kept between pictures: a file without any colour
// table is drawn in the colours the previous one left.
Color16 ColorTable[256];

FileHandle File;

// The current data sub-block.
std::uint8_t Block[255];
int BlockLength = 0;
int BlockPos = 0;

// Work areas of one decode, freed when it ends.
std::vector<std::uint16_t> Prefix;
std::vector<std::uint8_t> Suffix;
std::vector<std::uint8_t> Stack;
std::vector<std::uint8_t> RowBuffer;

// Where the next palette index goes.
std::int32_t Width = 0;
std::int32_t Height = 0;
bool Interlaced = false;
std::int32_t Row = 0;
int Pass = 0;
bool PictureFull = false;  // every row is complete; later indexes are dropped

constexpr int PassStart[4] = {0, 4, 2, 1};
constexpr int PassStep[4] = {8, 8, 4, 2};

// Strict: the end of the file here ends the program.
std::uint8_t ReadByte() {
    std::uint8_t b;
    ReadBlock(File, &b, 1);
    return b;
}

void SkipBytes(int count) {
    for (int i = 0; i < count; ++i) ReadByte();
}

void SkipSubBlocks() {
    for (std::uint8_t size = ReadByte(); size != 0; size = ReadByte()) SkipBytes(size);
}

void SkipExtension() {
    switch (ReadByte()) {
    case 0xF9: SkipBytes(6); break;  // graphic control: size 4, four bytes, terminator
    case 0xFE: SkipSubBlocks(); break;
    case 0xFF: SkipBytes(12); SkipSubBlocks(); break;
    case 0x01: SkipBytes(13); SkipSubBlocks(); break;
    // Unknown labels: all their sub-blocks, as a well-formed file lays them out.
    default: SkipSubBlocks(); break;
    }
}

bool ReadColorTable(std::uint8_t packed) {
    int entries = 2 << (packed & 7);
    std::uint8_t rgb[256 * 3];
    std::size_t want = static_cast<std::size_t>(entries) * 3;
    if (ReadUpTo(File, rgb, want) != want) return false;
    for (int i = 0; i < entries; ++i) ColorTable[i] = RgbToColor16(rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]);
    return true;
}

void NextRow() {
    if (!Interlaced) {
        if (++Row >= Height) PictureFull = true;
        return;
    }
    Row += PassStep[Pass];
    while (Row >= Height) {
        if (++Pass == 4) {
            PictureFull = true;
            return;
        }
        Row = PassStart[Pass];
    }
}

// Keeps the finished row and moves on to the next one.
void RowDone() {
    Target->rows[static_cast<std::size_t>(Row)].assign(RowBuffer.begin(), RowBuffer.begin() + Width);
    NextRow();
}

// Reads the next data sub-block; a size of 0 or a short block while codes
// are still expected ends the picture.
GifStatus NextBlock() {
    std::uint8_t size = ReadByte();
    if (size == 0) return GifUnexpectedEnd;
    if (ReadUpTo(File, Block, size) != size) return GifUnexpectedEnd;
    BlockLength = size;
    BlockPos = 0;
    return GifOk;
}

// The hot state lives in locals: the byte stores into the row buffer could
// otherwise alias every module variable and force them through memory.
GifStatus DecodeLzw(int minCodeSize) {
    const int clear = 1 << minCodeSize;
    const int end = clear + 1;
    int nextFree = clear + 2;
    int width = minCodeSize + 1;
    int limit = 1 << width;
    int previous = -1;
    int first = -1;
    std::uint32_t bitBuffer = 0;
    int bitCount = 0;
    std::uint16_t* const prefix = Prefix.data();
    std::uint8_t* const suffix = Suffix.data();
    std::uint8_t* const stack = Stack.data();
    std::uint8_t* const row = RowBuffer.data();
    const std::int32_t rowWidth = Width;
    std::int32_t column = 0;
    for (;;) {
        // The next code, least significant bit first across bytes and
        // sub-blocks.
        while (bitCount < width) {
            if (BlockPos == BlockLength) {
                if (GifStatus s = NextBlock(); s != GifOk) return s;
            }
            bitBuffer |= static_cast<std::uint32_t>(Block[BlockPos++]) << bitCount;
            bitCount += 8;
        }
        int code = static_cast<int>(bitBuffer & ((1u << width) - 1));
        bitBuffer >>= width;
        bitCount -= width;

        if (code == end) return GifOk;
        if (code > nextFree) return GifBadLzwCode;
        if (code == clear) {
            nextFree = clear + 2;
            width = minCodeSize + 1;
            limit = 1 << width;
            previous = first = -1;
            continue;
        }
        const int incoming = code;
        int depth = 0;
        if (code == nextFree) {
            if (previous < 0) return GifBadFirstCode;
            stack[depth++] = static_cast<std::uint8_t>(first);
            code = previous;
        }
        while (code >= clear) {
            // Chains only ever point at older entries, so they are shorter
            // than the stack; the check is for safety's sake alone.
            if (depth == DictionarySize - 1) return GifBadLzwCode;
            stack[depth++] = suffix[code];
            code = prefix[code];
        }
        first = code;
        // Emit the string: its first index, then the stack from the top.
        if (!PictureFull) {
            stack[depth++] = static_cast<std::uint8_t>(first);
            while (depth > 0) {
                row[column] = stack[--depth];
                if (++column == rowWidth) {
                    RowDone();
                    column = 0;
                    if (PictureFull) break;
                }
            }
        }
        if (nextFree < DictionarySize && previous >= 0) {
            prefix[nextFree] = static_cast<std::uint16_t>(previous);
            suffix[nextFree] = static_cast<std::uint8_t>(first);
            ++nextFree;
            if (nextFree >= limit && width < MaxCodeWidth) limit = 1 << ++width;
        }
        previous = incoming;
    }
}

GifStatus DecodePicture(std::uint8_t minCodeSize, std::uint8_t packed) {
    if (minCodeSize < 2 || minCodeSize > 8) return GifBadSymbolSize;
    if (static_cast<std::uint64_t>(Width) * static_cast<std::uint64_t>(Height) > MaxPixels) return GifTooLarge;
    Prefix.assign(DictionarySize, 0);
    Suffix.assign(DictionarySize, 0);
    Stack.assign(DictionarySize, 0);
    // Any width the descriptor can hold; an empty picture still gets a block.
    RowBuffer.assign(static_cast<std::size_t>(std::max(Width, 1)), 0);
    Interlaced = (packed & 0x40) != 0;
    Row = Pass = 0;
    PictureFull = Width == 0 || Height == 0;
    BlockLength = BlockPos = 0;
    GifStatus status = DecodeLzw(minCodeSize);
    std::vector<std::uint8_t>().swap(RowBuffer);
    std::vector<std::uint8_t>().swap(Stack);
    std::vector<std::uint8_t>().swap(Suffix);
    std::vector<std::uint16_t>().swap(Prefix);
    return status;
}

GifStatus ReadFile() {
    std::uint8_t header[13];
    if (ReadUpTo(File, header, 13) != 13 || header[0] != 'G' || header[1] != 'I' || header[2] != 'F')
        return GifBadFile;
    if ((header[10] & 0x80) && !ReadColorTable(header[10])) return GifBadRead;
    std::uint8_t introducer = ReadByte();
    for (;;) {
        if (introducer == 0x21) {
            SkipExtension();
            introducer = ReadByte();
        } else if (introducer == 0x00) {
            introducer = ReadByte();
        } else if (introducer == 0x2C) {
            std::uint8_t d[9];
            if (ReadUpTo(File, d, 9) != 9) return GifBadRead;
            Width = ReadLe16(d + 4);
            Height = ReadLe16(d + 6);
            Target->width = Width;
            Target->height = Height;
            // A row takes memory only once it is complete.
            Target->rows.assign(static_cast<std::size_t>(Height), {});
            if ((d[8] & 0x80) && !ReadColorTable(d[8])) return GifBadRead;
            std::memcpy(Target->colors, ColorTable, sizeof ColorTable);
            std::uint8_t minCodeSize;
            if (ReadUpTo(File, &minCodeSize, 1) != 1) return GifBadFile;
            return DecodePicture(minCodeSize, d[8]);
        } else {
            // The trailer or anything else: the file holds no picture.
            return GifBadFile;
        }
    }
}

}  // namespace

const char* GifStatusName(GifStatus status) {
    switch (status) {
    case GifOk: return "Ok";
    case GifBadFile: return "Bad File";
    case GifBadRead: return "Bad Read";
    case GifUnexpectedEnd: return "Unexpected End";
    case GifBadLzwCode: return "Bad LZW Code";
    case GifBadFirstCode: return "Bad First Code";
    case GifFileNotFound: return "File Not Found";
    case GifBadSymbolSize: return "Bad Symbol Size";
    case GifTooLarge: return "Too Large";
    }
    return "Unknown";
}

std::string GifFileName(const std::string& name) {
    std::string path = name;
    std::replace(path.begin(), path.end(), '/', '\\');
    std::size_t baseStart = path.find_last_of("\\:");
    baseStart = baseStart == std::string::npos ? 0 : baseStart + 1;
    if (path.find('.', baseStart) == std::string::npos) path += ".GIF";
    return path;
}

GifStatus ReadGifPicture(const std::string& fileName, GifPicture& picture, std::uint64_t maxPixels) {
    picture.width = picture.height = 0;
    picture.rows.clear();
    std::memcpy(picture.colors, ColorTable, sizeof ColorTable);
    if (!TryOpenForRead(File, GifFileName(fileName))) return GifFileNotFound;
    Target = &picture;
    MaxPixels = maxPixels;
    GifStatus status = ReadFile();
    Target = nullptr;
    CloseFile(File);
    return status;
}

void ResetGifDecoder() {
    Target = nullptr;
    MaxPixels = 0;
    // The colours a picture without its own table would be drawn in.
    for (Color16& c : ColorTable) c = 0;
    DiscardFile(File);
    File = FileHandle{};
    for (std::uint8_t& b : Block) b = 0;
    BlockLength = 0;
    BlockPos = 0;
    std::vector<std::uint16_t>().swap(Prefix);
    std::vector<std::uint8_t>().swap(Suffix);
    std::vector<std::uint8_t>().swap(Stack);
    std::vector<std::uint8_t>().swap(RowBuffer);
    Width = 0;
    Height = 0;
    Interlaced = false;
    Row = 0;
    Pass = 0;
    PictureFull = false;
}
