// A plain, independent LZH encoder and decoder written straight from the
// format's description, for checking the optimised codec against: plain
// arrays, linear searches, byte-at-a-time comparisons, callbacks through
// function pointers. Slow and obvious on purpose.
#pragma once

#include <cstdint>

namespace ref {

using GetProc = void (*)(void* data, std::uint16_t size, std::uint16_t& got);
using PutProc = void (*)(const void* data, std::uint16_t size, std::uint16_t& put);

void Pack(std::int32_t& bytes_written, GetProc getBytes, PutProc putBytes);
void Unpack(std::int32_t textsize, GetProc getBytes, PutProc putBytes);

// How many tree rebuilds the last Pack made: so that a test can show that
// its inputs reach them.
int Rebuilds();

// Whether the last Unpack took bits from past the end of what the reader
// delivered (from its first failure on), or copied a last match past the
// size. It writes such a match whole, as the format's text describes.
bool UnpackWasDamaged();

}  // namespace ref
