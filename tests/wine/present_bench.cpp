// Presentation speed: presents a changing frame N times through the engine
// and writes the frames per second to the log file (and standard output).
// Usage: present_bench LOGFILE [FRAMES]
#include "graphics/drawing.h"
#include "gui/desktop_shell.h"
#include "platform/engine.h"
#include "platform/host_window.h"
#include "platform/presentation.h"
#include "platform/win32api.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: present_bench LOGFILE [FRAMES]\n");
        return 2;
    }
    std::FILE* log = std::fopen(argv[1], "w");
    if (log == nullptr) {
        std::fprintf(stderr, "present_bench: cannot write %s\n", argv[1]);
        return 2;
    }
    long frames = argc > 2 ? std::strtol(argv[2], nullptr, 10) : 2000;
    if (frames < 1 || frames > 1000000) frames = 2000;

    InitRuntime();
    InitEngineCore();
    InitHostWindowUnit();
    StartGraphics();
    FillBoxColor(0, 0, ScreenMaxX(), ScreenMaxY(), ColorDesktop);
    PresentFrame();

    DWORD start = GetTickCount();
    for (long i = 0; i < frames; ++i) {
        // A moving bar, so that every frame differs from the one before.
        std::int16_t x = static_cast<std::int16_t>(i % 780);
        FillBoxColor(x, 0, static_cast<std::int16_t>(x + 19), ScreenMaxY(), static_cast<Color16>(i * 37));
        PresentFrame();
    }
    DWORD ms = GetTickCount() - start;
    double fps = ms > 0 ? frames * 1000.0 / ms : 0.0;
    std::fprintf(log, "presented %ld frames of 800x600 in %lu ms: %.1f frames per second\n", frames,
                 static_cast<unsigned long>(ms), fps);
    std::fclose(log);
    std::printf("presented %ld frames of 800x600 in %lu ms: %.1f frames per second\n", frames,
                static_cast<unsigned long>(ms), fps);

    DesktopState = 10;
    StopGraphics();
    return 0;
}
