// The sim device: a scripted stand-in for Windows, for tests and mavo-sim.
// The Win32 calls are the stand-in's, the same over the sdl device
// (window_rules.cpp, win32_calls.cpp); its scripts are read in
// sim_script.cpp.
//
// It covers: a virtual clock (one millisecond passes with every
// GetTickCount and every empty PeekMessageA, so busy waits end and long
// waits cost no real time; MsgWaitForMultipleObjects and Sleep pass it a
// millisecond at a time, as that many empty pumps or clock reads would); input turned into the messages Windows sends
// (WM_MOUSEMOVE with MK_ flags, button downs and ups, WM_KEYDOWN with
// virtual-key codes and the WM_CHAR that TranslateMessage makes of a
// character key, WM_KEYUP, WM_SYSKEYDOWN, WM_SYSCOMMAND for the window's
// minimise and restore buttons, WM_CLOSE); the clock that WM_TIMER keeps,
// in virtual time;
// message boxes recorded and answered at once (with an answer the box can
// give); environment variables set by the runner alone, their names matched
// without regard to case; a settable list of display modes; the system
// pointer's display count; a log of calls; scripts of timed input that can
// wait for the installer's pages and boxes, and hold files open or let
// them go as another program would (standin/held_files.h); and the run's
// events for a runner.
// The frame presented is kept whole (LastFrame), and the rows that changed
// outside the ones a present was given are counted (UnnotedRowChanges).
// It lacks: more than one window, a modal loop inside MessageBoxA, WM_PAINT.
#pragma once

#include "platform/standin/win32_standin.h"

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
// the clock at 0, empty logs and queues, the real processor, a user's
// account whose requests to elevate are declined (rights_standin.h), no
// named lock taken.
void Reset();

DWORD Clock();
void SetClock(DWORD ms);
// Says whether the program is at work (writing a file, say) rather than
// waiting for input: the virtual time that passes while it says true is
// left out of the awaits' limit and the stall. Unset: never at work.
void SetAtWork(std::function<bool()> atWork);
// Called whenever the program reads the clock or fetches input, the points
// at which a runner can stop the run cleanly.
void SetTickHandler(std::function<void()> handler);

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
// Rows that differed from the frame before although the present was not
// given them: each is a write to the frame buffer that was not noted.
int UnnotedRowChanges();
// The last presented frame: 800 x 600 RGB565 pixels, top row first.
const std::vector<std::uint16_t>& LastFrame();

// Scripts: one command a line (see the README); false and a message for a
// line that cannot be read. A key or button of a "key", "click" or "type"
// is held for HoldMs of virtual time, typed characters follow each other
// TypeGapMs apart, and no line comes due before the program has pumped an
// empty queue since the one before, so that each reaches it as typing does.
constexpr DWORD HoldMs = 50;
constexpr DWORD TypeGapMs = 50;
// An "await" not true within this long of waiting for input fails the
// run; tests may set a shorter limit (Reset restores this one).
constexpr DWORD AwaitLimitMs = 60000;
void SetAwaitLimit(DWORD ms);
bool LoadScript(const std::string& text, std::string& error);
bool ScriptFinished();
// Called by a "shot NAME" line with that name, once the line is due.
void SetShotHandler(std::function<void(const std::string&)> handler);
// Called when a script has ended and the program has waited this long
// (virtual milliseconds, not at work) for more input; by default the process ends with
// exit code 125 and a message on standard error.
void SetStallHandler(DWORD afterMs, std::function<void()> handler);
// Called when an "await" line has come true (cameTrue), or has not within
// AwaitLimitMs; what is "script line N: await page NAME". By default a
// failed await ends the process with exit code 125 and a message.
void SetAwaitHandler(std::function<void(const std::string& what, bool cameTrue)> handler);
// The first "await" of the script that has not come true yet, as above, or "".
std::string NextAwait();
// What the installer shows, as far as its pages and boxes have reported
// it: "the installer is on page NAME", or "a box "TITLE" "TEXT" is open
// (the installer is on page NAME)", bytes escaped as in the events.
std::string OnScreen();
// Called once when the clock passes limitMs (0: never).
void SetTimeLimit(DWORD limitMs, std::function<void()> handler);
// Called after each presented frame (LastFrame holds it).
void SetPresentHandler(std::function<void()> handler);

// What the installer reports of itself, through the run observer
// (sim_observer.h passes its hooks on): the awaits of a script wait for
// these. answer: AnswerOk 1, AnswerYes 2, AnswerNo 8.
void PageStarted(const std::string& name);
void OwnBoxShown(const std::string& title, const std::string& text);
void OwnBoxAnswered(const std::string& title, const std::string& text, int answer);
// The copy page's slide show has presented its picture number (from 1).
void SlideShown(int number, const std::string& picture);
// The pages an "await page" may name, in the order of the run: the
// program that links the installer hands over its page table before it
// loads a script. They are kept across Reset.
void SetPageNames(std::vector<std::string> names);

struct RunEvent {
    enum Kind { Page, WindowsBox, BoxShown, BoxAnswered } kind;
    std::string name;  // the page; the box's caption or title
    std::string text;  // the box's text
    int answer;        // IDOK, IDYES, IDNO for a Windows box; AnswerOk... for the installer's own
};
// Called for each event as it happens: a page started, a Windows message
// box answered (at once, as the device answers them), one of the
// installer's own boxes shown and answered.
void SetEventHandler(std::function<void(const RunEvent&)> handler);

// The name of a key for scripts ("Enter", "Left", "F4", "a", "0x41"): its
// virtual-key code and character, or false.
bool KeyByName(const std::string& name, WORD& vk, int& ch, bool& shift);

}  // namespace sim
