// The window system as the engine sees it: the real Win32 API on Windows,
// our stand-in with its devices elsewhere.
#pragma once

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// Windows names its own text and box calls DrawText and MessageBox through
// macros; the program's functions of those names must stay themselves.
#undef DrawText
#undef MessageBox
#else
#include "platform/standin/win32_standin.h"
#endif
