// The message box on any text and title of up to 255 bytes, at any place
// and of any kind. The input is: x and y (two bytes each, low byte first),
// the kind, the title's length, the title, and the rest is the text (both
// cut at 255 bytes). While the box waits, nothing outside its saved
// rectangle may differ from the screen before it; after it has been
// answered (by Enter, Esc or "n", chosen by the kind byte's top bits) the
// screen must be exactly as before and every saved pixel released.
#include "fuzz/fuzz_support.h"
#include "graphics/fonts.h"
#include "gui/buttons.h"
#include "gui/events.h"
#include "gui/message_box.h"
#include "gui/pointer.h"
#include "platform/host_window.h"
#include "platform/run_observer.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::vector<Color16> Before;
MessageBoxLayout Layout;
bool ShownSeen = false;
WORD AnswerKey = VK_RETURN;
int AnswerChar = 13;

void Picture(const fs::path& file, int width, int height, std::uint16_t base) {
    std::string b;
    for (int i = 0; i < width * height; ++i) {
        std::uint16_t v = static_cast<std::uint16_t>(base + i * 7);
        b += static_cast<char>(v & 0xFF);
        b += static_cast<char>(v >> 8);
    }
    std::FILE* f = std::fopen(file.c_str(), "wb");
    if (f == nullptr) std::abort();
    std::fwrite(b.data(), 1, b.size(), f);
    std::fclose(f);
}

// The pictures the box draws, in a media folder of this process that is
// the current folder from then on.
void StartOnce() {
    static bool started = false;
    if (started) return;
    started = true;
    fs::path media = FuzzScratchFile("message-box");
    fs::create_directories(media);
    Picture(media / "butt.img", 83, 23, 0x1000);
    Picture(media / "butt1.img", 75, 23, 0x5000);
    Picture(media / "butt-def.img", 75, 23, 0x6000);
    Picture(media / "mini.img", 16, 16, 0x3000);
    Picture(media / "form.img", 42, 75, 0x2001);
    Picture(media / "close.img", 16, 16, 0x7000);
    Picture(media / "HELP16.img", 16, 16, 0x7800);
    fs::current_path(media);
    std::atexit([] {
        std::error_code ec;
        fs::current_path("/", ec);
        fs::remove_all(FuzzScratchFile("message-box"), ec);
    });
    StartEngineOnce();
    InitEventsUnit();
    InitPointer();
    ResetTextButtons();
    LoadStockPictures();
    for (int i = 0; i < FontBytes; ++i) LoadedFont[i] = static_cast<std::uint8_t>(0x81 | (i * 37));
    Observer.boxShown = [](const std::string&, const std::string&) {
        ShownSeen = true;
        // Row by row: the parts left and right of the rectangle, and whole
        // rows above and below it.
        for (int y = 0; y < 600; ++y) {
            const Color16* now = WorkSurface.pixels + y * 800;
            const Color16* was = Before.data() + static_cast<std::size_t>(y) * 800;
            bool rowInside = y >= Layout.savedY1 && y <= Layout.savedY2;
            int left = rowInside ? Layout.savedX1 : 800, right = rowInside ? Layout.savedX2 + 1 : 800;
            if (std::memcmp(now, was, sizeof(Color16) * static_cast<std::size_t>(left)) != 0 ||
                std::memcmp(now + right, was + right, sizeof(Color16) * static_cast<std::size_t>(800 - right)) != 0) {
                std::fprintf(stderr, "row %d outside the saved rectangle changed\n", y);
                std::abort();
            }
        }
        // Held down until the box has read it; released after the box.
        sim::KeyDown(AnswerKey, AnswerChar);
    };
}

std::int16_t Int16(const std::uint8_t* p) { return static_cast<std::int16_t>(p[0] | (p[1] << 8)); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 6) return 0;
    StartOnce();
    std::int16_t x = Int16(data), y = Int16(data + 2);
    std::uint8_t kindByte = data[4];
    std::uint8_t kind = kindByte & 3;
    std::size_t titleLength = std::min<std::size_t>(data[5], size - 6);
    std::string title(reinterpret_cast<const char*>(data + 6), titleLength);
    std::string text(reinterpret_cast<const char*>(data + 6 + titleLength), size - 6 - titleLength);
    if (text.size() > 255) text.resize(255);
    switch (kindByte >> 6) {
    case 1: AnswerKey = VK_ESCAPE; AnswerChar = 27; break;
    case 2:
        // "n" answers only a Yes/No box.
        if (kind == BoxYesNo) {
            AnswerKey = 'N';
            AnswerChar = 'n';
            break;
        }
        [[fallthrough]];
    default: AnswerKey = VK_RETURN; AnswerChar = 13; break;
    }
    // A screen whose every pixel tells where it is.
    if (Before.empty()) {
        Before.resize(800 * 600);
        for (std::size_t i = 0; i < Before.size(); ++i) Before[i] = static_cast<Color16>(i * 2654435761u >> 16);
    }
    HidePointer();
    std::memcpy(WorkSurface.pixels, Before.data(), Before.size() * sizeof(Color16));
    const bool twoButtons = kind == BoxYesNo || kind == BoxRetryCancel;
    Layout = LayoutMessageBox(x, y, text, twoButtons ? kind : BoxOk);
    std::int32_t heldBefore = TrackedBytes;
    ShownSeen = false;
    std::uint8_t answer = MessageBox(x, y, text, title, kind);
    sim::KeyUp(AnswerKey);
    PumpMessages();
    if (!ShownSeen) std::abort();
    bool yesNo = kind == BoxYesNo;
    bool expected = yesNo                    ? (AnswerKey == VK_RETURN ? answer == AnswerYes : answer == AnswerNo)
                    : kind == BoxRetryCancel ? (AnswerKey == VK_RETURN ? answer == AnswerRetry : answer == AnswerCancel)
                                             : answer == AnswerOk;
    if (!expected) {
        std::fprintf(stderr, "kind %u answered %u\n", kind, answer);
        std::abort();
    }
    HidePointer();
    if (std::memcmp(WorkSurface.pixels, Before.data(), Before.size() * sizeof(Color16)) != 0) {
        std::fprintf(stderr, "the screen was not restored\n");
        std::abort();
    }
    if (TrackedBytes != heldBefore) std::abort();
    // The box's freed zones are reused; start each input with none.
    ClearZones();
    return 0;
}
