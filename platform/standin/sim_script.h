// The sim device's scripts, read into timed items: what the device runs.
// Internal to the sim device (sim_device.cpp runs them, sim_script.cpp
// reads them).
#pragma once

#include "platform/standin/win32_standin.h"

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace sim {

// A message a script line delivers.
struct Msg {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    int ch;  // the character TranslateMessage makes of a WM_KEYDOWN, or -1
};

enum class Step : std::uint8_t { Post, Type, Shot, AwaitPage, AwaitBox, AwaitSlide, Hold, Release };

// A line of a script, due delay ms after the one before it has been
// delivered in full. Post: its messages (at most a few), delivered in one
// pump. Type: the bytes, typed one after another. Shot and the awaits: the
// name. Hold and Release: the Windows path that "another program" takes
// or lets go of (standin/held_files.h).
struct ScriptItem {
    DWORD delay;
    Step kind;
    int line;
    std::vector<Msg> messages;
    std::string text;
};

constexpr LPARAM KeyUpFlags = static_cast<LPARAM>(0xC0000001u);

// The key Windows reports for a character that comes without a key of the
// layout (injected input, a character of another script).
constexpr WORD VkPacket = 0xE7;

inline LPARAM At(int x, int y) { return MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)); }

// The messages that typing one character sends: Shift around a capital or
// a shifted sign, the key down (TranslateMessage makes the WM_CHAR) and,
// in a second group, the key up; a byte no key types comes with VK_PACKET.
void CharMessages(char c, std::vector<Msg>& down, std::vector<Msg>& up);

// A whole script read: its items, the box answers it gives, and the mouse
// buttons held after it (held comes in as those held before). False and
// error for a line that cannot be read; pages are the names an "await
// page" may use.
bool ReadScript(const std::string& text, const std::vector<std::string>& pages, WPARAM& held,
                std::deque<ScriptItem>& items, std::deque<int>& answers, std::string& error);

}  // namespace sim
