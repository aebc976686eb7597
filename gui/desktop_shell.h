// The desktop shell around the setup pages.
#pragma once

#include <cstdint>

// 0 while the shell runs; 10 once it has begun to close, which tells the
// window procedure that the window's destruction is the final one.
extern std::int32_t DesktopState;

void ShutdownDesktop();
