// The blit helper on Windows, inside the program: GDI draws the RGB565
// frame as a 16-bit BI_BITFIELDS DIB straight from the frame buffer into
// the host window. No copy of the frame is kept and nothing is allocated
// per frame; SetDIBitsToDevice converts to the display's format itself.
#include "platform/drawhost.h"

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

// Puts the window on the display area, client coordinates equal to frame
// coordinates. The window has no border, so its rectangle is its client area.
void CoverDisplayArea() {
    SetWindowPos(BlitWindow, HWND_TOP, 0, 0, BlitWidth, BlitHeight, SWP_SHOWWINDOW);
}

// A restore through the window placement leaves the window one pixel short
// each way (its normal rectangle is given by the largest coordinates), and
// the system may move it; the frame must still land on all of it.
bool WindowCoversDisplayArea() {
    RECT r;
    if (!GetWindowRect(BlitWindow, &r)) return true;
    return r.left == 0 && r.top == 0 && r.right == BlitWidth && r.bottom == BlitHeight;
}

}  // namespace

void WINAPI GetDefaultDirectDraw(HWND window, std::int32_t width, std::int32_t height) {
    if (window == nullptr || width <= 0 || height <= 0) return;
    BlitWindow = window;
    BlitWidth = width;
    BlitHeight = height;
    CoverDisplayArea();
    // Keys must reach this window: it becomes the foreground window and
    // takes the keyboard focus.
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
    Info.header.biSizeImage = static_cast<DWORD>(width) * static_cast<DWORD>(height) * 2;
    Info.masks[0] = 0xF800;
    Info.masks[1] = 0x07E0;
    Info.masks[2] = 0x001F;
}

void WINAPI DirectDrawBlit(const void* pixels) {
    if (BlitDC == nullptr || pixels == nullptr) return;
    if (!IsIconic(BlitWindow) && !WindowCoversDisplayArea()) CoverDisplayArea();
    SetDIBitsToDevice(BlitDC, 0, 0, static_cast<DWORD>(BlitWidth), static_cast<DWORD>(BlitHeight), 0, 0, 0,
                      static_cast<UINT>(BlitHeight), pixels, reinterpret_cast<const BITMAPINFO*>(&Info),
                      DIB_RGB_COLORS);
    // Drawing may be batched; the caller goes on writing into the buffer.
    GdiFlush();
}

void WINAPI CloseDirectDraw() {
    if (BlitDC != nullptr) ReleaseDC(BlitWindow, BlitDC);
    BlitDC = nullptr;
    BlitWindow = nullptr;
}

void ResetDrawHost() {
    BlitWindow = nullptr;
    BlitDC = nullptr;
    BlitWidth = 0;
    BlitHeight = 0;
    std::memset(&Info, 0, sizeof Info);
}
