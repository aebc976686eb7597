// The LZH codec of the payload files: LZSS over a 4096-byte window with
// matches of 3 to 60 bytes, an adaptive Huffman code for literals and match
// lengths and a fixed prefix code for match positions. The stream has no
// header and no end symbol; the number of bytes to produce comes from
// outside.
//
// The codec knows nothing of files. It reads and writes bytes through two
// callbacks, in one of two forms: LZHUnpack and LZHPack take procedure
// pointers and hand over one byte at a time, as the callbacks require;
// LZHUnpackWith and LZHPackWith take any callable of the same shape, so
// that a caller's buffered reader and writer are inlined into the loops,
// and move bytes in blocks: LZHPackWith asks its reader for blocks of up to
// PackBlock bytes (any number up to that may come, 0 at the end) and hands
// its writer blocks of 1 to PackBlock bytes; LZHUnpackWith reads byte by
// byte and hands its put the output as runs of the window, each up to 4096
// bytes, in order (so its callable must take size bytes), whenever the
// window wraps and at the end. LZHPackBuffer and LZHUnpackBuffer do the
// same between buffers in memory. All forms write and read the same
// streams.
//
// There is one codec state, so one pack or unpack runs at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// size is 1 (LZHPackWith: up to PackBlock); got is the number of bytes
// delivered, 0 at the end.
using GetBytesProc = void (*)(void* data, std::uint16_t size, std::uint16_t& got);
// put is the number of bytes taken; the codec does not look at it.
using PutBytesProc = void (*)(const void* data, std::uint16_t size, std::uint16_t& put);

// The most bytes LZHPackWith asks its reader for, or hands its writer, at once.
constexpr std::uint16_t PackBlock = 64;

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

// LZHUnpack and LZHPack with callables, inlined (codec/internal/).
template <class Get, class Put>
LZHResult LZHUnpackWith(std::int32_t textsize, Get getBytes, Put putBytes);
template <class Get, class Put>
void LZHPackWith(std::int32_t& bytes_written, Get getBytes, Put putBytes);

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

#include "codec/internal/lzh_unpack.h"
#include "codec/internal/lzh_pack.h"
