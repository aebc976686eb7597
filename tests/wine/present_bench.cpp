// Presentation speed: presents a changing frame N times through the engine
// and writes the frames per second to the log file (and standard output).
// Usage: present_bench LOGFILE [FRAMES] [bar|whole]
//   bar    a 20-pixel bar moves across the frame (what pages do: a part
//          changes), the default
//   whole  every pixel changes every frame (the worst case)
#include "graphics/drawing.h"
#include "gui/desktop_shell.h"
#include "platform/engine.h"
#include "platform/host_window.h"
#include "platform/presentation.h"
#include "platform/win32api.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: present_bench LOGFILE [FRAMES] [bar|whole]\n");
        return 2;
    }
    std::FILE* log = std::fopen(argv[1], "w");
    if (log == nullptr) {
        std::fprintf(stderr, "present_bench: cannot write %s\n", argv[1]);
        return 2;
    }
    long frames = argc > 2 ? std::strtol(argv[2], nullptr, 10) : 2000;
    if (frames < 1 || frames > 1000000) frames = 2000;
    const bool whole = argc > 3 && std::strcmp(argv[3], "whole") == 0;

    InitRuntime();
    InitEngineCore();
    InitHostWindowUnit();
    StartGraphics();
    FillBoxColor(0, 0, ScreenMaxX(), ScreenMaxY(), ColorDesktop);
    PresentFrame();

    DWORD start = GetTickCount();
    for (long i = 0; i < frames; ++i) {
        if (whole) {
            // Stripes that shift by a pixel: every pixel differs from the
            // frame before.
            for (std::int16_t x = 0; x <= ScreenMaxX(); ++x)
                DrawVLine(x, 0, ScreenMaxY(), static_cast<Color16>(((x + i) & 1) ? 0xF81F : 0x07E0));
        } else {
            // A moving bar, so that every frame differs from the one before.
            std::int16_t x = static_cast<std::int16_t>(i % 780);
            FillBoxColor(x, 0, static_cast<std::int16_t>(x + 19), ScreenMaxY(), static_cast<Color16>(i * 37));
        }
        PresentFrame();
    }
    DWORD ms = GetTickCount() - start;
    double fps = ms > 0 ? frames * 1000.0 / ms : 0.0;
    std::string screen;
#ifdef _WIN32
    const int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
    screen = " on a " + std::to_string(w) + "x" + std::to_string(h) + " screen, " +
             (ModeChanged                 ? "mode switched"
              : w == 800 && h == 600      ? "shown as it is"
                                          : "scaled to fit");
#endif
    char line[256];
    std::snprintf(line, sizeof line, "presented %ld frames of 800x600 (%s)%s in %lu ms: %.1f frames per second\n",
                  frames, whole ? "all changing" : "a moving bar", screen.c_str(), static_cast<unsigned long>(ms), fps);
    std::fputs(line, log);
    std::fclose(log);
    std::fputs(line, stdout);

    DesktopState = 10;
    StopGraphics();
    return 0;
}
