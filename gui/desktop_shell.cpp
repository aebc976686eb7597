/*
 * Starts the graphics, paints the screen in the desktop colour, loads the font and fills SideBar.
 * AddIcon appends at the bar's count, so InitIconBar has to run before the first icon is added.
 */
#include "gui/desktop_shell.h"

#include "graphics/drawing.h"
#include "graphics/fonts.h"
#include "graphics/img_picture.h"
#include "platform/files.h"
#include "gui/pointer.h"

IconBar SideBar;

void InitIconBar(IconBar& bar) {
    for (IconButton& b : bar.buttons) b.state = 0;
    bar.count = 0;
}

void AddIcon(IconBar& bar, std::int16_t x, std::int16_t y, const std::string& normalFile,
             const std::string& secondFile, std::int16_t id, const std::string& caption) {
    // The bar has seven places and the desktop uses three; a call beyond
    // the seventh is refused rather than written past the bar.
    if (bar.count >= 7) return;
    bar.count = static_cast<std::int16_t>(bar.count + 1);
    IconButton& b = bar.buttons[bar.count - 1];
    b.id = id;
    b.state = 1;
    b.caption = caption.substr(0, 8);
    // A caption takes 14 pixels below the 32-pixel picture: with y = 20, "Exit" gives 66 and an
    // empty caption 52.
    b.bottom = static_cast<std::int16_t>(y + (caption.empty() ? 32 : 46));
    b.x = x;
    b.y = y;
    // 32 x 32 pictures.
    ReadImgPicture(normalFile, b.normal, 32 * 32);
    ReadImgPicture(secondFile, b.second, 32 * 32);
}

void InitDesktop() {
    StartGraphics();
    InitPointer();
    DesktopState = 0;
    SetFillColor(ColorDesktop);
    FillBox(0, 0, ScreenMaxX(), ScreenMaxY());
    LoadFont("vn.bin");
    InitIconBar(SideBar);
    AddIcon(SideBar, 740, 20, "exit32.img", "Exit32a.img", 100, "Exit");
    AddIcon(SideBar, 740, 70, "win32.img", "Win32a.img", 102, "WindoWs");
    AddIcon(SideBar, 740, 120, "help32.img", "help32a.img", 101, "Help");
}

void ShutdownDesktop() {
    // Set before StopGraphics, so that anything reading the state during the stop already finds
    // the desktop closing.
    DesktopState = DesktopClosing;
    StopGraphics();
}

void ResetDesktopShell() { SideBar = IconBar{}; }
