// Stored payload files: the packed file's 260-byte header whose name field
// carries, right after the name, the marker 00 'M' 'A' 'V' 'O' 'S', then
// exactly the size field's number of bytes of the file as it is. Data that
// the codec cannot shrink is copied at the disk's speed instead of decoded.
// Older packed files never carry the marker (the packer wrote zeros after
// the name), so they read exactly as before.
//
// The rule the packer stores by, from the file's bytes alone so that media
// stay reproducible: a file of up to StoreSampleWhole bytes is packed whole
// as a sample; a longer one gives StoreSampleBlocks blocks of a 256th of
// its length each (at most StoreSampleBlock bytes), the first at its
// start, the last at its end and the others evenly between, each packed on
// its own, so the sample costs at most a 16th of packing the file. The
// file is stored
// when the streams of its sample are more than StorePercent percent of the
// sample's bytes (packing saves less than 5 %). A name longer than
// StoredNameMax leaves no room for the marker: such a file is always packed.
#pragma once

#include "codec/packed_file.h"
#include "platform/files.h"

#include <cstddef>
#include <cstdint>
#include <vector>

constexpr int StoredMarkerSize = 6;
constexpr int StoredNameMax = PackedNameField - 1 - StoredMarkerSize;  // 249
constexpr std::int64_t StoreSampleWhole = 1 << 20;
constexpr int StoreSampleBlocks = 16;
constexpr std::int64_t StoreSampleBlock = 1 << 16;  // the most of one block
constexpr std::int64_t StoreSampleShare = 256;      // a block is at most this share of the file
constexpr int StorePercent = 95;

// Whether a 256-byte name field marks a stored file.
bool IsStoredField(const std::uint8_t* field);
// Writes the marker after the name of a field whose name is at most
// StoredNameMax bytes long.
void MarkStoredField(std::uint8_t* field);

// Where a stored copy puts each block: into the staged output, into a
// checksum.
using StoredTakeProc = void (*)(const std::uint8_t* data, std::size_t size);

enum StoredCopyResult {
    StoredCopied,   // exactly size bytes, and nothing after them
    StoredStopped,  // PackedFileStop said stop
    StoredShort,    // the input ended before size bytes
    StoredLong,     // more bytes follow the size
};
// Reads size bytes from the current place of in, in large blocks, and
// hands each to take. PackedFileStop is asked after every read; the blocks
// are sized by the time they take, so that it is asked at least every few
// tens of milliseconds, on a slow disk as on a fast one. read grows by
// every byte read, as it is read.
StoredCopyResult CopyStored(FileHandle& in, std::int64_t size, StoredTakeProc take, std::int64_t& read);

// The rule above, for the length bytes of in; in is left at its start.
// When the whole file was its sample and it is to be packed, wholeStream
// gets the stream of the whole file (it must not change before it is
// written); else it is left empty.
bool ShouldStore(FileHandle& in, std::int64_t length, std::vector<std::uint8_t>& wholeStream);
