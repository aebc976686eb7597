/* A DLL planted in the media folder under the name of a system DLL. It
   writes NAME.dll.loaded beside itself when a process loads it, so that a
   test sees which program took it. It exports nothing: it stands for a
   stranger's file, not for the DLL it is named after. */
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, LPVOID reserved) {
    (void)reserved;
    if (reason == DLL_PROCESS_ATTACH) {
        char path[MAX_PATH + 16];
        DWORD n = GetModuleFileNameA(self, path, MAX_PATH);
        if (n > 0 && n < MAX_PATH) {
            lstrcatA(path, ".loaded");
            HANDLE f = CreateFileA(path, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
            if (f != INVALID_HANDLE_VALUE) {
                DWORD written;
                WriteFile(f, "loaded\r\n", 8, &written, NULL);
                CloseHandle(f);
            }
        }
    }
    return TRUE;
}
