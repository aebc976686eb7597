/* Holds a file open as another program may: no sharing at all, so that
   nothing else can read, replace or delete it until it lets go.

     hold_file.exe PATH RELEASE_FILE

   Prints "held" once PATH is open, then waits until RELEASE_FILE exists
   (looking every 50 ms, for at most 120 s), closes PATH and exits 0.
   Exit 1 when it gave up waiting, 2 when PATH does not open, 3 for bad
   arguments. Both names are wide, so any letter works. */
#include <stdio.h>
#include <windows.h>

int wmain(int argc, wchar_t** argv) {
    if (argc != 3) {
        fputs("usage: hold_file.exe PATH RELEASE_FILE\n", stderr);
        return 3;
    }
    HANDLE file = CreateFileW(argv[1], GENERIC_READ, 0, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE) {
        fprintf(stderr, "hold_file: cannot open the file: Windows error %lu\n", GetLastError());
        return 2;
    }
    puts("held");
    fflush(stdout);
    int released = 0;
    for (int i = 0; i < 120 * 20 && !released; ++i) {
        released = GetFileAttributesW(argv[2]) != INVALID_FILE_ATTRIBUTES;
        if (!released) Sleep(50);
    }
    CloseHandle(file);
    if (!released) {
        fputs("hold_file: no release file within 120 s\n", stderr);
        return 1;
    }
    return 0;
}
