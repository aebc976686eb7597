// The host window as the window system sees it: its handles and its
// procedure, for the platform's files and the tests that drive it.
#pragma once

#include "platform/host_window.h"
#include "platform/win32api.h"

extern HWND HostWindow;
extern HDC HostDC;
HWND CreateHostWindow(const char* title);
LRESULT CALLBACK HostWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
