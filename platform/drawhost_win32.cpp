// The blit helper on Windows, inside the program: GDI draws the RGB565
// frame as a 16-bit BI_BITFIELDS DIB into the host window.
#include "drawhost.h"

#include <cstring>

namespace {

HWND BlitWindow = nullptr;
HDC BlitDC = nullptr;
LONG BlitWidth = 0;
LONG BlitHeight = 0;

struct Rgb565Info {
    BITMAPINFOHEADER header;
    DWORD masks[3];
};
Rgb565Info Info;

}  // namespace

void WINAPI GetDefaultDirectDraw(HWND window, std::int32_t width, std::int32_t height) {
    BlitWindow = window;
    BlitWidth = width;
    BlitHeight = height;
    // Cover the display area with the client area: the window has no
    // border, so its client coordinates are the frame's.
    SetWindowPos(window, HWND_TOP, 0, 0, width, height, SWP_SHOWWINDOW);
    SetForegroundWindow(window);
    SetFocus(window);
    BlitDC = GetDC(window);

    std::memset(&Info, 0, sizeof Info);
    Info.header.biSize = sizeof(BITMAPINFOHEADER);
    Info.header.biWidth = width;
    Info.header.biHeight = -height;  // top row first
    Info.header.biPlanes = 1;
    Info.header.biBitCount = 16;
    Info.header.biCompression = BI_BITFIELDS;
    Info.masks[0] = 0xF800;
    Info.masks[1] = 0x07E0;
    Info.masks[2] = 0x001F;
}

void WINAPI DirectDrawBlit(const void* pixels) {
    if (BlitDC == nullptr || pixels == nullptr) return;
    SetDIBitsToDevice(BlitDC, 0, 0, static_cast<DWORD>(BlitWidth), static_cast<DWORD>(BlitHeight), 0, 0, 0,
                      static_cast<UINT>(BlitHeight), pixels, reinterpret_cast<const BITMAPINFO*>(&Info),
                      DIB_RGB_COLORS);
    GdiFlush();
}

void WINAPI CloseDirectDraw() {
    if (BlitDC != nullptr) ReleaseDC(BlitWindow, BlitDC);
    BlitDC = nullptr;
    BlitWindow = nullptr;
}
