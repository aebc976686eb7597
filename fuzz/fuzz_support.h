// Shared by the fuzz targets that draw: the engine started once on the sim
// device, and a scratch file of this process for the input.
#pragma once

#include "graphics/drawing.h"
#include "installer/run_state.h"
#include "platform/engine.h"
#include "platform/standin/sim_device.h"

#include <string>
#include <unistd.h>

inline void StartEngineOnce() {
    static bool started = false;
    if (started) return;
    started = true;
    sim::Reset();
    ResetForRun();
    InitRuntime();
    StartGraphics();
}

// In memory where the system has it, so the file costs no disk writes.
inline std::string FuzzScratchFile(const std::string& what) {
    const char* dir = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    return std::string(dir) + "/mavo-fuzz-" + what + "-" + std::to_string(getpid());
}
