// What a device of the stand-in provides: its clock, its input, its window
// and pixels, its boxes and what it knows of the machine. Every Win32 call
// is the stand-in's own (window_rules.cpp, win32_calls.cpp), the same over
// either device; exactly one device is linked into a program, and these
// are its free functions.
#pragma once

#include "platform/standin/win32_standin.h"

#include <cstdint>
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

// What ShowWindow asks of the device's window; the messages that follow
// are the stand-in's.
enum class WindowShow { Hide, Show, Minimise, Restore };

// A display mode as EnumDisplaySettingsA gives it.
struct ModeInfo {
    DWORD width, height, bits, frequency;
};

// ---- the clock ----
// The clock that messages are stamped with and timers run on, in ms.
DWORD DeviceNow();
// GetTickCount: the clock read by the program. The sim device lets a
// millisecond pass with each read, so that busy waits end.
DWORD DeviceReadClock();
void DeviceSleep(DWORD ms);

// ---- input ----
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

// ---- the window ----
// The device's own set-up, before the program's first call that needs it
// (the drive folders, say); called again, it does nothing.
void DeviceSetUp();
// Whether the device makes this call fail, for the tests of the program's
// error paths: "RegisterClassA", "CreateWindowExA", "UpdateWindow",
// "GetDC", "ReleaseDC", "LoadIconA"; "WM_CREATE" withholds that message.
bool DeviceRefuses(const char* call);
// Makes the one window; false makes CreateWindowExA fail.
bool DeviceOpenWindow(const WindowRequest& request);
// The window has had its WM_DESTROY and is gone.
void DeviceCloseWindow();
void DeviceShowWindow(WindowShow how);
// The system pointer's display count has changed.
void DeviceCursorCount(int count);

// ---- pixels ----
// The frame of width x height is shown in the window from now on, until
// DeviceStopPresenting.
void DeviceStartPresenting(int width, int height);
// Shows rows top..bottom (inclusive) of the frame; the rest is as the
// last present left it. pixels is the whole frame, top row first.
void DevicePresent(const std::uint16_t* pixels, int top, int bottom);
void DeviceStopPresenting();
// Display mode number n (ENUM_CURRENT_SETTINGS: the current one); false
// past the last.
bool DeviceDisplayMode(DWORD n, ModeInfo& mode);

// ---- boxes ----
// Shows a message box and returns the button pressed (IDOK, IDYES, IDNO,
// ...); the stand-in keeps the answer to the box's own buttons.
int DeviceMessageBox(HWND owner, const char* text, const char* caption, UINT type);

// ---- the machine ----
// The process's environment, NAME=VALUE strings, null after the last.
const char* const* DeviceEnvironment();
// What CPUID is taken to report: at all, and with the MMX bit.
void DeviceCpu(bool& hasCpuid, bool& hasMmx);
// A call of the program, as one line of text, for a device that keeps a log.
void DeviceRecord(const std::string& entry);

}  // namespace standin
