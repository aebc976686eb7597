// The sim device: a scripted stand-in for Windows, for tests and mavo-sim.
//
// It covers: a virtual clock (one millisecond passes with every
// GetTickCount and every empty PeekMessageA, so busy waits end and long
// waits cost no real time); input turned into the messages Windows sends
// (WM_MOUSEMOVE with MK_ flags, button downs and ups, WM_KEYDOWN with
// virtual-key codes and the WM_CHAR that TranslateMessage makes of a
// character key, WM_KEYUP, WM_SYSKEYDOWN, WM_ACTIVATE on minimise and
// restore, WM_CLOSE); WM_TIMER every 10 ms of virtual time after SetTimer;
// message boxes recorded and answered at once; a settable list of display
// modes; the system pointer's display count; and a log of calls.
// It lacks: more than one window, a modal loop inside MessageBoxA, WM_PAINT.
#pragma once

#include "win32_standin.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace sim {

struct BoxRecord {
    HWND owner;
    std::string text;
    std::string caption;
    UINT type;
};

struct DisplayMode {
    DWORD width;
    DWORD height;
    DWORD bits;
    DWORD frequency;
};

// A fresh device: no window, the default modes (among them 800 x 600 x 16),
// the clock at 0, empty logs and queues, the real processor.
void Reset();

DWORD Clock();
void SetClock(DWORD ms);

void SetDisplayModes(const std::vector<DisplayMode>& modes);
// What CPUID reports: no CPUID at all, or CPUID without the MMX bit.
void SetCpu(bool hasCpuid, bool hasMmx);
void SetIconAvailable(bool available);
// Makes a window function fail: "RegisterClassA", "CreateWindowExA",
// "UpdateWindow", "GetDC", "ReleaseDC"; "WM_CREATE" withholds that message.
void FailFunction(const std::string& name);
void SetEnvironment(const std::string& name, const std::string& value);

// Input, queued for the host window and delivered by the next pump.
void Post(UINT message, WPARAM wParam, LPARAM lParam);
void MouseMove(int x, int y);
void MouseDown(int x, int y);
void MouseUp(int x, int y);
void Click(int x, int y);
void RightClick(int x, int y);
void KeyDown(WORD vk, int ch = -1);  // ch: the WM_CHAR byte it makes, or none
void KeyUp(WORD vk);
void KeyPress(WORD vk, int ch = -1);
void TypeText(const std::string& text);
void Minimise();
void Restore();
void CloseRequest();

// Answers for the coming message boxes, in order; without one a box is
// answered with OK (or Yes for a box that asks).
void QueueBoxAnswer(int answer);

const std::vector<std::string>& Log();
void ClearLog();
bool LogHas(const std::string& entry);
// Index of the first log entry that starts with prefix at or after from; -1 if none.
int LogFind(const std::string& prefix, int from = 0);
const std::vector<BoxRecord>& Boxes();
int CursorCount();
bool WindowExists();
bool TimerRunning();
bool HelperOpen();
int PresentCount();
// The last presented frame: 800 x 600 RGB565 pixels, top row first.
const std::vector<std::uint16_t>& LastFrame();

// Scripts: one command a line (see the README); false and a message for a
// line that cannot be read.
bool LoadScript(const std::string& text, std::string& error);
bool ScriptFinished();
// Called by a "shot NAME" line with that name, once the line is due.
void SetShotHandler(std::function<void(const std::string&)> handler);
// Called when a script has ended and the program has waited this long
// (virtual milliseconds) for more input; by default the process ends with
// exit code 4 and a message on standard error.
void SetStallHandler(DWORD afterMs, std::function<void()> handler);

// The name of a key for scripts ("Enter", "Left", "F4", "a", "0x41"): its
// virtual-key code and character, or false.
bool KeyByName(const std::string& name, WORD& vk, int& ch, bool& shift);

}  // namespace sim
