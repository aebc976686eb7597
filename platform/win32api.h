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
// Only the platform's own files include this: Windows' headers name
// DrawTextA and MessageBoxA DrawText and MessageBox through macros, which
// would rename the program's functions of those names.
#include <windows.h>
#else
#include "platform/standin/win32_standin.h"
#endif
