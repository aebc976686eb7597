// The GIF decoder proper: a source's bytes to a GifPicture, nothing drawn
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

constexpr int PassStart[4] = {0, 4, 2, 1};
constexpr int PassStep[4] = {8, 8, 4, 2};

// One decode: the source, where its colours and rows go, the current
// sub-block, the work areas (freed with it) and where the next palette
// index goes.
class Decoder {
public:
    Decoder(GifSource& source, GifColourTable& colours, GifPicture& target, std::uint64_t maxPixels)
        : source_(source), colours_(colours), target_(target), maxPixels_(maxPixels) {}
    GifStatus Run();

private:
    GifStatus Read(void* data, std::size_t size, GifStatus ifShort);
    GifStatus ReadByte(std::uint8_t& b) { return Read(&b, 1, GifCutShort); }
    GifStatus SkipBytes(int count);
    GifStatus SkipSubBlocks();
    GifStatus SkipExtension();
    GifStatus ReadColorTable(std::uint8_t packed);
    void NextRow();
    void RowDone();
    GifStatus NextBlock();
    GifStatus DecodeLzw(int minCodeSize);
    GifStatus DecodePicture(std::uint8_t minCodeSize, std::uint8_t packed);

    GifSource& source_;
    GifColourTable& colours_;
    GifPicture& target_;
    const std::uint64_t maxPixels_;

    std::uint8_t block_[255] = {};
    int blockLength_ = 0;

    std::vector<std::uint16_t> prefix_;
    std::vector<std::uint8_t> suffix_;
    std::vector<std::uint8_t> stack_;
    std::vector<std::uint8_t> rowBuffer_;

    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
    bool interlaced_ = false;
    std::int32_t row_ = 0;
    int pass_ = 0;
    bool pictureFull_ = false;  // every row is complete; later indexes are dropped
};

// All size bytes, else ifShort at the end of the source.
GifStatus Decoder::Read(void* data, std::size_t size, GifStatus ifShort) {
    std::size_t got = 0;
    if (!source_.Read(data, size, got)) return GifReadFailed;
    return got == size ? GifOk : ifShort;
}

GifStatus Decoder::SkipBytes(int count) {
    std::uint8_t b;
    for (int i = 0; i < count; ++i)
        if (GifStatus s = ReadByte(b); s != GifOk) return s;
    return GifOk;
}

GifStatus Decoder::SkipSubBlocks() {
    for (;;) {
        std::uint8_t size;
        if (GifStatus s = ReadByte(size); s != GifOk) return s;
        if (size == 0) return GifOk;
        if (GifStatus s = SkipBytes(size); s != GifOk) return s;
    }
}

GifStatus Decoder::SkipExtension() {
    std::uint8_t label;
    if (GifStatus s = ReadByte(label); s != GifOk) return s;
    GifStatus s = GifOk;
    switch (label) {
    case 0xF9: return SkipBytes(6);  // graphic control: size 4, four bytes, terminator
    case 0xFE: return SkipSubBlocks();
    case 0xFF: s = SkipBytes(12); break;
    case 0x01: s = SkipBytes(13); break;
    // Unknown labels: all their sub-blocks, as a well-formed file lays them out.
    default: break;
    }
    return s != GifOk ? s : SkipSubBlocks();
}

GifStatus Decoder::ReadColorTable(std::uint8_t packed) {
    int entries = 2 << (packed & 7);
    std::uint8_t rgb[256 * 3];
    if (GifStatus s = Read(rgb, static_cast<std::size_t>(entries) * 3, GifBadRead); s != GifOk) return s;
    for (int i = 0; i < entries; ++i) colours_.entries[i] = RgbToColor16(rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]);
    return GifOk;
}

void Decoder::NextRow() {
    if (!interlaced_) {
        if (++row_ >= height_) pictureFull_ = true;
        return;
    }
    row_ += PassStep[pass_];
    while (row_ >= height_) {
        if (++pass_ == 4) {
            pictureFull_ = true;
            return;
        }
        row_ = PassStart[pass_];
    }
}

// Keeps the finished row and moves on to the next one.
void Decoder::RowDone() {
    target_.rows[static_cast<std::size_t>(row_)].assign(rowBuffer_.begin(), rowBuffer_.begin() + width_);
    NextRow();
}

// Reads the next data sub-block; a size of 0 or a short block while codes
// are still expected ends the picture.
GifStatus Decoder::NextBlock() {
    std::uint8_t size;
    if (GifStatus s = ReadByte(size); s != GifOk) return s;
    if (size == 0) return GifUnexpectedEnd;
    if (GifStatus s = Read(block_, size, GifUnexpectedEnd); s != GifOk) return s;
    blockLength_ = size;
    return GifOk;
}

// The hot state lives in locals: the byte stores into the row buffer could
// otherwise alias every member and force them through memory.
GifStatus Decoder::DecodeLzw(int minCodeSize) {
    const int clear = 1 << minCodeSize;
    const int end = clear + 1;
    int nextFree = clear + 2;
    int width = minCodeSize + 1;
    int limit = 1 << width;
    int previous = -1;
    int first = -1;
    std::uint32_t bitBuffer = 0;
    int bitCount = 0;
    const std::uint8_t* blockAt = block_;
    const std::uint8_t* blockEnd = block_;
    std::uint16_t* const prefix = prefix_.data();
    std::uint8_t* const suffix = suffix_.data();
    std::uint8_t* const stack = stack_.data();
    std::uint8_t* const row = rowBuffer_.data();
    const std::int32_t rowWidth = width_;
    std::int32_t column = 0;
    for (;;) {
        // The next code, least significant bit first across bytes and
        // sub-blocks.
        while (bitCount < width) {
            if (blockAt == blockEnd) {
                if (GifStatus s = NextBlock(); s != GifOk) return s;
                blockAt = block_;
                blockEnd = block_ + blockLength_;
            }
            bitBuffer |= static_cast<std::uint32_t>(*blockAt++) << bitCount;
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
        if (!pictureFull_) {
            stack[depth++] = static_cast<std::uint8_t>(first);
            while (depth > 0) {
                row[column] = stack[--depth];
                if (++column == rowWidth) {
                    RowDone();
                    column = 0;
                    if (pictureFull_) break;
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

GifStatus Decoder::DecodePicture(std::uint8_t minCodeSize, std::uint8_t packed) {
    if (minCodeSize < 2 || minCodeSize > 8) return GifBadSymbolSize;
    if (static_cast<std::uint64_t>(width_) * static_cast<std::uint64_t>(height_) > maxPixels_) return GifTooLarge;
    prefix_.assign(DictionarySize, 0);
    suffix_.assign(DictionarySize, 0);
    stack_.assign(DictionarySize, 0);
    // Any width the descriptor can hold; an empty picture still gets a block.
    rowBuffer_.assign(static_cast<std::size_t>(std::max(width_, 1)), 0);
    interlaced_ = (packed & 0x40) != 0;
    row_ = pass_ = 0;
    pictureFull_ = width_ == 0 || height_ == 0;
    return DecodeLzw(minCodeSize);
}

GifStatus Decoder::Run() {
    std::uint8_t header[13];
    if (GifStatus s = Read(header, 13, GifBadFile); s != GifOk) return s;
    if (header[0] != 'G' || header[1] != 'I' || header[2] != 'F') return GifBadFile;
    if (header[10] & 0x80)
        if (GifStatus s = ReadColorTable(header[10]); s != GifOk) return s;
    for (;;) {
        std::uint8_t introducer;
        if (GifStatus s = ReadByte(introducer); s != GifOk) return s;
        if (introducer == 0x21) {
            if (GifStatus s = SkipExtension(); s != GifOk) return s;
        } else if (introducer == 0x2C) {
            std::uint8_t d[9];
            if (GifStatus s = Read(d, 9, GifBadRead); s != GifOk) return s;
            width_ = ReadLe16(d + 4);
            height_ = ReadLe16(d + 6);
            target_.width = width_;
            target_.height = height_;
            // A row takes memory only once it is complete.
            target_.rows.assign(static_cast<std::size_t>(height_), {});
            if (d[8] & 0x80)
                if (GifStatus s = ReadColorTable(d[8]); s != GifOk) return s;
            std::memcpy(target_.colors, colours_.entries, sizeof colours_.entries);
            std::uint8_t minCodeSize;
            if (GifStatus s = Read(&minCodeSize, 1, GifBadFile); s != GifOk) return s;
            return DecodePicture(minCodeSize, d[8]);
        } else if (introducer != 0x00) {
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
    case GifCutShort: return "Cut Short";
    case GifReadFailed: return "Read Failed";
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

bool GifMemorySource::Read(void* data, std::size_t size, std::size_t& got) {
    got = std::min(size, size_ - at_);
    if (got != 0) std::memcpy(data, data_ + at_, got);
    at_ += got;
    return true;
}

bool GifFileSource::Read(void* data, std::size_t size, std::size_t& got) { return TryReadUpTo(file_, data, size, got); }

GifStatus ReadGifPicture(GifSource& source, GifColourTable& colours, GifPicture& picture, std::uint64_t maxPixels) {
    picture.width = picture.height = 0;
    picture.rows.clear();
    std::memcpy(picture.colors, colours.entries, sizeof colours.entries);
    return Decoder(source, colours, picture, maxPixels).Run();
}

GifStatus ReadGifPicture(const std::string& fileName, GifColourTable& colours, GifPicture& picture,
                         std::uint64_t maxPixels) {
    FileHandle file;
    if (!TryOpenForRead(file, GifFileName(fileName))) {
        picture = GifPicture{};
        std::memcpy(picture.colors, colours.entries, sizeof colours.entries);
        return GifFileNotFound;
    }
    GifFileSource source(file);
    const GifStatus status = ReadGifPicture(source, colours, picture, maxPixels);
    DiscardFile(file);
    return status;
}
