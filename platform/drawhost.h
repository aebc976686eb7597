// The three operations of the blit helper. Ours live inside the program:
// GDI on Windows, the device on Linux.
#pragma once

#include "platform/frame_rows.h"
#include "platform/win32api.h"

#include <cstdint>

// Makes the window cover a width x height display area, with client
// coordinates equal to frame coordinates, ready to show frames. Where the
// display mode was not switched to the frame's, the window covers the
// whole screen instead and the frame is shown scaled to fit it
// (platform/frame_fit.h).
void WINAPI GetDefaultDirectDraw(HWND window, std::int32_t width, std::int32_t height);
// Copies the whole RGB565 frame (rows top first, no gap) to the window;
// the buffer is no longer read once it returns.
void WINAPI DirectDrawBlit(const void* pixels);
// The same for a frame of which only the given rows can differ from the
// one presented before: only they are compared and shown.
void WINAPI DirectDrawBlitRows(const void* pixels, FrameRows rows);
// Lets go of the window and the display.
void WINAPI CloseDirectDraw();

// The frame pixel under the client position of a mouse message (its
// lParam): the one place where window positions become frame positions.
void FramePointFromWindow(LPARAM lParam, std::uint16_t& x, std::uint16_t& y);
// The rectangle the window takes again when it is restored.
RECT HostWindowNormalRect();
// The window's content was lost and the system has painted it black: show
// the last frame again.
void DrawHostExposed();

// The blit helper's globals as at program start.
void ResetDrawHost();
