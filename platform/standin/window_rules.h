// The Windows rules of the one window class and window, the same over
// either device: their life (WM_CREATE, WM_DESTROY), showing, minimising
// and restoring, default processing, timers, the pointer's display count
// and the message loop's calls, the wait for messages among them. The
// devices provide the input, the clock and the window itself (device.h).
#pragma once

#include "platform/standin/win32_standin.h"

#include <string>

namespace standin {

bool WindowExists();
// Sends a message to the window procedure; 0 when there is no window.
LRESULT Send(UINT message, WPARAM wParam, LPARAM lParam);
int CursorCount();
// The window has been minimised or restored, by the program or by the
// user: the messages Windows sends then (WM_ACTIVATE and WM_SIZE), sent to
// the window procedure; nothing when it already was.
void WindowMinimised();
void WindowRestored();
bool WindowIsMinimised();
bool AnyTimer();
// A number as the records of calls write it: 0x and lower-case hex digits.
std::string Hex(std::uintptr_t v);
// No class, no window, no timers, the pointer shown (count 0).
void ResetWindowRules();

}  // namespace standin
