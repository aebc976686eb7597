// The engine's life cycle and services: start and stop, its two message
// boxes, tracked memory with the leak report, the processor check, the
// delay (which sleeps) and the visibility of the system pointer.
#pragma once

#include "platform/frame_size.h"

#include <cstddef>
#include <cstdint>
#include <string>

// Frame configuration (its size: platform/frame_size.h). The window's
// title is "MAVO version Demo" unless the installer sets the product's
// before the engine starts.
extern const char* const DefaultFrameTitle;  // "MAVO version Demo"
extern std::string FrameTitle;

extern std::int32_t TrackedBytes;
extern bool SystemCursorVisible;

void EngineStart();
void EngineStop();

[[noreturn]] void FatalError(const std::string& title, const std::string& text);
// What FatalError ends the program with: 0 at reset; a program with one
// exit code for every failure sets it.
extern int FatalErrorExitCode;
// Where the three notices go instead of a Windows box, for a run that
// shows none (a silent install logs them); null at reset: the box.
using NoticeProc = void (*)(const std::string& title, const std::string& text);
extern NoticeProc NoticeInstead;
void ErrorNotice(const std::string& title, const std::string& text);
// A plain Windows message box with the information icon, in front of every
// window, for the notices before and after the graphics run.
void InformationNotice(const std::string& caption, const std::string& text);
// The same with Yes and No and the question icon: true for Yes. A run that
// shows no box takes Yes.
bool QuestionNotice(const std::string& caption, const std::string& text);
// The system's millisecond tick count (wraps after 49 days).
std::uint32_t SystemTicks();
// An environment variable, "" when missing; names are matched without
// regard to case, as on Windows.
std::string EnvironmentValue(const std::string& name);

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
// The run-time's first step, which learns whether the processor has MMX,
// and the engine's, which stops a processor without it.
void InitRuntime();
void InitEngineCore();

// The engine's globals as at program start, its frame buffer freed.
void ResetEngine();
