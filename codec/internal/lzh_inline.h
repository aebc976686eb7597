// LZHUnpack and LZHPack with any callable of the callbacks' shape, so that
// a caller's buffered reader and writer are inlined into the loops, moving
// bytes in blocks: LZHPackWith asks its reader for blocks of up to
// PackBlock bytes (any number up to that may come, 0 at the end) and hands
// its writer blocks of 1 to PackBlock bytes; LZHUnpackWith reads byte by
// byte and hands its put the output as runs of the window, each up to 4096
// bytes, in order (so its callable must take size bytes), whenever the
// window wraps and at the end. Otherwise as LZHUnpack and LZHPack
// (codec/lzh.h). For the packed files, the benchmarks and the codec's own
// tests: everyone else uses codec/lzh.h.
#pragma once

#include "codec/lzh.h"

#include <cstdint>

// The most bytes LZHPackWith asks its reader for, or hands its writer, at once.
constexpr std::uint16_t PackBlock = 64;

template <class Get, class Put>
LZHResult LZHUnpackWith(std::int32_t textsize, Get getBytes, Put putBytes);
template <class Get, class Put>
void LZHPackWith(std::int32_t& bytes_written, Get getBytes, Put putBytes);

#include "codec/internal/lzh_unpack.h"
#include "codec/internal/lzh_pack.h"
