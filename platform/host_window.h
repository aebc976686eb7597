// The one host window, its window procedure that records the raw input
// state, and the message pump that everyone who draws or polls runs.
#pragma once

#include <cstdint>

// The window itself, its handles and procedure, are in host_window_proc.h,
// for the platform's own files: this header keeps the window system's
// names out of the toolkit and the pages.
extern bool WindowAlive;
extern bool AppActive;
// Entries 0..255: key held, by virtual-key code; entry 256: the key-event flag.
constexpr int KeyEventFlag = 256;
extern bool KeyTable[257];
extern std::uint16_t LastKeyCode;
extern std::uint32_t LastCharCode;
extern std::uint16_t MouseX;
extern std::uint16_t MouseY;
extern bool LeftButtonDown;
extern bool RightButtonDown;
// Counts the periods of the program's timer (TickPeriodMs each), also those
// for which a late pump got no WM_TIMER of their own.
extern std::uint32_t TickCount;
constexpr std::uint32_t TickPeriodMs = 10;
// Set while the program has work of its own between its input polls (a
// file being unpacked): the polls then only pump, they never wait.
extern bool PollsAtWork;
// The state of the shell around the pages: 0 while it runs; DesktopClosing
// once it has begun to close, which tells the window procedure that the
// window's destruction is the final one. Set by the shell (gui/desktop_shell).
extern std::int32_t DesktopState;
constexpr std::int32_t DesktopClosing = 10;

extern const char* const HostClassName;  // "ZORP window"

void RegisterHostClass();
void WaitForCreate();
// Dispatches every queued message; true when there was any.
bool PumpMessages();
// While the window is minimised: sleeps until the restore, pumping.
void WaitWhileInactive();
void PumpAndWait();
// The pump of an input poll. When neither this poll nor the one before
// found a message, the program has been through its loop with nothing new
// to act on: it sleeps until the next input, or until the tick or the
// time asked for below (at most 100 ms), and pumps what came; the ticks
// that passed meanwhile are counted then.
void PumpForInput();
// What the next wait of an input poll must not sleep past: TickCount
// reaching tick (a caret's blink, the pointer's next redraw), or ms from
// now (a countdown's next second). Each wait forgets them; the loop asks
// again each time round.
void WakeAtTick(std::uint32_t tick);
// The program's timer has just been set: its periods count from now.
void StartTickCount();
void WakeWithinMs(std::uint32_t ms);
bool AnyKeyDown();
void ClearKeyTable();
void ClearMouseButtons();
void ShowHostWindow(bool restore);
void CloseHostWindow();

// Unit start: the key table cleared, the window active, the rest zero.
void InitHostWindowUnit();

// Every global of the host window part as at program start.
void ResetHostWindow();
