// The SDL device: the program's Win32 subset over a real SDL2 window, for
// running the installer by hand on Linux.
//
// It covers: one window class and one window (borderless, centred on the
// screen, sized to the frame and scaled up by a whole factor where the
// screen has room; MAVO_SCALE=N forces the factor); WM_CREATE and
// WM_DESTROY sent from creation and destruction; SDL events turned into
// the messages Windows would send: WM_MOUSEMOVE with MK_ flags (coalesced,
// and only over the frame), button downs and ups, WM_KEYDOWN and WM_KEYUP
// with virtual-key codes, WM_SYSKEYDOWN and WM_SYSKEYUP while Alt is held
// and for F10, the WM_CHAR that TranslateMessage makes of a character key
// (from SDL's text input, in the ANSI code page 1252, or from the key for
// Enter, Backspace, Tab, Escape and Ctrl+letter), WM_ACTIVATE and WM_SIZE
// on focus changes, minimise and restore, WM_CLOSE on a close request;
// WM_TIMER every period after SetTimer, at most one pending per timer, and
// only when no other message waits; Alt+F4 and the close of the window
// through default processing; GetTickCount from SDL_GetTicks; MessageBoxA
// as SDL's message box with the buttons of its type; the pointer's display
// count; the display mode list (the 800 x 600 x 16 mode and the desktop's
// own), where a change of mode does nothing; the blit helper as a
// window surface, converted from RGB565 by a plain loop (SDL converts for
// an unusual screen), re-shown when the window is exposed; drive
// letters mapped to folders from MAVO_DRIVE_<letter> (C: the current
// folder by default).
//
// It lacks: more than one window; message filters in PeekMessageA;
// scan codes in the lParam of key messages; WM_SYSCHAR, WM_MOUSEWHEEL,
// the middle button, double clicks and mouse capture (a button released
// outside the frame is reported at its edge, so that no button stays
// down); dispatching to the window procedure while a message box is
// shown; the window menu; real display mode changes; the window icon.
#include "platform/drawhost.h"
#include "platform/rgb565.h"
#include "platform/standin/message_queue.h"
#include "platform/standin/win32_standin.h"

#include <SDL.h>
#include <cpuid.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Messages, flags and answers beyond the program's own subset.
constexpr UINT WmKillFocus = 0x0008;
constexpr WPARAM SizeRestored = 0;
constexpr WPARAM SizeMinimized = 1;
constexpr WPARAM ScMinimize = 0xF020;
constexpr WPARAM ScRestore = 0xF120;
constexpr int IdCancel = 2;
constexpr int IdAbort = 3;
constexpr int IdRetry = 4;
constexpr int IdIgnore = 5;
constexpr int SwHide = 0;
constexpr int SwShowMinimized = 2;
constexpr int SwShow = 5;
constexpr WORD VkF10 = 0x79;
constexpr DWORD DmBitsPerPel = 0x00040000;
constexpr DWORD DmPelsWidth = 0x00080000;
constexpr DWORD DmPelsHeight = 0x00100000;
constexpr DWORD DmDisplayFrequency = 0x00400000;

using standin::Queue;
using standin::Queued;
using standin::TheCursor;
using standin::TheDC;
using standin::TheIcon;
using standin::TheInstance;
using standin::TheWindow;

struct Timer {
    UINT_PTR id;
    UINT period;
    Uint32 due;
    TIMERPROC proc;
};

struct Device {
    bool setUp = false;
    bool videoUp = false;
    bool videoFailed = false;
    WNDPROC proc = nullptr;
    std::string className;
    SDL_Window* window = nullptr;
    bool windowExists = false;
    bool minimised = false;
    std::vector<Timer> timers;
    int cursorCount = 0;
    WPARAM buttons = 0;  // MK_ flags of the mouse buttons held
    bool altCombined = false;  // another key went down while Alt was held

    bool presenting = false;          // between GetDefaultDirectDraw and CloseDirectDraw
    SDL_Surface* source = nullptr;    // the frame buffer seen as an RGB565 surface, for odd screens
    const void* sourcePixels = nullptr;
    SDL_Surface* cleared = nullptr;   // the window surface last cleared around the frame
    int frameW = 800;
    int frameH = 600;
    int scale = 1;
    SDL_Rect dest{0, 0, 800, 600};  // where the frame lands, in output pixels
};

Device D;

void SetUpDevice() {
    if (D.setUp) return;
    D.setUp = true;
    // Ctrl+C in the terminal must still end the program, and closing the
    // window is a request to the program like any other.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        std::string name = std::string("MAVO_DRIVE_") + letter;
        const char* folder = std::getenv(name.c_str());
        if (folder != nullptr && *folder != 0) StandInSetDriveFolder(letter, folder);
    }
    if (StandInDriveFolder('C') == nullptr) {
        char cwd[4096];
        if (getcwd(cwd, sizeof cwd) != nullptr) StandInSetDriveFolder('C', cwd);
    }
}

bool VideoUp() {
    SetUpDevice();
    if (D.videoUp) return true;
    if (D.videoFailed) return false;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "mavo: no window system: %s\n", SDL_GetError());
        D.videoFailed = true;
        return false;
    }
    D.videoUp = true;
    return true;
}

LRESULT Send(UINT message, WPARAM wParam, LPARAM lParam) {
    if (D.proc == nullptr || !D.windowExists) return 0;
    return D.proc(TheWindow, message, wParam, lParam);
}

Queued& Enqueue(UINT message, WPARAM wParam, LPARAM lParam, int ch = -1) {
    return standin::Enqueue(message, wParam, lParam, SDL_GetTicks(), ch);
}

void ApplyCursor() {
    if (D.videoUp) SDL_ShowCursor(D.cursorCount >= 0 ? SDL_ENABLE : SDL_DISABLE);
}

// ---- presentation geometry ----

// The window's pixels: its surface, which may be larger than its
// coordinates on a high-density screen.
SDL_Surface* WindowSurface() { return D.window != nullptr ? SDL_GetWindowSurface(D.window) : nullptr; }

void OutputSize(int& w, int& h) {
    SDL_Surface* surface = D.presenting ? WindowSurface() : nullptr;
    if (surface != nullptr) {
        w = surface->w;
        h = surface->h;
    } else {
        SDL_GetWindowSize(D.window, &w, &h);
    }
}

void PlaceFrame() {
    int w = 0, h = 0;
    OutputSize(w, h);
    int s = std::max(1, std::min(w / D.frameW, h / D.frameH));
    D.dest = {(w - D.frameW * s) / 2, (h - D.frameH * s) / 2, D.frameW * s, D.frameH * s};
    D.scale = s;
}

// RGB565 to the 8-bit channels of the usual X11 surface, low bits filled
// from the high ones, each frame pixel a scale x scale block.
void ConvertFrame(const std::uint16_t* src, SDL_Surface* surface) {
    const int s = D.scale;
    auto* base = static_cast<std::uint8_t*>(surface->pixels);
    for (int y = 0; y < D.frameH; ++y) {
        const std::uint16_t* row = src + static_cast<std::size_t>(y) * D.frameW;
        auto* out = reinterpret_cast<std::uint32_t*>(base + static_cast<std::size_t>(D.dest.y + y * s) * surface->pitch) +
                    D.dest.x;
        if (s == 1) {
            for (int x = 0; x < D.frameW; ++x) out[x] = WidenRgb565ToXrgb(row[x]);
            continue;
        }
        for (int x = 0; x < D.frameW; ++x) {
            std::uint32_t v = WidenRgb565ToXrgb(row[x]);
            for (int k = 0; k < s; ++k) out[x * s + k] = v;
        }
        for (int k = 1; k < s; ++k)
            std::memcpy(base + static_cast<std::size_t>(D.dest.y + y * s + k) * surface->pitch + D.dest.x * 4,
                        out, static_cast<std::size_t>(D.dest.w) * 4);
    }
}

bool PlainXrgb(const SDL_PixelFormat* f) {
    return f->BytesPerPixel == 4 && f->Rmask == 0xFF0000 && f->Gmask == 0xFF00 && f->Bmask == 0xFF;
}

// Copies the frame onto the window's surface and shows it; with no frame,
// shows the surface as it is (after an expose).
void ShowFrame(const void* pixels) {
    if (!D.presenting) return;
    SDL_Surface* surface = WindowSurface();
    if (surface == nullptr) return;
    if (surface != D.cleared) {
        PlaceFrame();
        SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
        D.cleared = surface;
    }
    if (pixels != nullptr) {
        if (PlainXrgb(surface->format)) {
            if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
            ConvertFrame(static_cast<const std::uint16_t*>(pixels), surface);
            if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
        } else {
            // Any other screen: SDL converts, from a surface made once over
            // the frame buffer.
            if (D.source == nullptr || D.sourcePixels != pixels) {
                if (D.source != nullptr) SDL_FreeSurface(D.source);
                D.source = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<void*>(pixels), D.frameW, D.frameH, 16,
                                                              D.frameW * 2, SDL_PIXELFORMAT_RGB565);
                D.sourcePixels = pixels;
            }
            if (D.source != nullptr) SDL_BlitScaled(D.source, nullptr, surface, &D.dest);
        }
    }
    SDL_UpdateWindowSurface(D.window);
}

void StopPresenting() {
    if (D.source != nullptr) SDL_FreeSurface(D.source);
    D.source = nullptr;
    D.sourcePixels = nullptr;
    D.cleared = nullptr;
    D.presenting = false;
}

// Window coordinates to frame coordinates; false outside the frame.
bool ToFrame(int wx, int wy, int& fx, int& fy) {
    int ww = 0, wh = 0, ow = 0, oh = 0;
    SDL_GetWindowSize(D.window, &ww, &wh);
    OutputSize(ow, oh);
    long px = ww > 0 ? static_cast<long>(wx) * ow / ww : wx;
    long py = wh > 0 ? static_cast<long>(wy) * oh / wh : wy;
    long x = px - D.dest.x, y = py - D.dest.y;
    bool inside = x >= 0 && y >= 0 && x < D.dest.w && y < D.dest.h;
    x = std::clamp<long>(x, 0, D.dest.w - 1) / D.scale;
    y = std::clamp<long>(y, 0, D.dest.h - 1) / D.scale;
    fx = static_cast<int>(x);
    fy = static_cast<int>(y);
    return inside;
}

// The window for a frame of width x height: scaled up by the largest whole
// factor that fits the screen's usable area (or by MAVO_SCALE), centred.
SDL_Rect WindowPlace(int width, int height, int display) {
    SDL_Rect usable{0, 0, width, height};
    if (SDL_GetDisplayUsableBounds(display < 0 ? 0 : display, &usable) != 0) usable = {0, 0, width, height};
    int s = 0;
    if (const char* forced = std::getenv("MAVO_SCALE")) s = std::atoi(forced);
    if (s < 1 || s > 8) s = std::max(1, std::min(usable.w / width, usable.h / height));
    return {usable.x + std::max(0, (usable.w - width * s) / 2), usable.y + std::max(0, (usable.h - height * s) / 2),
            width * s, height * s};
}

// ---- window state changes, sent as Windows sends them ----

void BecomeMinimised() {
    if (D.minimised) return;
    D.minimised = true;
    Send(WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 1), 0);
    Send(WM_SIZE, SizeMinimized, 0);
}

void BecomeRestored() {
    if (!D.minimised) return;
    D.minimised = false;
    Send(WM_SIZE, SizeRestored, MAKELPARAM(static_cast<WORD>(D.frameW), static_cast<WORD>(D.frameH)));
    Send(WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 0), 0);
}

// ---- keys ----

WORD VirtualKey(const SDL_Keysym& ks) {
    SDL_Keycode k = ks.sym;
    if (k >= SDLK_a && k <= SDLK_z) return static_cast<WORD>('A' + (k - SDLK_a));
    if (k >= SDLK_0 && k <= SDLK_9) return static_cast<WORD>('0' + (k - SDLK_0));
    SDL_Scancode s = ks.scancode;
    if (s >= SDL_SCANCODE_A && s <= SDL_SCANCODE_Z) return static_cast<WORD>('A' + (s - SDL_SCANCODE_A));
    if (s >= SDL_SCANCODE_1 && s <= SDL_SCANCODE_9) return static_cast<WORD>('1' + (s - SDL_SCANCODE_1));
    if (s >= SDL_SCANCODE_F1 && s <= SDL_SCANCODE_F12) return static_cast<WORD>(VK_F1 + (s - SDL_SCANCODE_F1));
    if (s >= SDL_SCANCODE_F13 && s <= SDL_SCANCODE_F24) return static_cast<WORD>(0x7C + (s - SDL_SCANCODE_F13));
    bool numLock = (ks.mod & KMOD_NUM) != 0;
    if (s >= SDL_SCANCODE_KP_1 && s <= SDL_SCANCODE_KP_9 && numLock)
        return static_cast<WORD>(0x61 + (s - SDL_SCANCODE_KP_1));
    switch (s) {
    case SDL_SCANCODE_0: return '0';
    case SDL_SCANCODE_RETURN: return VK_RETURN;
    case SDL_SCANCODE_KP_ENTER: return VK_RETURN;
    case SDL_SCANCODE_ESCAPE: return VK_ESCAPE;
    case SDL_SCANCODE_BACKSPACE: return VK_BACK;
    case SDL_SCANCODE_TAB: return VK_TAB;
    case SDL_SCANCODE_SPACE: return VK_SPACE;
    case SDL_SCANCODE_MINUS: return 0xBD;
    case SDL_SCANCODE_EQUALS: return 0xBB;
    case SDL_SCANCODE_LEFTBRACKET: return 0xDB;
    case SDL_SCANCODE_RIGHTBRACKET: return 0xDD;
    case SDL_SCANCODE_BACKSLASH: return 0xDC;
    case SDL_SCANCODE_NONUSHASH: return 0xDC;
    case SDL_SCANCODE_SEMICOLON: return 0xBA;
    case SDL_SCANCODE_APOSTROPHE: return 0xDE;
    case SDL_SCANCODE_GRAVE: return 0xC0;
    case SDL_SCANCODE_COMMA: return 0xBC;
    case SDL_SCANCODE_PERIOD: return 0xBE;
    case SDL_SCANCODE_SLASH: return 0xBF;
    case SDL_SCANCODE_NONUSBACKSLASH: return 0xE2;
    case SDL_SCANCODE_CAPSLOCK: return 0x14;
    case SDL_SCANCODE_PRINTSCREEN: return 0x2C;
    case SDL_SCANCODE_SCROLLLOCK: return 0x91;
    case SDL_SCANCODE_PAUSE: return 0x13;
    case SDL_SCANCODE_INSERT: return VK_INSERT;
    case SDL_SCANCODE_HOME: return VK_HOME;
    case SDL_SCANCODE_PAGEUP: return VK_PRIOR;
    case SDL_SCANCODE_DELETE: return VK_DELETE;
    case SDL_SCANCODE_END: return VK_END;
    case SDL_SCANCODE_PAGEDOWN: return VK_NEXT;
    case SDL_SCANCODE_RIGHT: return VK_RIGHT;
    case SDL_SCANCODE_LEFT: return VK_LEFT;
    case SDL_SCANCODE_DOWN: return VK_DOWN;
    case SDL_SCANCODE_UP: return VK_UP;
    case SDL_SCANCODE_NUMLOCKCLEAR: return 0x90;
    case SDL_SCANCODE_KP_DIVIDE: return 0x6F;
    case SDL_SCANCODE_KP_MULTIPLY: return 0x6A;
    case SDL_SCANCODE_KP_MINUS: return 0x6D;
    case SDL_SCANCODE_KP_PLUS: return 0x6B;
    case SDL_SCANCODE_KP_0: return numLock ? 0x60 : VK_INSERT;
    case SDL_SCANCODE_KP_PERIOD: return numLock ? 0x6E : VK_DELETE;
    case SDL_SCANCODE_KP_1: return VK_END;
    case SDL_SCANCODE_KP_2: return VK_DOWN;
    case SDL_SCANCODE_KP_3: return VK_NEXT;
    case SDL_SCANCODE_KP_4: return VK_LEFT;
    case SDL_SCANCODE_KP_5: return 0x0C;  // VK_CLEAR
    case SDL_SCANCODE_KP_6: return VK_RIGHT;
    case SDL_SCANCODE_KP_7: return VK_HOME;
    case SDL_SCANCODE_KP_8: return VK_UP;
    case SDL_SCANCODE_KP_9: return VK_PRIOR;
    case SDL_SCANCODE_APPLICATION: return 0x5D;
    case SDL_SCANCODE_LSHIFT:
    case SDL_SCANCODE_RSHIFT: return VK_SHIFT;
    case SDL_SCANCODE_LCTRL:
    case SDL_SCANCODE_RCTRL: return VK_CONTROL;
    case SDL_SCANCODE_LALT:
    case SDL_SCANCODE_RALT: return VK_MENU;
    case SDL_SCANCODE_LGUI: return 0x5B;
    case SDL_SCANCODE_RGUI: return 0x5C;
    default: return 0;
    }
}

bool Extended(SDL_Scancode s) {
    switch (s) {
    case SDL_SCANCODE_INSERT: case SDL_SCANCODE_DELETE: case SDL_SCANCODE_HOME: case SDL_SCANCODE_END:
    case SDL_SCANCODE_PAGEUP: case SDL_SCANCODE_PAGEDOWN: case SDL_SCANCODE_LEFT: case SDL_SCANCODE_RIGHT:
    case SDL_SCANCODE_UP: case SDL_SCANCODE_DOWN: case SDL_SCANCODE_RCTRL: case SDL_SCANCODE_RALT:
    case SDL_SCANCODE_KP_ENTER: case SDL_SCANCODE_KP_DIVIDE: case SDL_SCANCODE_NUMLOCKCLEAR:
        return true;
    default:
        return false;
    }
}

// The character of a key that SDL's text input does not bring: control
// characters, as TranslateMessage makes them; -1 for the others.
int ControlChar(const SDL_Keysym& ks, WORD vk) {
    bool ctrl = (ks.mod & KMOD_CTRL) != 0, alt = (ks.mod & KMOD_ALT) != 0;
    if (ctrl && !alt && vk >= 'A' && vk <= 'Z') return vk - 'A' + 1;
    switch (vk) {
    case VK_RETURN: return ctrl ? 10 : 13;
    case VK_BACK: return ctrl ? 127 : 8;
    case VK_TAB: return ctrl ? -1 : 9;
    case VK_ESCAPE: return 27;
    default: return -1;
    }
}

void ClearAwaitingText() {
    for (Queued& q : Queue) q.awaitsText = false;
}

void KeyEvent(const SDL_KeyboardEvent& e) {
    ClearAwaitingText();
    WORD vk = VirtualKey(e.keysym);
    if (vk == 0) return;
    bool down = e.type == SDL_KEYDOWN;
    bool alt = (e.keysym.mod & KMOD_ALT) != 0, ctrl = (e.keysym.mod & KMOD_CTRL) != 0;
    bool isAlt = vk == VK_MENU;
    LPARAM lParam = 1;
    if (Extended(e.keysym.scancode)) lParam |= 1 << 24;
    if (alt && !ctrl) lParam |= 1 << 29;
    if (!down || e.repeat) lParam |= 1 << 30;
    if (!down) lParam |= static_cast<LPARAM>(1u << 31);
    if (down) {
        if (alt && !isAlt) D.altCombined = true;
        if (isAlt && !e.repeat) D.altCombined = false;
        bool sys = (alt && !ctrl) || vk == VkF10;
        if (isAlt && !ctrl) lParam |= 1 << 29;
        int ch = sys ? -1 : ControlChar(e.keysym, vk);
        Queued& q = Enqueue(sys ? WM_SYSKEYDOWN : WM_KEYDOWN, vk, lParam, ch);
        q.awaitsText = !sys && ch < 0;
    } else {
        // Alt released alone is a system key; after a combination it is not.
        bool sys = (alt && !ctrl && !isAlt) || (isAlt && !D.altCombined && !ctrl) || vk == VkF10;
        Enqueue(sys ? WM_SYSKEYUP : WM_KEYUP, vk, lParam);
    }
}

// The characters of bytes 0x80 to 0x9F in the ANSI code page 1252, 0 where
// the code page has none; the other bytes are their own code points.
constexpr std::uint16_t Cp1252High[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                          0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                          0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                          0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

int AnsiByte(std::uint32_t cp) {
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<int>(cp);
    for (int i = 0; i < 32; ++i)
        if (Cp1252High[i] != 0 && Cp1252High[i] == cp) return 0x80 + i;
    return -1;
}

void TextEvent(const char* text) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    while (*p != 0) {
        std::uint32_t cp = *p++;
        int extra = cp >= 0xF0 ? 3 : cp >= 0xE0 ? 2 : cp >= 0xC0 ? 1 : 0;
        if (extra > 0) cp &= 0x3F >> extra;
        for (int i = 0; i < extra && (*p & 0xC0) == 0x80; ++i) cp = (cp << 6) | (*p++ & 0x3F);
        int byte = AnsiByte(cp);
        if (byte < 0) continue;
        // The character of the key that went down just before: TranslateMessage
        // makes it; anything more comes as a WM_CHAR of its own.
        auto pending = std::find_if(Queue.rbegin(), Queue.rend(), [](const Queued& q) { return q.awaitsText; });
        if (pending != Queue.rend()) {
            pending->ch = byte;
            pending->awaitsText = false;
        } else {
            Enqueue(WM_CHAR, static_cast<WPARAM>(byte), 1);
        }
    }
}

// ---- the mouse ----

WPARAM ModifierFlags() {
    SDL_Keymod mod = SDL_GetModState();
    WPARAM f = 0;
    if (mod & KMOD_SHIFT) f |= MK_SHIFT;
    if (mod & KMOD_CTRL) f |= MK_CONTROL;
    return f;
}

WPARAM ButtonFlag(Uint8 button) {
    if (button == SDL_BUTTON_LEFT) return MK_LBUTTON;
    if (button == SDL_BUTTON_RIGHT) return MK_RBUTTON;
    return 0;
}

void MouseMotion(const SDL_MouseMotionEvent& e) {
    int x, y;
    if (!ToFrame(e.x, e.y, x, y)) return;
    WPARAM flags = D.buttons | ModifierFlags();
    LPARAM at = MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y));
    // Windows keeps only the latest position of a run of moves.
    if (!Queue.empty() && Queue.back().msg.message == WM_MOUSEMOVE && Queue.back().msg.wParam == flags) {
        Queue.back().msg.lParam = at;
        return;
    }
    Enqueue(WM_MOUSEMOVE, flags, at);
}

void MouseButton(const SDL_MouseButtonEvent& e) {
    WPARAM flag = ButtonFlag(e.button);
    if (flag == 0) return;
    int x, y;
    bool inside = ToFrame(e.x, e.y, x, y);
    bool down = e.type == SDL_MOUSEBUTTONDOWN;
    if (down && !inside) return;
    if (down) D.buttons |= flag;
    else D.buttons &= ~flag;
    UINT message = flag == MK_LBUTTON ? (down ? WM_LBUTTONDOWN : WM_LBUTTONUP)
                                      : (down ? WM_RBUTTONDOWN : WM_RBUTTONUP);
    Enqueue(message, D.buttons | ModifierFlags(), MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)));
}

// ---- SDL's events ----

void WindowEvent(const SDL_WindowEvent& e) {
    switch (e.event) {
    case SDL_WINDOWEVENT_CLOSE: Enqueue(WM_CLOSE, 0, 0); break;
    case SDL_WINDOWEVENT_MINIMIZED: BecomeMinimised(); break;
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED: BecomeRestored(); break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        Send(WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, D.minimised ? 1 : 0), 0);
        Send(WM_SETFOCUS, 0, 0);
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        Send(WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, D.minimised ? 1 : 0), 0);
        Send(WmKillFocus, 0, 0);
        break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        // A new surface: cleared and placed at the next presentation.
        D.cleared = nullptr;
        break;
    case SDL_WINDOWEVENT_EXPOSED: ShowFrame(nullptr); break;
    default: break;
    }
}

void PollSdl() {
    if (!D.videoUp) return;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
        case SDL_QUIT: Enqueue(WM_CLOSE, 0, 0); break;
        case SDL_WINDOWEVENT:
            if (D.window != nullptr && e.window.windowID == SDL_GetWindowID(D.window)) WindowEvent(e.window);
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: KeyEvent(e.key); break;
        case SDL_TEXTINPUT: TextEvent(e.text.text); break;
        case SDL_MOUSEMOTION: MouseMotion(e.motion); break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: MouseButton(e.button); break;
        default: break;
        }
    }
}

// ---- message boxes ----

// The program's texts are ANSI (code page 1252); a carriage return alone
// starts a line.
std::string BoxText(const char* s) {
    std::string out;
    if (s == nullptr) return out;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(s); *p != 0; ++p) {
        std::uint32_t cp = *p;
        if (cp == '\r') {
            if (p[1] != '\n') out += '\n';
            continue;
        }
        if (cp >= 0x80 && cp < 0xA0) cp = Cp1252High[cp - 0x80] != 0 ? Cp1252High[cp - 0x80] : '?';
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

struct BoxButton {
    int id;
    const char* text;
};

void ReportUnshownBox(const char* why, const std::string& title, const std::string& text, const BoxButton* set,
                      int count, int answered) {
    std::string buttons;
    for (int i = 0; i < count; ++i) buttons += std::string(i > 0 ? ", " : "") + set[i].text;
    std::string lines;
    for (std::size_t start = 0;;) {
        std::size_t end = text.find('\n', start);
        lines += (start == 0 ? "mavo:   text:    " : "mavo:            ") + text.substr(start, end - start) + "\n";
        if (end == std::string::npos) break;
        start = end + 1;
    }
    std::fprintf(stderr,
                 "mavo: a message box could not be shown (%s)\n"
                 "mavo:   title:   %s\n%s"
                 "mavo:   buttons: %s\n"
                 "mavo: it was answered %s, its default button, as if Enter had been pressed\n",
                 why != nullptr && *why != 0 ? why : "no reason given", title.c_str(), lines.c_str(),
                 buttons.c_str(), set[answered].text);
    std::fflush(stderr);
}

}  // namespace

// ---- user32 ----

WORD RegisterClassA(const WNDCLASSA* wc) {
    SetUpDevice();
    if (wc == nullptr || wc->lpfnWndProc == nullptr || wc->lpszClassName == nullptr) return 0;
    D.proc = wc->lpfnWndProc;
    D.className = wc->lpszClassName;
    return 1;
}

HWND CreateWindowExA(DWORD, LPCSTR className, LPCSTR title, DWORD style, int, int, int width, int height, HWND,
                     HMENU, HINSTANCE, void*) {
    SetUpDevice();
    if (D.proc == nullptr || className == nullptr || D.className != className || D.windowExists) return nullptr;
    if (!VideoUp()) return nullptr;
    // A popup of default size becomes the frame's window at once, so that
    // showing the frame later needs no move.
    SDL_Rect place = WindowPlace(width == CW_USEDEFAULT || width <= 0 ? D.frameW : width,
                                 height == CW_USEDEFAULT || height <= 0 ? D.frameH : height, 0);
    Uint32 flags = SDL_WINDOW_ALLOW_HIGHDPI;
    flags |= (style & WS_VISIBLE) ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN;
    if (style & WS_POPUP) flags |= SDL_WINDOW_BORDERLESS;
    D.window = SDL_CreateWindow(title != nullptr ? title : "", place.x, place.y, place.w, place.h, flags);
    if (D.window == nullptr) {
        std::fprintf(stderr, "mavo: cannot open a window: %s\n", SDL_GetError());
        return nullptr;
    }
    D.windowExists = true;
    D.minimised = false;
    D.buttons = 0;
    ApplyCursor();
    SDL_StartTextInput();
    if (Send(WM_CREATE, 0, 0) == -1) {
        DestroyWindow(TheWindow);
        return nullptr;
    }
    return TheWindow;
}

// SDL gives its window the keyboard when the window is raised.
HWND SetFocus(HWND wnd) { return wnd; }

BOOL ShowWindow(HWND wnd, int cmd) {
    if (wnd != TheWindow || !D.windowExists) return FALSE;
    BOOL wasVisible = (SDL_GetWindowFlags(D.window) & SDL_WINDOW_SHOWN) ? TRUE : FALSE;
    switch (cmd) {
    case SwHide: SDL_HideWindow(D.window); break;
    case SW_MINIMIZE:
    case SwShowMinimized:
        SDL_MinimizeWindow(D.window);
        BecomeMinimised();
        break;
    case SW_RESTORE:
        SDL_ShowWindow(D.window);
        SDL_RestoreWindow(D.window);
        BecomeRestored();
        SDL_RaiseWindow(D.window);
        break;
    case SW_SHOWNORMAL:
    case SwShow:
    default:
        SDL_ShowWindow(D.window);
        if (D.minimised) {
            SDL_RestoreWindow(D.window);
            BecomeRestored();
        }
        break;
    }
    return wasVisible;
}

BOOL UpdateWindow(HWND wnd) { return wnd == TheWindow && D.windowExists ? TRUE : FALSE; }

BOOL DestroyWindow(HWND wnd) {
    if (wnd != TheWindow || !D.windowExists) return FALSE;
    Send(WM_DESTROY, 0, 0);
    D.windowExists = false;
    D.timers.clear();
    StopPresenting();
    SDL_StopTextInput();
    SDL_DestroyWindow(D.window);
    D.window = nullptr;
    // Messages for the window go with it; a quit message stays.
    Queue.erase(std::remove_if(Queue.begin(), Queue.end(),
                                 [](const Queued& q) { return q.msg.message != WM_QUIT; }),
                  Queue.end());
    return TRUE;
}

HDC GetDC(HWND wnd) { return wnd == TheWindow && D.windowExists ? TheDC : nullptr; }

int ReleaseDC(HWND, HDC dc) { return dc == TheDC ? 1 : 0; }

BOOL DrawIcon(HDC dc, int, int, HICON icon) { return dc == TheDC && icon != nullptr ? TRUE : FALSE; }

HICON LoadIconA(HINSTANCE, LPCSTR name) { return name != nullptr ? TheIcon : nullptr; }

HCURSOR LoadCursorA(HINSTANCE, LPCSTR) { return TheCursor; }

BOOL PeekMessageA(MSG* msg, HWND, UINT, UINT, UINT removeMsg) {
    PollSdl();
    if (standin::TakeQueued(msg, (removeMsg & PM_REMOVE) != 0)) return TRUE;
    // Timer messages come only when nothing else waits, one for any number
    // of missed periods.
    Uint32 now = SDL_GetTicks();
    for (Timer& t : D.timers) {
        if (static_cast<std::int32_t>(now - t.due) < 0) continue;
        MSG m{};
        m.hwnd = TheWindow;
        m.message = WM_TIMER;
        m.wParam = t.id;
        m.lParam = reinterpret_cast<LPARAM>(t.proc);
        m.time = now;
        if (removeMsg & PM_REMOVE) t.due = now + t.period;
        *msg = m;
        standin::TookMadeUp();
        return TRUE;
    }
    return FALSE;
}

LRESULT DispatchMessageA(const MSG* msg) {
    if (msg == nullptr || msg->hwnd != TheWindow) return 0;
    if (msg->message == WM_TIMER && msg->lParam != 0) {
        reinterpret_cast<TIMERPROC>(msg->lParam)(TheWindow, WM_TIMER, msg->wParam, msg->time);
        return 0;
    }
    return Send(msg->message, msg->wParam, msg->lParam);
}

LRESULT DefWindowProcA(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CLOSE: DestroyWindow(wnd); return 0;
    case WM_SYSKEYDOWN:
        if (wParam == VK_F4 && (lParam & (1 << 29))) Enqueue(WM_SYSCOMMAND, SC_CLOSE, 0);
        return 0;
    case WM_SYSCOMMAND:
        switch (wParam & 0xFFF0) {
        case SC_CLOSE: Send(WM_CLOSE, 0, 0); break;
        case ScMinimize: ShowWindow(wnd, SW_MINIMIZE); break;
        case ScRestore: ShowWindow(wnd, SW_RESTORE); break;
        default: break;
        }
        return 0;
    default: return 0;
    }
}

void PostQuitMessage(int code) { Enqueue(WM_QUIT, static_cast<WPARAM>(code), 0); }

BOOL SetWindowPlacement(HWND wnd, const WINDOWPLACEMENT* wp) {
    if (wp == nullptr || wnd != TheWindow || !D.windowExists) return FALSE;
    // The frame keeps its size; only the show command matters here.
    ShowWindow(wnd, static_cast<int>(wp->showCmd));
    return TRUE;
}

UINT_PTR SetTimer(HWND wnd, UINT_PTR id, UINT ms, TIMERPROC proc) {
    if (wnd != TheWindow || !D.windowExists) return 0;
    UINT period = std::max<UINT>(ms, 10);  // Windows' shortest period
    Uint32 due = SDL_GetTicks() + period;
    for (Timer& t : D.timers) {
        if (t.id == id) {
            t = {id, period, due, proc};
            return id;
        }
    }
    D.timers.push_back({id, period, due, proc});
    return id == 0 ? 1 : id;
}

BOOL KillTimer(HWND, UINT_PTR id) {
    auto it = std::find_if(D.timers.begin(), D.timers.end(), [&](const Timer& t) { return t.id == id; });
    if (it == D.timers.end()) return FALSE;
    D.timers.erase(it);
    // A tick already queued goes too.
    Queue.erase(std::remove_if(Queue.begin(), Queue.end(),
                                 [&](const Queued& q) { return q.msg.message == WM_TIMER && q.msg.wParam == id; }),
                  Queue.end());
    return TRUE;
}

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    SetUpDevice();
    static const BoxButton ok[] = {{IDOK, "OK"}};
    static const BoxButton okCancel[] = {{IDOK, "OK"}, {IdCancel, "Cancel"}};
    static const BoxButton abortRetryIgnore[] = {{IdAbort, "Abort"}, {IdRetry, "Retry"}, {IdIgnore, "Ignore"}};
    static const BoxButton yesNoCancel[] = {{IDYES, "Yes"}, {IDNO, "No"}, {IdCancel, "Cancel"}};
    static const BoxButton yesNo[] = {{IDYES, "Yes"}, {IDNO, "No"}};
    static const BoxButton retryCancel[] = {{IdRetry, "Retry"}, {IdCancel, "Cancel"}};
    const BoxButton* set = ok;
    int count = 1;
    switch (type & 0xF) {
    case 1: set = okCancel; count = 2; break;
    case 2: set = abortRetryIgnore; count = 3; break;
    case 3: set = yesNoCancel; count = 3; break;
    case MB_YESNO: set = yesNo; count = 2; break;
    case 5: set = retryCancel; count = 2; break;
    default: break;
    }
    int defaultIndex = std::min(static_cast<int>((type >> 8) & 0xF), count - 1);
    // Escape (or closing the box) gives Cancel where there is one; a box
    // without it answers with its last button (No, or OK).
    int escapeIndex = count - 1;
    for (int i = 0; i < count; ++i)
        if (set[i].id == IdCancel) escapeIndex = i;

    SDL_MessageBoxButtonData buttons[3];
    for (int i = 0; i < count; ++i) {
        Uint32 f = 0;
        if (i == defaultIndex) f |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
        if (i == escapeIndex) f |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
        buttons[i] = {f, set[i].id, set[i].text};
    }
    Uint32 icon = type & 0xF0;
    Uint32 flags = icon == MB_ICONHAND ? SDL_MESSAGEBOX_ERROR
                   : icon == 0x30     ? SDL_MESSAGEBOX_WARNING
                                      : SDL_MESSAGEBOX_INFORMATION;
    flags |= SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
    std::string t = BoxText(text), c = BoxText(caption);
    SDL_MessageBoxData data{};
    data.flags = flags;
    data.window = owner == TheWindow && D.windowExists ? D.window : nullptr;
    data.title = c.c_str();
    data.message = t.c_str();
    data.numbuttons = count;
    data.buttons = buttons;
    int hit = -1;
    if (SDL_ShowMessageBox(&data, &hit) != 0) {
        // No way to ask: the box goes to the terminal, answered with its
        // default button.
        ReportUnshownBox(SDL_GetError(), c, t, set, count, defaultIndex);
        return set[defaultIndex].id;
    }
    return hit < 0 ? set[escapeIndex].id : hit;
}

int ShowCursor(BOOL show) {
    D.cursorCount += show ? 1 : -1;
    ApplyCursor();
    return D.cursorCount;
}

BOOL EnumDisplaySettingsA(LPCSTR, DWORD modeNum, DEVMODEA* mode) {
    if (mode == nullptr) return FALSE;
    SDL_DisplayMode desktop{SDL_PIXELFORMAT_RGB888, 800, 600, 60, nullptr};
    if (D.videoUp) SDL_GetDesktopDisplayMode(0, &desktop);
    DWORD w, h, bits, hz;
    if (modeNum == ENUM_CURRENT_SETTINGS || modeNum == 1) {
        w = static_cast<DWORD>(desktop.w);
        h = static_cast<DWORD>(desktop.h);
        bits = SDL_BITSPERPIXEL(desktop.format) > 16 ? 32 : SDL_BITSPERPIXEL(desktop.format);
        hz = desktop.refresh_rate > 0 ? static_cast<DWORD>(desktop.refresh_rate) : 60;
    } else if (modeNum == 0) {
        // The frame's own mode, shown in a window of that size.
        w = 800;
        h = 600;
        bits = 16;
        hz = 60;
    } else {
        return FALSE;
    }
    mode->dmPelsWidth = w;
    mode->dmPelsHeight = h;
    mode->dmBitsPerPel = bits;
    mode->dmDisplayFrequency = hz;
    mode->dmFields = DmBitsPerPel | DmPelsWidth | DmPelsHeight | DmDisplayFrequency;
    return TRUE;
}

LONG ChangeDisplaySettingsA(DEVMODEA*, DWORD) { return DISP_CHANGE_SUCCESSFUL; }

// ---- gdi32, kernel32 ----

HGDIOBJ GetStockObject(int which) { return reinterpret_cast<HGDIOBJ>(static_cast<std::uintptr_t>(0x5000 + which)); }

DWORD GetTickCount() { return static_cast<DWORD>(SDL_GetTicks64()); }

HMODULE GetModuleHandleA(LPCSTR) {
    SetUpDevice();
    return TheInstance;
}

DWORD GetEnvironmentVariableA(LPCSTR name, LPSTR buffer, DWORD size) {
    SetUpDevice();
    const char* v = name != nullptr ? std::getenv(name) : nullptr;
    if (v == nullptr) return 0;
    std::size_t n = std::strlen(v);
    if (buffer == nullptr || n + 1 > size) return static_cast<DWORD>(n + 1);
    std::memcpy(buffer, v, n + 1);
    return static_cast<DWORD>(n);
}

bool StandInCpuid(unsigned leaf, unsigned regs[4]) {
    SetUpDevice();
    return __get_cpuid(leaf, &regs[0], &regs[1], &regs[2], &regs[3]) != 0;
}

// ---- the blit helper ----

void WINAPI GetDefaultDirectDraw(HWND window, std::int32_t width, std::int32_t height) {
    if (window != TheWindow || !D.windowExists || width <= 0 || height <= 0 || width > 8192 || height > 8192) return;
    D.frameW = width;
    D.frameH = height;
    SDL_Rect place = WindowPlace(width, height, SDL_GetWindowDisplayIndex(D.window));
    int x, y, w, h;
    SDL_GetWindowPosition(D.window, &x, &y);
    SDL_GetWindowSize(D.window, &w, &h);
    if (w != place.w || h != place.h) SDL_SetWindowSize(D.window, place.w, place.h);
    if (x != place.x || y != place.y) SDL_SetWindowPosition(D.window, place.x, place.y);
    D.presenting = true;
    D.cleared = nullptr;
    SDL_ShowWindow(D.window);
    SDL_RaiseWindow(D.window);
}

void WINAPI DirectDrawBlit(const void* pixels) {
    if (pixels != nullptr) ShowFrame(pixels);
}

void WINAPI CloseDirectDraw() { StopPresenting(); }
