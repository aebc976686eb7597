#include "platform/engine.h"

#include "platform/run_observer.h"

#include "platform/host_window_proc.h"
#include "platform/presentation.h"
#include "platform/rounding.h"
#include "platform/surface.h"
#include "platform/win32api.h"

#include <cstdlib>
#include <vector>

#if defined(_WIN32)
#include <cpuid.h>
#endif

const char* const DefaultFrameTitle = "MAVO version Demo";
std::string FrameTitle = DefaultFrameTitle;

std::int32_t TrackedBytes = 0;
bool SystemCursorVisible = true;
bool CpuHasMmx = false;

namespace {

constexpr UINT FatalStyle = MB_OK | MB_ICONHAND | MB_SETFOREGROUND | MB_TOPMOST;      // 0x50010
constexpr UINT NoticeStyle = MB_OK | MB_ICONASTERISK | MB_SETFOREGROUND | MB_TOPMOST;  // 0x50040

bool RunCpuid(unsigned leaf, unsigned regs[4]) {
#if defined(_WIN32)
    return __get_cpuid(leaf, &regs[0], &regs[1], &regs[2], &regs[3]) != 0;
#else
    return StandInCpuid(leaf, regs);
#endif
}

}  // namespace

bool ProbeMmx() {
    unsigned regs[4] = {0, 0, 0, 0};
    if (!RunCpuid(0, regs) || regs[0] < 1) return false;
    if (!RunCpuid(1, regs)) return false;
    return (regs[3] >> 23) & 1u;  // EDX bit 23
}

void InitRuntime() { CpuHasMmx = ProbeMmx(); }

void InitEngineCore() {
    if (!CpuHasMmx) FatalError("HARDWARE ERROR !", "Your CPU does not support the MMX technology !");
    // Allocation failures come back as a null block (malloc), so that
    // AllocTracked can show its own box.
}

std::string ApiFailureText(const std::string& firstLine, const std::string& function) {
    return firstLine + "\rAn unknown error occured when calling API-Function \"" + function + "\" !";
}

int FatalErrorExitCode = 0;
NoticeProc NoticeInstead = nullptr;

void FatalError(const std::string& title, const std::string& text) {
    if (NoticeProc instead = NoticeInstead) {
        instead(title, text);
        ReleaseDisplay();
        NoteExiting(FatalErrorExitCode);
        std::exit(FatalErrorExitCode);
    }
    SetSystemCursorVisible(true);
    if (DisplayTaken) {
        ShowHostWindow(false);
        PumpMessages();
    }
    MessageBoxA(HostWindow, text.c_str(), title.c_str(), FatalStyle);
    if (DisplayTaken) {
        ShowHostWindow(true);
        PumpMessages();
    }
    ReleaseDisplay();
    NoteExiting(FatalErrorExitCode);
    std::exit(FatalErrorExitCode);
}

void ErrorNotice(const std::string& title, const std::string& text) {
    if (NoticeProc instead = NoticeInstead) return instead(title, text);
    bool wasVisible = SystemCursorVisible;
    SetSystemCursorVisible(true);
    if (DisplayTaken) {
        ShowHostWindow(false);
        PumpMessages();
    }
    MessageBoxA(HostWindow, text.c_str(), title.c_str(), NoticeStyle);
    if (DisplayTaken) {
        ShowHostWindow(true);
        PumpMessages();
    }
    SetSystemCursorVisible(wasVisible);
}

// The counted size of a block is the size asked for; it is kept in a small
// header in front of the block so that the same amount leaves the counter.
namespace {
struct alignas(std::max_align_t) BlockHeader {
    std::size_t size;
};
}  // namespace

void AllocTracked(void*& p, std::size_t size) {
    void* raw = nullptr;
    if (size <= SIZE_MAX - sizeof(BlockHeader)) raw = std::malloc(sizeof(BlockHeader) + size);
    if (raw == nullptr) FatalError("MEMORY ERROR !", "Not enough memory to run this application !");
    auto* header = static_cast<BlockHeader*>(raw);
    header->size = size;
    p = header + 1;
    TrackedBytes += static_cast<std::int32_t>(size);
}

void FreeTracked(void*& p) {
    if (p == nullptr) return;
    auto* header = static_cast<BlockHeader*>(p) - 1;
    TrackedBytes -= static_cast<std::int32_t>(header->size);
    std::free(header);
    p = nullptr;
}

void ReportLeaks() {
    if (TrackedBytes <= 0) return;
    double bytes = TrackedBytes;
    std::string text = "There is still some allocated memory left !\r\r";
    text += std::to_string(TrackedBytes) + " BYTES   or   ";
    text += std::to_string(RoundHalfEven(bytes / 1024.0)) + " KB   or   ";
    text += std::to_string(RoundHalfEven(bytes / 1024.0 / 1024.0)) + " MB";
    ErrorNotice("MEMORY MANAGEMENT ERROR !", text);
}

void InformationNotice(const std::string& caption, const std::string& text) {
    if (NoticeProc instead = NoticeInstead) return instead(caption, text);
    MessageBoxA(nullptr, text.c_str(), caption.c_str(), MB_OK | MB_ICONINFORMATION | MB_SETFOREGROUND | MB_TOPMOST);
}

bool QuestionNotice(const std::string& caption, const std::string& text) {
    if (NoticeProc instead = NoticeInstead) {
        instead(caption, text);
        return true;
    }
    return MessageBoxA(nullptr, text.c_str(), caption.c_str(), MB_YESNO | MB_ICONQUESTION | MB_SETFOREGROUND | MB_TOPMOST) ==
           IDYES;
}

std::uint32_t SystemTicks() { return GetTickCount(); }

std::string EnvironmentValue(const std::string& name) {
    std::vector<char> buffer(256);
    for (;;) {
        DWORD n = GetEnvironmentVariableA(name.c_str(), buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0) return "";
        if (n < buffer.size()) return std::string(buffer.data(), n);
        if (n > 32768) return "";  // no real variable is this long
        buffer.resize(n + 1);
    }
}

// Sleeps instead of spinning; the last millisecond is read off the clock,
// so the delay ends at the reading it is due, as a spin would.
void DelayMs(std::uint32_t ms) {
    const DWORD start = GetTickCount();
    for (;;) {
        const auto elapsed = static_cast<DWORD>(GetTickCount() - start);
        if (elapsed >= ms) return;
        if (ms - elapsed > 1) Sleep(ms - elapsed - 1);
    }
}

void SetSystemCursorVisible(bool show) {
    if (show) {
        if (SystemCursorVisible) ShowCursor(FALSE);
        ShowCursor(TRUE);
    } else {
        if (!SystemCursorVisible) ShowCursor(TRUE);
        ShowCursor(FALSE);
    }
    SystemCursorVisible = show;
}

void EngineStart() {
    RegisterHostClass();
    HostWindow = CreateHostWindow(FrameTitle.c_str());
    WaitForCreate();
    TakeDisplay(FrameWidth, FrameHeight);
    CreateSurface(WorkSurface, FrameWidth, FrameHeight, true);
    SetSystemCursorVisible(false);
    SetTimer(HostWindow, 1, TickPeriodMs, nullptr);
    StartTickCount();
}

void EngineStop() {
    FreeSurface(WorkSurface);
    ReleaseDisplay();
    ReportLeaks();
    KillTimer(HostWindow, 1);
    CloseHostWindow();
}

void ResetEngine() {
    // The frame buffer is the engine's (EngineStart makes it); it goes back
    // through the counter before the counter starts again.
    if (WorkSurface.owned) FreeSurface(WorkSurface);
    TrackedBytes = 0;
    FrameTitle = DefaultFrameTitle;
    SystemCursorVisible = true;
    CpuHasMmx = false;
    FatalErrorExitCode = 0;
    NoticeInstead = nullptr;
}
