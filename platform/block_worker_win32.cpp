#include "platform/block_worker.h"
#include "platform/win32api.h"

#include <new>

namespace {

// Two counting semaphores between one producer and one worker: free
// blocks and handed ones.
HANDLE FreeSlots = nullptr;
HANDLE FullSlots = nullptr;
BlockTakeProc Take = nullptr;
std::uint8_t* Blocks = nullptr;
std::size_t Sizes[BlockWorkerSlots];
int ProducerAt = 0;
bool Started = false, Failed = false;

DWORD WINAPI Work(LPVOID) {
    int at = 0;
    for (;;) {
        WaitForSingleObject(FullSlots, INFINITE);
        Take(Blocks + static_cast<std::size_t>(at) * BlockWorkerSize, Sizes[at]);
        at = (at + 1) % BlockWorkerSlots;
        ReleaseSemaphore(FreeSlots, 1, nullptr);
    }
}

}  // namespace

bool BlockWorkerStart(BlockTakeProc take) {
    if (Started || Failed) return Started;
    Take = take;
    Blocks = new (std::nothrow) std::uint8_t[BlockWorkerSize * BlockWorkerSlots];
    FreeSlots = CreateSemaphoreW(nullptr, BlockWorkerSlots, BlockWorkerSlots, nullptr);
    FullSlots = CreateSemaphoreW(nullptr, 0, BlockWorkerSlots, nullptr);
    HANDLE thread = Blocks != nullptr && FreeSlots != nullptr && FullSlots != nullptr
                        ? CreateThread(nullptr, 64 * 1024, Work, nullptr, 0, nullptr)
                        : nullptr;
    if (thread == nullptr) {
        Failed = true;
        return false;
    }
    // It lives to the end of the run, waiting between files.
    CloseHandle(thread);
    Started = true;
    return true;
}

std::uint8_t* BlockWorkerBuffer() {
    WaitForSingleObject(FreeSlots, INFINITE);
    return Blocks + static_cast<std::size_t>(ProducerAt) * BlockWorkerSize;
}

void BlockWorkerPost(std::size_t size) {
    Sizes[ProducerAt] = size;
    ProducerAt = (ProducerAt + 1) % BlockWorkerSlots;
    ReleaseSemaphore(FullSlots, 1, nullptr);
}

void BlockWorkerFinish() {
    if (!Started) return;
    for (int i = 0; i < BlockWorkerSlots; ++i) WaitForSingleObject(FreeSlots, INFINITE);
    ReleaseSemaphore(FreeSlots, BlockWorkerSlots, nullptr);
}
