// What both devices of the stand-in share: the handles of the one window
// and its companions, the thread's message queue, and TranslateMessage
// (defined once, in message_queue.cpp).
#pragma once

#include "platform/standin/win32_standin.h"

#include <deque>

namespace standin {

inline HWND const TheWindow = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x1000));
inline HDC const TheDC = reinterpret_cast<HDC>(static_cast<std::uintptr_t>(0x2000));
inline HINSTANCE const TheInstance = reinterpret_cast<HINSTANCE>(static_cast<std::uintptr_t>(0x400000));
inline HICON const TheIcon = reinterpret_cast<HICON>(static_cast<std::uintptr_t>(0x3000));
inline HCURSOR const TheCursor = reinterpret_cast<HCURSOR>(static_cast<std::uintptr_t>(0x3001));

struct Queued {
    MSG msg;
    int ch = -1;              // the character TranslateMessage makes of a key down, or -1
    bool awaitsText = false;  // a key down whose character is still to come (SDL's text input)
};

// The thread's queue, oldest first. Devices may look into it and drop
// messages (those of a destroyed window, a killed timer).
extern std::deque<Queued> Queue;

// Appends a message for the window (a WM_QUIT is the thread's); time is the
// device's clock.
Queued& Enqueue(UINT message, WPARAM wParam, LPARAM lParam, DWORD time, int ch = -1);
// Copies the oldest message into msg, removing it when remove is set, and
// remembers its character for TranslateMessage; false when there is none.
bool TakeQueued(MSG* msg, bool remove);
// The device hands out a message of its own making (a timer tick), which
// TranslateMessage has nothing to add to.
void TookMadeUp();
// An empty queue, nothing left for TranslateMessage.
void ClearQueue();

}  // namespace standin
