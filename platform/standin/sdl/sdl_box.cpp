// The SDL device's MessageBoxA: SDL's message box with the buttons of the
// box's type, its default and its Escape answer as Windows has them; where
// no box can be shown, the box is written to the terminal and answered
// with its default button. A box ends with the program.
#include "platform/standin/device.h"
#include "platform/standin/message_queue.h"
#include "platform/standin/sdl/sdl_parts.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

// Answers beyond the program's own subset.
constexpr int IdCancel = 2;
constexpr int IdAbort = 3;
constexpr int IdRetry = 4;
constexpr int IdIgnore = 5;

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
        cp = sdl::AnsiCodePoint(*p);
        if (cp == 0) cp = '?';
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

// SDL shows its box on X11 from a process of its own, which a signal that
// ends the installer would leave behind, box and all. The handler ends the
// main thread's children first, then the program as the signal would.
// Only what is safe in a signal handler: open, read, kill, raise.
void EndBoxesThenDie(int sig) {
    char path[64] = "/proc/self/task/";
    std::size_t n = 16;
    char digits[16];
    int count = 0;
    for (pid_t p = getpid(); p > 0 && count < 16; p /= 10) digits[count++] = static_cast<char>('0' + p % 10);
    while (count > 0) path[n++] = digits[--count];
    const char* tail = "/children";
    for (const char* t = tail; *t != 0; ++t) path[n++] = *t;
    path[n] = 0;
    int fd = open(path, O_RDONLY);
    if (fd >= 0) {
        char buffer[1024];
        ssize_t got = read(fd, buffer, sizeof buffer);
        close(fd);
        pid_t child = 0;
        for (ssize_t i = 0; i < got; ++i) {
            if (buffer[i] >= '0' && buffer[i] <= '9') {
                child = child * 10 + (buffer[i] - '0');
            } else {
                if (child > 0) kill(child, SIGTERM);
                child = 0;
            }
        }
        if (child > 0) kill(child, SIGTERM);
    }
    signal(sig, SIG_DFL);
    raise(sig);
}

// Once, and only for signals whose default action would end the program:
// a handler or an ignore that someone else set stays.
void EndBoxesWithTheProgram() {
    static bool done = false;
    if (done) return;
    done = true;
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        struct sigaction old {};
        if (sigaction(sig, nullptr, &old) != 0 || old.sa_handler != SIG_DFL) continue;
        struct sigaction now {};
        now.sa_handler = EndBoxesThenDie;
        sigemptyset(&now.sa_mask);
        sigaction(sig, &now, nullptr);
    }
}

}  // namespace

int standin::DeviceMessageBox(HWND owner, const char* text, const char* caption, UINT type) {
    sdl::SetUpDevice();
    EndBoxesWithTheProgram();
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
    data.window = owner == standin::TheWindow ? sdl::Window() : nullptr;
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
