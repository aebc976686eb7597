// What a device of the stand-in provides to the Windows rules that both
// devices share (window_rules.cpp). Exactly one device is linked into a
// program; these are its free functions.
#pragma once

#include "platform/standin/win32_standin.h"

#include <string>

namespace standin {

// What CreateWindowExA was asked for.
struct WindowRequest {
    DWORD exStyle;
    const char* className;
    const char* title;
    DWORD style;
    int x, y, width, height;
};

// The clock that messages are stamped with and timers run on, in ms.
DWORD DeviceNow();
// Puts the input that has come since the last call into the queue; called
// at every PeekMessageA.
void DeviceFetchInput();
// PeekMessageA found nothing to hand out: the program waits for input.
void DeviceIdle();
// MsgWaitForMultipleObjects has nothing to hand out yet: waits until new
// input may have come, at most ms (never 0) on DeviceNow's clock. The sim
// device lets one millisecond of its virtual clock pass; the sdl device
// blocks until SDL has an event or the time is up.
void DeviceWait(DWORD ms);
// A window class is being registered; false makes RegisterClassA fail.
bool DeviceRegisterClass(const WNDCLASSA& wc);
// Makes the one window; false makes CreateWindowExA fail. sendCreate
// false withholds WM_CREATE.
bool DeviceOpenWindow(const WindowRequest& request, bool& sendCreate);
// The window has had its WM_DESTROY and is gone.
void DeviceCloseWindow();
// The system pointer's display count has changed.
void DeviceCursorCount(int count);
// A call of the program, as one line of text, for a device that keeps a log.
void DeviceRecord(const std::string& entry);

}  // namespace standin
