// On Linux the blocks are taken at once, on the caller's thread: the
// tools and mavo-sim that run here gain little from a second thread, and
// the tests' death tests fork, which would leave a worker behind.
#include "platform/block_worker.h"

#include <memory>

namespace {

BlockTakeProc Take = nullptr;
std::unique_ptr<std::uint8_t[]> Block;

}  // namespace

bool BlockWorkerStart(BlockTakeProc take) {
    if (!Block) Block.reset(new std::uint8_t[BlockWorkerSize]);
    Take = take;
    return true;
}

std::uint8_t* BlockWorkerBuffer() { return Block.get(); }

void BlockWorkerPost(std::size_t size) { Take(Block.get(), size); }

void BlockWorkerFinish() {}
