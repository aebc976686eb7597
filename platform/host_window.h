// The one host window, its window procedure that records the raw input
// state, and the message pump that everyone who draws or polls runs.
#pragma once

#include "platform/win32api.h"

#include <cstdint>

extern HWND HostWindow;
extern HDC HostDC;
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
extern std::uint32_t TickCount;

extern const char* const HostClassName;  // "ZORP window"

void RegisterHostClass();
HWND CreateHostWindow(const char* title);
void WaitForCreate();
LRESULT CALLBACK HostWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void PumpMessages();
void WaitWhileInactive();
void PumpAndWait();
bool AnyKeyDown();
void ClearKeyTable();
void ClearMouseButtons();
void ShowHostWindow(bool restore);
void CloseHostWindow();

// Unit start: the key table cleared, the window active, the rest zero.
void InitHostWindowUnit();
