// The engine's life cycle and services: start and stop, its two message
// boxes, tracked memory with the leak report, the processor check, the
// busy-wait delay and the visibility of the system pointer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Frame configuration.
extern const char* const FrameTitle;  // "MAVO version Demo"
constexpr std::int32_t FrameWidth = 800;
constexpr std::int32_t FrameHeight = 600;

extern std::int32_t TrackedBytes;
extern bool SystemCursorVisible;

void EngineStart();
void EngineStop();

[[noreturn]] void FatalError(const std::string& title, const std::string& text);
void ErrorNotice(const std::string& title, const std::string& text);

// The two-line text of a failed window function: first line, then the
// standard line naming the function.
std::string ApiFailureText(const std::string& firstLine, const std::string& function);

void AllocTracked(void*& p, std::size_t size);
void FreeTracked(void*& p);
void ReportLeaks();

void DelayMs(std::uint32_t ms);
void SetSystemCursorVisible(bool show);

// What the run-time learnt at start: CPUID present and its feature bit 23.
bool ProbeMmx();
extern bool CpuHasMmx;
// Initialisation step 1 (learn MMX) and step 7 (the processor check).
void InitRuntime();
void InitEngineCore();
