/* The planted-DLL test's control: a program that imports user32 and gdi32
   the ordinary way and keeps the system's search order, so the DLLs they
   load at their start are looked for in its own folder first. */
#include <windows.h>

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR command, int show) {
    (void)instance;
    (void)previous;
    (void)command;
    (void)show;
    HDC screen = GetDC(NULL);
    int ok = screen != NULL && GetDeviceCaps(screen, BITSPIXEL) > 0 && GetSystemMetrics(SM_CXSCREEN) > 0;
    if (screen != NULL) ReleaseDC(NULL, screen);
    return ok ? 0 : 1;
}
