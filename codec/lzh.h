// The LZH codec of the payload files: LZSS over a 4096-byte window with
// matches of 3 to 60 bytes, an adaptive Huffman code for literals and match
// lengths and a fixed prefix code for match positions. The stream has no
// header and no end symbol; the number of bytes to produce comes from
// outside.
//
// The codec knows nothing of files. LZHUnpack and LZHPack read and write
// bytes through two procedure pointers, one byte at a time, as the
// callbacks require; LZHPackBuffer and LZHUnpackBuffer do the same between
// buffers in memory. The forms that inline a caller's own reader and writer
// into the loops (LZHUnpackWith, LZHPackWith) are in
// codec/internal/lzh_inline.h, for the packed files, the benchmarks and the
// codec's own tests. All forms write and read the same streams.
//
// There is one codec state, so one pack or unpack runs at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// size is 1; got is the number of bytes delivered, 0 at the end.
using GetBytesProc = void (*)(void* data, std::uint16_t size, std::uint16_t& got);
// put is the number of bytes taken; the codec does not look at it.
using PutBytesProc = void (*)(const void* data, std::uint16_t size, std::uint16_t& put);

// How a decoding ended.
enum LZHResult {
    // Exactly textsize bytes, decoded from bits inside the input.
    LZHDone,
    // A callback called LZHStop.
    LZHStopped,
    // The stream is not one the encoder makes for this size: bits past the
    // end of the input were needed before the size had been produced (a
    // stream cut short, or a size too large for it), or the last match runs
    // past the size (the encoder never lets it). What was written is not the
    // file; the caller must treat it as a read failure.
    LZHDamaged,
};

// Decodes until exactly textsize bytes have been produced, or until a
// callback has called LZHStop. Never writes more than textsize bytes. A
// textsize of 0 or less reads nothing; a negative one, which no encoder
// writes, is LZHDamaged. Past the end of the input the stream reads as zero
// bits and decoding goes on, as the format has it (a reader that counts its
// requests past the end may stop it sooner); the result is LZHDamaged then.
LZHResult LZHUnpack(std::int32_t textsize, GetBytesProc getBytes, PutBytesProc putBytes);
// Encodes everything getBytes delivers until it reports the end;
// bytes_written receives the number of input bytes.
void LZHPack(std::int32_t& bytes_written, GetBytesProc getBytes, PutBytesProc putBytes);

// Called from a callback: the decoder ends once the symbol it is decoding
// has been written out. Used for a cancel and for a stream that ends early.
void LZHStop();
// Frees what a stream left held and forgets a stop: the codec as at the
// program's start.
void ResetLZH();

// The stream of the n bytes at in. A packed size is a signed 32-bit number:
// for n above INT32_MAX nothing is packed and the result is empty (the
// stream of any input is at least one byte long).
std::vector<std::uint8_t> LZHPackBuffer(const std::uint8_t* in, std::size_t n);

// Decodes the stream of the n bytes at in into out, which ends up holding
// the bytes decoded: LZHDone when they are exactly outSize bytes, decoded
// from bits inside the stream. Otherwise LZHDamaged, and out holds at most
// outSize bytes that are not the data: the stream was cut short, or belongs
// to another size (also any size above INT32_MAX). A damaged stream is given
// up soon after its end, not decoded from zero bits up to outSize.
LZHResult LZHUnpackBuffer(const std::uint8_t* in, std::size_t n, std::size_t outSize, std::vector<std::uint8_t>& out);
