// The Win32 calls beyond the window's life and its messages
// (window_rules.cpp), the same over either device: the window's device
// context and icon, message boxes, display modes, the clock, the
// environment, the processor, and the blit helper. Each asks the device
// (device.h) only for what only it has.
#include "platform/drawhost.h"
#include "platform/standin/device.h"
#include "platform/standin/message_queue.h"
#include "platform/standin/window_rules.h"

#include <cpuid.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <string_view>

namespace {

using standin::TheDC;
using standin::TheWindow;

// Flags of a DEVMODEA's fields.
constexpr DWORD DmBitsPerPel = 0x00040000;
constexpr DWORD DmPelsWidth = 0x00080000;
constexpr DWORD DmPelsHeight = 0x00100000;
constexpr DWORD DmDisplayFrequency = 0x00400000;
// The largest frame the blit helper takes.
constexpr std::int32_t MaxFrameSide = 8192;

// The blit helper, between GetDefaultDirectDraw and CloseDirectDraw.
bool Presenting = false;
std::int32_t PresentWidth = 0;
std::int32_t PresentHeight = 0;

bool OwnWindow(HWND wnd) { return wnd == TheWindow && standin::WindowExists(); }

bool SameNameAnyCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// The buttons a box of this type has: its answer must be one of them.
bool BoxHasButton(UINT type, int answer) {
    switch (type & 0xF) {
    case MB_OK: return answer == IDOK;
    case MB_YESNO: return answer == IDYES || answer == IDNO;
    default: return answer > 0;
    }
}

}  // namespace

// ---- user32 ----

BOOL UpdateWindow(HWND wnd) {
    standin::DeviceRecord("UpdateWindow");
    return OwnWindow(wnd) && !standin::DeviceRefuses("UpdateWindow") ? TRUE : FALSE;
}

HDC GetDC(HWND wnd) {
    standin::DeviceRecord("GetDC");
    return OwnWindow(wnd) && !standin::DeviceRefuses("GetDC") ? TheDC : nullptr;
}

int ReleaseDC(HWND, HDC dc) {
    standin::DeviceRecord("ReleaseDC");
    return dc == TheDC && !standin::DeviceRefuses("ReleaseDC") ? 1 : 0;
}

BOOL DrawIcon(HDC dc, int x, int y, HICON icon) {
    standin::DeviceRecord("DrawIcon " + std::to_string(x) + "," + std::to_string(y) + (icon ? " icon" : " none"));
    return dc == TheDC && icon != nullptr ? TRUE : FALSE;
}

HICON LoadIconA(HINSTANCE, LPCSTR name) {
    standin::DeviceRecord(std::string("LoadIconA ") + (name != nullptr ? name : "(null)"));
    return name != nullptr && !standin::DeviceRefuses("LoadIconA") ? standin::TheIcon : nullptr;
}

HCURSOR LoadCursorA(HINSTANCE, LPCSTR) {
    standin::DeviceRecord("LoadCursorA");
    return standin::TheCursor;
}

// The one window always has the keyboard.
HWND SetFocus(HWND wnd) { return OwnWindow(wnd) ? wnd : nullptr; }

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    standin::DeviceRecord(std::string("MessageBoxA '") + (caption != nullptr ? caption : "") + "' owner=" +
                          standin::Hex(reinterpret_cast<std::uintptr_t>(owner)) + " type=" + standin::Hex(type));
    const int answer = standin::DeviceMessageBox(owner, text != nullptr ? text : "",
                                                 caption != nullptr ? caption : "Error", type);
    // An answer the box cannot give is its first button's.
    if (BoxHasButton(type, answer)) return answer;
    return (type & 0xF) == MB_YESNO ? IDYES : IDOK;
}

BOOL EnumDisplaySettingsA(LPCSTR, DWORD modeNum, DEVMODEA* mode) {
    standin::ModeInfo m{};
    if (mode == nullptr || !standin::DeviceDisplayMode(modeNum, m)) return FALSE;
    mode->dmPelsWidth = m.width;
    mode->dmPelsHeight = m.height;
    mode->dmBitsPerPel = m.bits;
    mode->dmDisplayFrequency = m.frequency;
    mode->dmFields = DmBitsPerPel | DmPelsWidth | DmPelsHeight | DmDisplayFrequency;
    return TRUE;
}

// No mode really changes: the window shows the frame whatever the screen.
LONG ChangeDisplaySettingsA(DEVMODEA* mode, DWORD flags) {
    if (mode == nullptr) {
        standin::DeviceRecord("ChangeDisplaySettingsA null flags=" + std::to_string(flags));
    } else {
        standin::DeviceRecord("ChangeDisplaySettingsA " + std::to_string(mode->dmPelsWidth) + "x" +
                              std::to_string(mode->dmPelsHeight) + "x" + std::to_string(mode->dmBitsPerPel) + "@" +
                              std::to_string(mode->dmDisplayFrequency) + " flags=" + std::to_string(flags));
    }
    return DISP_CHANGE_SUCCESSFUL;
}

// ---- gdi32 ----

HGDIOBJ GetStockObject(int which) { return reinterpret_cast<HGDIOBJ>(static_cast<std::uintptr_t>(0x5000 + which)); }

// ---- kernel32 ----

DWORD GetTickCount() { return standin::DeviceReadClock(); }

void Sleep(DWORD ms) { standin::DeviceSleep(ms); }

HMODULE GetModuleHandleA(LPCSTR) {
    standin::DeviceSetUp();
    return standin::TheInstance;
}

// Names are matched without regard to case, as Windows does.
DWORD GetEnvironmentVariableA(LPCSTR name, LPSTR buffer, DWORD size) {
    standin::DeviceSetUp();
    if (name == nullptr || *name == 0) return 0;
    const std::string_view wanted(name);
    const char* const* env = standin::DeviceEnvironment();
    for (; env != nullptr && *env != nullptr; ++env) {
        const std::string_view entry(*env);
        const std::size_t eq = entry.find('=', 1);
        if (eq == std::string_view::npos || !SameNameAnyCase(entry.substr(0, eq), wanted)) continue;
        const std::string_view value = entry.substr(eq + 1);
        if (buffer == nullptr || value.size() + 1 > size) return static_cast<DWORD>(value.size() + 1);
        std::memcpy(buffer, value.data(), value.size());
        buffer[value.size()] = 0;
        return static_cast<DWORD>(value.size());
    }
    return 0;
}

bool StandInCpuid(unsigned leaf, unsigned regs[4]) {
    standin::DeviceSetUp();
    bool hasCpuid = true, hasMmx = true;
    standin::DeviceCpu(hasCpuid, hasMmx);
    if (!hasCpuid) return false;
    if (!__get_cpuid(leaf, &regs[0], &regs[1], &regs[2], &regs[3])) return false;
    if (leaf == 1 && !hasMmx) regs[3] &= ~(1u << 23);
    return true;
}

// ---- the blit helper ----

void WINAPI GetDefaultDirectDraw(HWND window, std::int32_t width, std::int32_t height) {
    standin::DeviceRecord("GetDefaultDirectDraw " + standin::Hex(reinterpret_cast<std::uintptr_t>(window)) + " " +
                          std::to_string(width) + "x" + std::to_string(height));
    if (!OwnWindow(window) || width <= 0 || height <= 0 || width > MaxFrameSide || height > MaxFrameSide) return;
    Presenting = true;
    PresentWidth = width;
    PresentHeight = height;
    standin::DeviceStartPresenting(width, height);
}

void WINAPI DirectDrawBlit(const void* pixels) { DirectDrawBlitRows(pixels, {0, MaxFrameSide}); }

void WINAPI DirectDrawBlitRows(const void* pixels, FrameRows rows) {
    if (!Presenting || pixels == nullptr) return;
    const std::int32_t top = std::max<std::int32_t>(rows.top, 0);
    const std::int32_t bottom = std::min<std::int32_t>(rows.bottom, PresentHeight - 1);
    standin::DevicePresent(static_cast<const std::uint16_t*>(pixels), top, bottom);
}

void WINAPI CloseDirectDraw() {
    standin::DeviceRecord("CloseDirectDraw");
    if (!Presenting) return;
    Presenting = false;
    standin::DeviceStopPresenting();
}

void ResetDrawHost() {
    Presenting = false;
    PresentWidth = 0;
    PresentHeight = 0;
}
