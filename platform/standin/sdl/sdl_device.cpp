// The SDL device: what the stand-in's Win32 calls need of a real SDL2
// window (device.h), for running the installer by hand on Linux. The calls
// themselves, the same over the sim device, are in window_rules.cpp and
// win32_calls.cpp; its keys are in sdl_keys.cpp and its message box in
// sdl_box.cpp.
//
// It covers: the one window (borderless, centred on the screen, sized to
// the frame and scaled up by a whole factor where the screen has room;
// MAVO_SCALE=N forces the factor, MAVO_SCALE=screen makes it cover the
// screen), the frame shown in it by the rule of
// platform/frame_fit.h whatever size it is given (resized, maximised, full
// screen), and mouse positions mapped back by the same rule; SDL events turned into the messages
// Windows would send: WM_MOUSEMOVE with MK_ flags (coalesced, and only
// over the frame), button downs and ups, WM_KEYDOWN and WM_KEYUP with
// virtual-key codes, WM_SYSKEYDOWN and WM_SYSKEYUP while Alt is held and
// for F10, the WM_CHAR that TranslateMessage makes of a character key
// (from SDL's text input, in the ANSI code page 1252, or from the key for
// Enter, Backspace, Tab, Escape and Ctrl+letter), WM_ACTIVATE and WM_SIZE
// on focus changes, minimise and restore, WM_CLOSE on a close request;
// the clock of messages and timers, and GetTickCount, from SDL_GetTicks;
// MsgWaitForMultipleObjects blocking in SDL_WaitEventTimeout, Sleep as
// SDL_Delay;
// MessageBoxA as SDL's message box with the buttons of its type; the
// system pointer shown or hidden by its display count; the display mode
// list (the frame's mode at 16 bits and the desktop's own), where a change
// of mode does nothing; the blit helper as a window surface, converted
// from RGB565 by a plain loop (SDL converts for an unusual screen),
// re-shown when the window is exposed; drive letters mapped to folders
// from MAVO_DRIVE_<letter> (C: the current folder by default).
//
// It lacks: more than one window; message filters in PeekMessageA;
// scan codes in the lParam of key messages; WM_SYSCHAR, WM_MOUSEWHEEL,
// the middle button, double clicks and mouse capture (a button released
// outside the frame is reported at its edge, so that no button stays
// down); dispatching to the window procedure while a message box is
// shown; the window menu; real display mode changes; the window icon.
#include "platform/drawhost.h"
#include "platform/frame_fit.h"
#include "platform/frame_scale.h"
#include "platform/frame_size.h"
#include "platform/standin/device.h"
#include "platform/standin/message_queue.h"
#include "platform/standin/sdl/sdl_parts.h"
#include "platform/standin/win32_standin.h"
#include "platform/standin/window_rules.h"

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

using standin::Queue;
using standin::Queued;

struct Device {
    bool setUp = false;
    bool videoUp = false;
    bool videoFailed = false;
    SDL_Window* window = nullptr;
    WPARAM buttons = 0;  // MK_ flags of the mouse buttons held
    bool altCombined = false;  // another key went down while Alt was held

    bool presenting = false;          // between GetDefaultDirectDraw and CloseDirectDraw
    SDL_Surface* scaled = nullptr;    // the scaled frame, for screens of an unusual format
    SDL_Surface* cleared = nullptr;   // the window surface last cleared around the frame
    int frameW = FrameWidth;
    int frameH = FrameHeight;
    FrameFit fit = FitFrame(FrameWidth, FrameHeight);  // where the frame lands, in output pixels
    FrameScaler scaler;
};

Device D;

}  // namespace

void sdl::SetUpDevice() {
    if (D.setUp) return;
    D.setUp = true;
    // Ctrl+C in the terminal must still end the program, and closing the
    // window is a request to the program like any other.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    // The window surface as the window system's own memory (shared with the
    // X server), not a texture drawn by GL: without a GPU that is a software
    // renderer copying the whole window for every changed rectangle.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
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

SDL_Window* sdl::Window() { return standin::WindowExists() ? D.window : nullptr; }

namespace {

using sdl::SetUpDevice;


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

using standin::Send;

Queued& Enqueue(UINT message, WPARAM wParam, LPARAM lParam, int ch = -1) {
    return standin::Enqueue(message, wParam, lParam, SDL_GetTicks(), ch);
}

void ApplyCursor() {
    if (D.videoUp) SDL_ShowCursor(standin::CursorCount() >= 0 ? SDL_ENABLE : SDL_DISABLE);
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

// Where the frame goes on the window's pixels, by the rule both windows
// follow (platform/frame_fit.h); the scaler starts afresh.
void PlaceFrame() {
    int w = 0, h = 0;
    OutputSize(w, h);
    D.fit = FitFrame(w, h, D.frameW, D.frameH);
    SetUpFrameScaler(D.scaler, D.fit);
    if (D.scaled != nullptr) SDL_FreeSurface(D.scaled);
    D.scaled = nullptr;
}

bool PlainXrgb(const SDL_PixelFormat* f) {
    return f->BytesPerPixel == 4 && f->Rmask == 0xFF0000 && f->Gmask == 0xFF00 && f->Bmask == 0xFF;
}

// Scales what changed of the frame onto the window's surface; returns the
// surface's rectangle written (empty if none).
SDL_Rect ConvertFrame(const std::uint16_t* src, SDL_Surface* surface, int top, int bottom) {
    const FrameFit& f = D.fit;
    ScaledRect r;
    if (PlainXrgb(surface->format)) {
        if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
        auto* at = static_cast<std::uint8_t*>(surface->pixels) + static_cast<std::size_t>(f.y) * surface->pitch +
                   static_cast<std::size_t>(f.x) * 4;
        r = ScaleFrame(D.scaler, src, reinterpret_cast<std::uint32_t*>(at), static_cast<std::size_t>(surface->pitch), top,
                       bottom);
        if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    } else {
        // Any other screen: scaled into a picture of our own, which SDL
        // converts.
        if (D.scaled == nullptr)
            D.scaled = SDL_CreateRGBSurfaceWithFormat(0, f.w, f.h, 32, SDL_PIXELFORMAT_RGB888);
        if (D.scaled == nullptr) return {0, 0, 0, 0};
        r = ScaleFrame(D.scaler, src, static_cast<std::uint32_t*>(D.scaled->pixels),
                       static_cast<std::size_t>(D.scaled->pitch), top, bottom);
        SDL_Rect from{r.x, r.y, r.w, r.h}, to{f.x + r.x, f.y + r.y, r.w, r.h};
        if (r.w > 0 && r.h > 0) SDL_BlitSurface(D.scaled, &from, surface, &to);
    }
    return {f.x + r.x, f.y + r.y, r.w, r.h};
}

// Copies rows top..bottom of the frame onto the window's surface and shows
// what changed of them; with no frame, shows the surface as it is (after
// an expose).
void ShowFrame(const void* pixels, int top = 0, int bottom = 1 << 30) {
    if (!D.presenting) return;
    SDL_Surface* surface = WindowSurface();
    if (surface == nullptr) return;
    bool whole = pixels == nullptr;
    std::vector<std::uint16_t> previous;
    if (surface != D.cleared) {
        // A new surface (the window was resized): the last frame again, at
        // the new fit.
        if (D.scaler.haveLast) previous = D.scaler.last;
        PlaceFrame();
        SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
        D.cleared = surface;
        whole = true;
        if (pixels == nullptr && !previous.empty()) pixels = previous.data();
        // The new surface has none of the frame: all of it goes on.
        top = 0;
        bottom = 1 << 30;
    }
    SDL_Rect changed{0, 0, 0, 0};
    if (pixels != nullptr && D.fit.w > 0 && D.fit.h > 0)
        changed = ConvertFrame(static_cast<const std::uint16_t*>(pixels), surface, top, bottom);
    if (whole)
        SDL_UpdateWindowSurface(D.window);
    else if (changed.w > 0 && changed.h > 0)
        SDL_UpdateWindowSurfaceRects(D.window, &changed, 1);
}

void StopPresenting() {
    if (D.scaled != nullptr) SDL_FreeSurface(D.scaled);
    D.scaled = nullptr;
    D.cleared = nullptr;
    D.presenting = false;
}

// Window coordinates to frame coordinates, through the window's pixels and
// the fit; false outside the frame.
bool ToFrame(int wx, int wy, int& fx, int& fy) {
    int ww = 0, wh = 0, ow = 0, oh = 0;
    SDL_GetWindowSize(D.window, &ww, &wh);
    OutputSize(ow, oh);
    long px = ww > 0 ? static_cast<long>(wx) * ow / ww : wx;
    long py = wh > 0 ? static_cast<long>(wy) * oh / wh : wy;
    return FramePointFromOutput(D.fit, static_cast<int>(px), static_cast<int>(py), fx, fy);
}

// The window for a frame of width x height: scaled up by the largest whole
// factor that fits the screen's usable area (or by MAVO_SCALE), centred;
// with MAVO_SCALE=screen the whole screen, as Setup.exe takes it.
SDL_Rect WindowPlace(int width, int height, int display) {
    const char* forced = std::getenv("MAVO_SCALE");
    SDL_Rect screen;
    if (forced != nullptr && std::strcmp(forced, "screen") == 0 &&
        SDL_GetDisplayBounds(display < 0 ? 0 : display, &screen) == 0 && screen.w > 0 && screen.h > 0)
        return screen;
    SDL_Rect usable{0, 0, width, height};
    if (SDL_GetDisplayUsableBounds(display < 0 ? 0 : display, &usable) != 0) usable = {0, 0, width, height};
    int s = 0;
    if (forced != nullptr) s = std::atoi(forced);
    if (s < 1 || s > 8) s = std::max(1, std::min(usable.w / width, usable.h / height));
    return {usable.x + std::max(0, (usable.w - width * s) / 2), usable.y + std::max(0, (usable.h - height * s) / 2),
            width * s, height * s};
}

// ---- window state changes, sent as Windows sends them ----

void ClearAwaitingText() {
    for (Queued& q : Queue) q.awaitsText = false;
}

void KeyEvent(const SDL_KeyboardEvent& e) {
    ClearAwaitingText();
    WORD vk = sdl::VirtualKey(e.keysym);
    if (vk == 0) return;
    bool down = e.type == SDL_KEYDOWN;
    bool alt = (e.keysym.mod & KMOD_ALT) != 0, ctrl = (e.keysym.mod & KMOD_CTRL) != 0;
    bool isAlt = vk == VK_MENU;
    LPARAM lParam = 1;
    if (sdl::Extended(e.keysym.scancode)) lParam |= 1 << 24;
    if (alt && !ctrl) lParam |= 1 << 29;
    if (!down || e.repeat) lParam |= 1 << 30;
    if (!down) lParam |= static_cast<LPARAM>(1u << 31);
    if (down) {
        if (alt && !isAlt) D.altCombined = true;
        if (isAlt && !e.repeat) D.altCombined = false;
        bool sys = (alt && !ctrl) || vk == sdl::VkF10;
        if (isAlt && !ctrl) lParam |= 1 << 29;
        int ch = sys ? -1 : sdl::ControlChar(e.keysym, vk);
        Queued& q = Enqueue(sys ? WM_SYSKEYDOWN : WM_KEYDOWN, vk, lParam, ch);
        q.awaitsText = !sys && ch < 0;
    } else {
        // Alt released alone is a system key; after a combination it is not.
        bool sys = (alt && !ctrl && !isAlt) || (isAlt && !D.altCombined && !ctrl) || vk == sdl::VkF10;
        Enqueue(sys ? WM_SYSKEYUP : WM_KEYUP, vk, lParam);
    }
}

void TextEvent(const char* text) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    while (*p != 0) {
        std::uint32_t cp = *p++;
        int extra = cp >= 0xF0 ? 3 : cp >= 0xE0 ? 2 : cp >= 0xC0 ? 1 : 0;
        if (extra > 0) cp &= 0x3F >> extra;
        for (int i = 0; i < extra && (*p & 0xC0) == 0x80; ++i) cp = (cp << 6) | (*p++ & 0x3F);
        int byte = sdl::AnsiByte(cp);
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
    // The window manager has minimised or restored the window already:
    // what Windows sends then follows.
    case SDL_WINDOWEVENT_MINIMIZED: standin::WindowMinimised(); break;
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED: standin::WindowRestored(); break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        Send(WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, standin::WindowIsMinimised() ? 1 : 0), 0);
        Send(WM_SETFOCUS, 0, 0);
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        Send(WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, standin::WindowIsMinimised() ? 1 : 0), 0);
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

}  // namespace

// ---- what the stand-in asks of the device ----

namespace standin {

DWORD DeviceNow() { return SDL_GetTicks(); }
DWORD DeviceReadClock() { return static_cast<DWORD>(SDL_GetTicks64()); }
void DeviceSleep(DWORD ms) { SDL_Delay(ms); }

namespace {
// The pump calls PeekMessageA in a loop and each SDL poll reads the X
// connection: SDL is asked again once a millisecond has passed, or after
// a wait, which is when new input can have come.
Uint32 LastFetch = 0;
bool FetchDue = true;
}  // namespace

void DeviceFetchInput() {
    const Uint32 now = SDL_GetTicks();
    if (!FetchDue && now == LastFetch) return;
    LastFetch = now;
    FetchDue = false;
    PollSdl();
}

void DeviceIdle() {}

// Blocks in SDL until an event is there (left in SDL's queue for the next
// fetch) or the time is up; without video there is nothing to wake for.
void DeviceWait(DWORD ms) {
    FetchDue = true;
    if (!D.videoUp) {
        SDL_Delay(ms == INFINITE ? 10 : ms);
        return;
    }
    if (ms == INFINITE) SDL_WaitEvent(nullptr);
    else SDL_WaitEventTimeout(nullptr, static_cast<int>(std::min<DWORD>(ms, 0x7FFFFFFF)));
}

void DeviceSetUp() { SetUpDevice(); }

bool DeviceRefuses(const char*) { return false; }

bool DeviceOpenWindow(const WindowRequest& r) {
    SetUpDevice();
    if (!VideoUp()) return false;
    // A popup of default size becomes the frame's window at once, so that
    // showing the frame later needs no move.
    SDL_Rect place = WindowPlace(r.width == CW_USEDEFAULT || r.width <= 0 ? D.frameW : r.width,
                                 r.height == CW_USEDEFAULT || r.height <= 0 ? D.frameH : r.height, 0);
    Uint32 flags = SDL_WINDOW_ALLOW_HIGHDPI;
    flags |= (r.style & WS_VISIBLE) ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN;
    if (r.style & WS_POPUP) flags |= SDL_WINDOW_BORDERLESS;
    D.window = SDL_CreateWindow(r.title != nullptr ? r.title : "", place.x, place.y, place.w, place.h, flags);
    if (D.window == nullptr) {
        std::fprintf(stderr, "mavo: cannot open a window: %s\n", SDL_GetError());
        return false;
    }
    D.buttons = 0;
    ApplyCursor();
    SDL_StartTextInput();
    return true;
}

void DeviceCloseWindow() {
    StopPresenting();
    SDL_StopTextInput();
    SDL_DestroyWindow(D.window);
    D.window = nullptr;
}

void DeviceShowWindow(WindowShow how) {
    if (D.window == nullptr) return;
    switch (how) {
    case WindowShow::Hide: SDL_HideWindow(D.window); break;
    case WindowShow::Minimise: SDL_MinimizeWindow(D.window); break;
    case WindowShow::Restore:
        SDL_ShowWindow(D.window);
        SDL_RestoreWindow(D.window);
        SDL_RaiseWindow(D.window);
        break;
    case WindowShow::Show: SDL_ShowWindow(D.window); break;
    }
}

void DeviceCursorCount(int) { ApplyCursor(); }

void DeviceStartPresenting(int width, int height) {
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

void DevicePresent(const std::uint16_t* pixels, int top, int bottom) { ShowFrame(pixels, top, bottom); }

void DeviceStopPresenting() { StopPresenting(); }

// The frame's own mode at 16 bits (shown in a window of that size), then
// the desktop's, which is also the current one; a change of mode does
// nothing.
bool DeviceDisplayMode(DWORD n, ModeInfo& mode) {
    SDL_DisplayMode desktop{SDL_PIXELFORMAT_RGB888, FrameWidth, FrameHeight, 60, nullptr};
    if (D.videoUp) SDL_GetDesktopDisplayMode(0, &desktop);
    if (n == ENUM_CURRENT_SETTINGS || n == 1) {
        mode.width = static_cast<DWORD>(desktop.w);
        mode.height = static_cast<DWORD>(desktop.h);
        mode.bits = SDL_BITSPERPIXEL(desktop.format) > 16 ? 32 : SDL_BITSPERPIXEL(desktop.format);
        mode.frequency = desktop.refresh_rate > 0 ? static_cast<DWORD>(desktop.refresh_rate) : 60;
        return true;
    }
    if (n != 0) return false;
    mode = {FrameWidth, FrameHeight, 16, 60};
    return true;
}

const char* const* DeviceEnvironment() {
    SetUpDevice();
    return environ;
}

void DeviceCpu(bool& hasCpuid, bool& hasMmx) {
    hasCpuid = true;
    hasMmx = true;
}

void DeviceRecord(const std::string&) {}

}  // namespace standin
