#include "codec/stored_copy.h"

#include "codec/lzh.h"
#include "platform/work_clock.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

const std::uint8_t Marker[StoredMarkerSize] = {0x00, 'M', 'A', 'V', 'O', 'S'};

// Blocks start at 64 KiB and double while one takes under FastMs, up to
// 1 MiB; they halve, down to 4 KiB, while one takes over SlowMs. From the
// page cache or a hard disk that is 1 MiB at once; from a slow CD or
// network share a block still ends, and the poll after it comes, well
// within a tenth of a second.
constexpr std::size_t FirstBlock = 1 << 16;
constexpr std::size_t LargestBlock = 1 << 20;
constexpr std::size_t SmallestBlock = 1 << 12;
constexpr std::uint32_t FastMs = 8;
constexpr std::uint32_t SlowMs = 30;

}  // namespace

bool IsStoredField(const std::uint8_t* field) {
    const int length = field[0];
    return length <= StoredNameMax && std::memcmp(field + 1 + length, Marker, StoredMarkerSize) == 0;
}

void MarkStoredField(std::uint8_t* field) {
    std::memcpy(field + 1 + field[0], Marker, StoredMarkerSize);
}

StoredCopyResult CopyStored(FileHandle& in, std::int64_t size, StoredTakeProc take, std::int64_t& read) {
    const std::size_t room = size < static_cast<std::int64_t>(LargestBlock) ? static_cast<std::size_t>(size) + 1 : LargestBlock;
    std::unique_ptr<std::uint8_t[]> buffer(new std::uint8_t[room]);
    std::size_t block = FirstBlock;
    std::int64_t left = size;
    while (left > 0) {
        const std::uint32_t start = WorkClockMs();
        std::size_t want = block < room ? block : room;
        if (static_cast<std::int64_t>(want) > left) want = static_cast<std::size_t>(left);
        const std::size_t got = ReadUpTo(in, buffer.get(), want);
        read += static_cast<std::int64_t>(got);
        if (PackedFileStop != nullptr && PackedFileStop()) return StoredStopped;
        if (got < want) return StoredShort;
        take(buffer.get(), got);
        left -= static_cast<std::int64_t>(got);
        const std::uint32_t took = WorkClockMs() - start;
        if (took < FastMs && block < LargestBlock) block *= 2;
        else if (took > SlowMs && block > SmallestBlock) block /= 2;
    }
    // One byte more than the size says is a damaged file, or a source
    // that grew while it was read.
    return ReadUpTo(in, buffer.get(), 1) == 0 ? StoredCopied : StoredLong;
}

bool ShouldStore(FileHandle& in, std::int64_t length, std::vector<std::uint8_t>& wholeStream) {
    wholeStream.clear();
    std::int64_t sampled = 0;
    std::int64_t packed = 0;
    if (length <= StoreSampleWhole) {
        // One byte more finds a file that grew since its length was taken;
        // packing goes the long way then and finds it too.
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(length) + 1);
        const std::size_t got = ReadUpTo(in, bytes.data(), bytes.size());
        bytes.resize(got);
        wholeStream = LZHPackBuffer(bytes.data(), bytes.size());
        sampled = static_cast<std::int64_t>(got);
        packed = static_cast<std::int64_t>(wholeStream.size());
        if (static_cast<std::int64_t>(got) != length) wholeStream.clear();
    } else {
        const std::int64_t block = std::min(StoreSampleBlock, length / StoreSampleShare);
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(block));
        for (int k = 0; k < StoreSampleBlocks; ++k) {
            SeekTo(in, k * (length - block) / (StoreSampleBlocks - 1));
            const std::size_t got = ReadUpTo(in, bytes.data(), bytes.size());
            sampled += static_cast<std::int64_t>(got);
            packed += static_cast<std::int64_t>(LZHPackBuffer(bytes.data(), got).size());
        }
    }
    SeekTo(in, 0);
    const bool store = packed * 100 > sampled * StorePercent;
    if (store) wholeStream.clear();
    return store;
}
