#include "installer/installer_state.h"

#include "platform/win32api.h"

std::string DestDir;
bool CancelRequested = false;
std::uint16_t CancelButtonId = 0;

std::int64_t NowSeconds() {
    // The system tick count wraps after 49 days; adding up the differences
    // between readings keeps the elapsed time right across the wrap.
    static bool started = false;
    static DWORD last = 0;
    static std::uint64_t elapsedMs = 0;
    DWORD now = GetTickCount();
    if (started) elapsedMs += static_cast<DWORD>(now - last);
    started = true;
    last = now;
    return static_cast<std::int64_t>(elapsedMs / 1000);
}
