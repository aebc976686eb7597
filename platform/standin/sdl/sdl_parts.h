// The parts of the SDL device, for its own files: the keyboard's keys as
// Windows names them (sdl_keys.cpp), the message box (sdl_box.cpp), and
// what they need of the device itself (sdl_device.cpp).
#pragma once

#include "platform/standin/win32_standin.h"

#include <SDL.h>

#include <cstdint>

namespace sdl {

constexpr WORD VkF10 = 0x79;

// sdl_device.cpp: the drive folders and SDL's hints, once; the window
// while it exists, or null.
void SetUpDevice();
SDL_Window* Window();

// sdl_keys.cpp: the virtual-key code of a key (0 for none); whether
// Windows calls it an extended key; the control character that
// TranslateMessage makes of it, or -1.
WORD VirtualKey(const SDL_Keysym& ks);
bool Extended(SDL_Scancode s);
int ControlChar(const SDL_Keysym& ks, WORD vk);
// The ANSI code page 1252: the byte of a code point, or -1; the code point
// of a byte, or 0 where the code page has none.
int AnsiByte(std::uint32_t cp);
std::uint32_t AnsiCodePoint(unsigned char byte);

}  // namespace sdl
