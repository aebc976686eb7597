#include "installer/installer_state.h"

#include "platform/engine.h"

std::string DestDir;
bool CancelRequested = false;
std::uint16_t CancelButtonId = 0;
bool SilentRun = false;
bool SilentProblem = false;
bool OfferDesktopShortcut = true;
bool CopyFailed = false;

namespace {
// The system tick count wraps after 49 days; adding up the differences
// between readings keeps the elapsed time right across the wrap.
bool ClockStarted = false;
std::uint32_t LastTick = 0;
std::uint64_t ElapsedMs = 0;
}  // namespace

std::int64_t NowSeconds() {
    std::uint32_t now = SystemTicks();
    if (ClockStarted) ElapsedMs += static_cast<std::uint32_t>(now - LastTick);
    ClockStarted = true;
    LastTick = now;
    return static_cast<std::int64_t>(ElapsedMs / 1000);
}

std::uint32_t MsUntilSecond(std::int64_t second) {
    const auto due = static_cast<std::uint64_t>(second < 0 ? 0 : second) * 1000;
    if (due <= ElapsedMs) return 0;
    const std::uint64_t left = due - ElapsedMs;
    return left > 0x7FFFFFFFu ? 0x7FFFFFFFu : static_cast<std::uint32_t>(left);
}

void ResetInstallerState() {
    DestDir.clear();
    CancelRequested = false;
    CancelButtonId = 0;
    SilentRun = false;
    SilentProblem = false;
    OfferDesktopShortcut = true;
    CopyFailed = false;
    ClockStarted = false;
    LastTick = 0;
    ElapsedMs = 0;
}
