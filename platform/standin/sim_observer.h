// Passes the run observer's hooks on to the sim device, whose scripts
// await pages and boxes. For programs that link the installer and the sim
// device both (mavo-sim, tests).
#pragma once

#include "platform/files.h"
#include "platform/run_observer.h"
#include "platform/standin/sim_device.h"

inline void WatchRunOnSim() {
    Observer.pageStarted = [](const char* name) { sim::PageStarted(name != nullptr ? name : ""); };
    Observer.boxShown = [](const std::string& title, const std::string& text) { sim::OwnBoxShown(title, text); };
    Observer.boxAnswered = [](const std::string& title, const std::string& text, std::uint8_t answer) {
        sim::OwnBoxAnswered(title, text, answer);
    };
    Observer.slideShown = [](int number, const std::string& picture) { sim::SlideShown(number, picture); };
    // A half-written file pending (the run's clean-up would remove it)
    // means the installer is writing, not waiting for input: a copy's
    // polls for Cancel take virtual time that no await or stall counts.
    sim::SetAtWork([] { return RunTimeErrorCleanup != nullptr; });
}
