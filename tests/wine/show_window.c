/* Minimises or restores the installer's window from outside, as the
   taskbar would: show_window.exe minimise|restore. Exit 1 when there is
   no such window. */
#include <string.h>
#include <windows.h>

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR command, int show) {
    (void)instance;
    (void)previous;
    (void)show;
    HWND window = FindWindowA("ZORP window", NULL);
    if (window == NULL) return 1;
    ShowWindow(window, strstr(command, "restore") != NULL ? SW_RESTORE : SW_MINIMIZE);
    return 0;
}
