// The blit helper on Windows, inside the program.
//
// Where the display was switched to the frame's own mode, GDI draws the
// rows of the RGB565 frame that the caller says have changed, as a 16-bit
// BI_BITFIELDS DIB, into the host window; a copy of what was shown puts
// the frame back when the window has lost it. SetDIBitsToDevice converts
// to the display's format.
//
// Anywhere else (no 16-bit mode on the system, or a screen of another
// size) the window covers the whole screen and the frame is scaled to fit
// it (platform/frame_fit.h) into a 32-bit picture kept here; of the rows
// the caller gives, only the part that changed since the last frame is
// scaled and drawn, the margins are black.
#include "platform/drawhost.h"

#include "platform/frame_fit.h"
#include "platform/frame_scale.h"
#include "platform/presentation.h"

#include <algorithm>
#include <cstring>
#include <vector>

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
// The frame as shown, where the mode was switched; and whether the window
// has lost it since.
std::vector<std::uint16_t> Shown;
bool ShownLost = true;

// The scaled presentation.
bool Scaled = false;
FrameFit Fit;
FrameScaler Scaler;
std::vector<std::uint32_t> Picture;  // Fit.w x Fit.h, 0x00RRGGBB
BITMAPINFO PictureInfo;

// Puts the window on the display area (the whole screen when scaled). The
// window has no border, so its rectangle is its client area.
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

void FillBlack(int x, int y, int w, int h) {
    if (w > 0 && h > 0) PatBlt(BlitDC, x, y, w, h, BLACKNESS);
}

void FillMargins() {
    FillBlack(0, 0, BlitWidth, Fit.y);
    FillBlack(0, Fit.y + Fit.h, BlitWidth, BlitHeight - Fit.y - Fit.h);
    FillBlack(0, Fit.y, Fit.x, Fit.h);
    FillBlack(Fit.x + Fit.w, Fit.y, BlitWidth - Fit.x - Fit.w, Fit.h);
}

// Draws a rectangle of the kept picture (relative to the fit) to the window.
void ShowPicture(const ScaledRect& r) {
    if (r.w <= 0 || r.h <= 0) return;
    // The DIB handed over is the band of rows r.y .. r.y + r.h - 1, top row
    // first; its columns are picked by the source x.
    PictureInfo.bmiHeader.biHeight = -r.h;
    PictureInfo.bmiHeader.biSizeImage = static_cast<DWORD>(Fit.w) * static_cast<DWORD>(r.h) * 4;
    SetDIBitsToDevice(BlitDC, Fit.x + r.x, Fit.y + r.y, static_cast<DWORD>(r.w), static_cast<DWORD>(r.h), r.x, 0, 0,
                      static_cast<UINT>(r.h), &Picture[static_cast<std::size_t>(r.y) * Fit.w], &PictureInfo,
                      DIB_RGB_COLORS);
}

// The screen in physical pixels: the manifest declares the program DPI
// aware, so the system does not scale these.
bool ScreenSize(LONG& w, LONG& h) {
    w = GetSystemMetrics(SM_CXSCREEN);
    h = GetSystemMetrics(SM_CYSCREEN);
    return w > 0 && h > 0;
}

void StartScaled(std::int32_t width, std::int32_t height, LONG screenW, LONG screenH) {
    Scaled = true;
    BlitWidth = screenW;
    BlitHeight = screenH;
    Fit = FitFrame(screenW, screenH, width, height);
    SetUpFrameScaler(Scaler, Fit);
    Picture.assign(static_cast<std::size_t>(Fit.w) * static_cast<std::size_t>(Fit.h), 0);
    std::memset(&PictureInfo, 0, sizeof PictureInfo);
    PictureInfo.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    PictureInfo.bmiHeader.biWidth = Fit.w;
    PictureInfo.bmiHeader.biPlanes = 1;
    PictureInfo.bmiHeader.biBitCount = 32;
    PictureInfo.bmiHeader.biCompression = BI_RGB;
}

}  // namespace

void WINAPI GetDefaultDirectDraw(HWND window, std::int32_t width, std::int32_t height) {
    if (window == nullptr || width <= 0 || height <= 0) return;
    BlitWindow = window;
    BlitWidth = width;
    BlitHeight = height;
    Scaled = false;
    LONG screenW, screenH;
    if (!ModeChanged && ScreenSize(screenW, screenH) && (screenW != width || screenH != height))
        StartScaled(width, height, screenW, screenH);
    CoverDisplayArea();
    // Keys must reach this window: it becomes the foreground window and
    // takes the keyboard focus.
    SetForegroundWindow(window);
    SetFocus(window);
    BlitDC = GetDC(window);
    if (Scaled && BlitDC != nullptr) FillMargins();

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
    Shown.assign(Scaled ? 0 : static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
    ShownLost = true;
}

namespace {

// Rows top..bottom of the kept frame to the window.
void ShowRows(LONG top, LONG bottom) {
    if (top > bottom) return;
    const LONG rows = bottom - top + 1;
    // The DIB handed over is the band itself, top row first.
    Info.header.biHeight = -rows;
    Info.header.biSizeImage = static_cast<DWORD>(BlitWidth) * static_cast<DWORD>(rows) * 2;
    SetDIBitsToDevice(BlitDC, 0, top, static_cast<DWORD>(BlitWidth), static_cast<DWORD>(rows), 0, 0, 0,
                      static_cast<UINT>(rows), &Shown[static_cast<std::size_t>(top) * BlitWidth],
                      reinterpret_cast<const BITMAPINFO*>(&Info), DIB_RGB_COLORS);
}

}  // namespace

void WINAPI DirectDrawBlit(const void* pixels) { DirectDrawBlitRows(pixels, {0, BlitHeight - 1}); }

void WINAPI DirectDrawBlitRows(const void* pixels, FrameRows rows) {
    if (BlitDC == nullptr || pixels == nullptr) return;
    if (Scaled) {
        if (!IsIconic(BlitWindow) && !WindowCoversDisplayArea()) {
            CoverDisplayArea();
            FillMargins();
            ForgetScaledFrame(Scaler);
        }
        // Only the rows given can differ: a blinking caret compares a
        // few rows, not the whole frame.
        ShowPicture(ScaleFrame(Scaler, static_cast<const std::uint16_t*>(pixels), Picture.data(),
                               static_cast<std::size_t>(Fit.w) * 4, rows.top, rows.bottom));
        GdiFlush();
        return;
    }
    if (!IsIconic(BlitWindow) && !WindowCoversDisplayArea()) {
        CoverDisplayArea();
        ShownLost = true;
    }
    LONG top = std::max<LONG>(rows.top, 0), bottom = std::min<LONG>(rows.bottom, BlitHeight - 1);
    if (top <= bottom)
        std::memcpy(&Shown[static_cast<std::size_t>(top) * BlitWidth],
                    static_cast<const std::uint16_t*>(pixels) + static_cast<std::size_t>(top) * BlitWidth,
                    static_cast<std::size_t>(bottom - top + 1) * BlitWidth * 2);
    if (ShownLost && !IsIconic(BlitWindow)) {
        top = 0;
        bottom = BlitHeight - 1;
        ShownLost = false;
    }
    ShowRows(top, bottom);
    // Drawing may be batched; the caller goes on writing into the buffer.
    GdiFlush();
}

void WINAPI CloseDirectDraw() {
    if (BlitDC != nullptr) ReleaseDC(BlitWindow, BlitDC);
    BlitDC = nullptr;
    BlitWindow = nullptr;
}

void FramePointFromWindow(LPARAM lParam, std::uint16_t& x, std::uint16_t& y) {
    if (!Scaled) {
        x = LOWORD(lParam);
        y = HIWORD(lParam);
        return;
    }
    // Client positions are signed: left of or above the window is negative.
    int fx, fy;
    FramePointFromOutput(Fit, static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)), fx, fy);
    x = static_cast<std::uint16_t>(fx);
    y = static_cast<std::uint16_t>(fy);
}

RECT HostWindowNormalRect() {
    if (Scaled) return {0, 0, BlitWidth, BlitHeight};
    return {0, 0, DisplayMaxX, DisplayMaxY};
}

void DrawHostExposed() {
    if (BlitDC == nullptr || IsIconic(BlitWindow)) return;
    if (!Scaled) {
        if (!Shown.empty()) ShowRows(0, BlitHeight - 1);
        ShownLost = false;
        GdiFlush();
        return;
    }
    FillMargins();
    ShowPicture({0, 0, Fit.w, Fit.h});
    GdiFlush();
}

void ResetDrawHost() {
    BlitWindow = nullptr;
    BlitDC = nullptr;
    BlitWidth = 0;
    BlitHeight = 0;
    std::memset(&Info, 0, sizeof Info);
    std::vector<std::uint16_t>().swap(Shown);
    ShownLost = true;
    Scaled = false;
    Fit = FrameFit{};
    Scaler = FrameScaler{};
    std::vector<std::uint32_t>().swap(Picture);
    std::memset(&PictureInfo, 0, sizeof PictureInfo);
}
