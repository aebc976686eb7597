/* A program that shows a window, for the deployment harness to see:
   open_window.exe TITLE RELEASE_FILE [EXIT_CODE] shows a visible top-level
   window of the class "MavoOpenWindow" titled TITLE (UTF-8 not needed:
   ASCII), keeps it until RELEASE_FILE exists (looking every 50 ms, at most
   120 s), then ends with EXIT_CODE (default 0). */
#include <stdlib.h>
#include <windows.h>

static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
    return DefWindowProcA(window, message, w, l);
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR command, int show) {
    (void)previous;
    (void)command;
    (void)show;
    if (__argc < 3) return 3;
    WNDCLASSA type = {0};
    type.lpfnWndProc = Procedure;
    type.hInstance = instance;
    type.lpszClassName = "MavoOpenWindow";
    if (!RegisterClassA(&type)) return 2;
    HWND window = CreateWindowA("MavoOpenWindow", __argv[1], WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 320, 200, NULL,
                                NULL, instance, NULL);
    if (window == NULL) return 2;
    for (int i = 0; i < 120 * 20; ++i) {
        MSG message;
        while (PeekMessageA(&message, NULL, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
        if (GetFileAttributesA(__argv[2]) != INVALID_FILE_ATTRIBUTES) break;
        MsgWaitForMultipleObjects(0, NULL, FALSE, 50, QS_ALLINPUT);
    }
    DestroyWindow(window);
    return __argc > 3 ? atoi(__argv[3]) : 0;
}
