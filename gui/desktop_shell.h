// The desktop shell around the setup pages: it starts the graphics, paints
// the desktop, and closes the engine at the end of the run.
#pragma once

#include "platform/host_window.h"
#include "platform/surface.h"

#include <cstdint>
#include <string>

// DesktopState, 0 while the shell runs and DesktopClosing once it has
// begun to close, is declared with the host window that reads it.

struct IconButton {
    Color16 normal[32 * 32];
    Color16 second[32 * 32];
    std::int16_t state = 0;  // 1 = in use
    std::int16_t id = 0;
    std::int16_t x = 0;
    std::int16_t y = 0;
    std::int16_t bottom = 0;
    std::string caption;  // at most 8 bytes
};

struct IconBar {
    IconButton buttons[7];
    std::int16_t count = 0;
};

// The desktop's bar of three icons (Exit, Windows, Help). Its pictures are
// read when the desktop starts, so their files are required, but no page
// draws the bar or answers its clicks; it stays so that the desktop reads
// what it always has, and a page could show it.
extern IconBar SideBar;

void InitDesktop();
void ShutdownDesktop();
void InitIconBar(IconBar& bar);
void AddIcon(IconBar& bar, std::int16_t x, std::int16_t y, const std::string& normalFile,
             const std::string& secondFile, std::int16_t id, const std::string& caption);

// An empty icon bar, as at program start (DesktopState is the host
// window's, reset beside it).
void ResetDesktopShell();
