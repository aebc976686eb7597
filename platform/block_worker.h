// A second thread that takes a file's output blocks in order while the
// first goes on decoding: the digests and the writes of a large file then
// overlap its decoding instead of following it. One producer, one worker,
// a few blocks of BlockWorkerSize bytes between them; started once, at
// the first use, for the rest of the run. On Linux (the tools, mavo-sim)
// each block is taken at once on the caller's thread.
#pragma once

#include <cstddef>
#include <cstdint>

// Large blocks: under Wine each wait and each signal between the threads
// is a request to its server.
constexpr std::size_t BlockWorkerSize = 256 * 1024;
constexpr int BlockWorkerSlots = 4;

// What the worker does with each block, in the order they were handed.
using BlockTakeProc = void (*)(const std::uint8_t* data, std::size_t size);

// Starts the worker (once; later calls only tell whether it runs). False
// where no thread could be made: the caller then does the work itself.
bool BlockWorkerStart(BlockTakeProc take);
// The next free block to fill (waits while all are taken).
std::uint8_t* BlockWorkerBuffer();
// Hands the block BlockWorkerBuffer gave, with size bytes in it.
void BlockWorkerPost(std::size_t size);
// Waits until every block handed has been taken. What the worker wrote
// is then visible to the caller.
void BlockWorkerFinish();
