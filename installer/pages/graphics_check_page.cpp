// The graphics check: a window the user must answer within 15 seconds; no
// answer means the display cannot show the installer, and the run ends.
#include "installer/pages/pages.h"

#include "codec/vn_codepage.h"
#include "graphics/drawing.h"
#include "graphics/fonts.h"
#include "gui/events.h"
#include "gui/forms.h"
#include "gui/pointer.h"
#include "platform/presentation.h"
#include "platform/engine.h"
#include "platform/host_window.h"
#include "installer/installer_state.h"
#include "installer/product.h"
#include "installer/exit_codes.h"
#include "installer/setup_driver.h"
#include "installer/pages/single_button_loop.h"

#include <string>

namespace {

const char* const Line1 = "Click ~k if you see this Message.";
// Nhấp chuột vào ~k nếu bạn thấy thông điệp này.
const char* const Line2 = "Nh\xBDp chu\xE9t v\xA7o ~k n\xD5u b\xABn th\xBDy th\xA3ng \xA6i\xD6p n\xA7y.";
const char* const Line3 = "Setup Will ShutDoWn after 15 seconds.";

// Shown by Windows in its own code page: the product's name in plain ASCII.
std::string FailureNotice(const std::string& name) {
    return "Sorry ! setup can't continous because,Your Vga\r"
           "card doesn't surport " + name + " Graphic Mode.\r"
           "Ban khong the tiep tuc voi " + name + " vi card man hinh\r"
           "khong ho tro che do do hoa cua " + name + ".\r"
           "Lien he: ";
}

constexpr std::int64_t TimeoutSeconds = 15;

std::int64_t Deadline = 0;
std::int64_t LastShown = 0;
bool Shown = false;

// The countdown, redrawn once a second; true once the time is up.
bool CountDown() {
    std::int64_t now = NowSeconds();
    bool timedOut = now >= Deadline;
    if (!Shown || now != LastShown) {
        std::string s = std::to_string(Deadline - now);
        while (s.size() < 4) s += ' ';
        DrawTextOpaque(310, 320, "Time: " + s, ColorBlack, ColorFormFace);
        PresentFrame();
        LastShown = now;
        Shown = true;
    }
    WakeWithinMs(MsUntilSecond(now + 1));
    return timedOut;
}

}  // namespace

void GraphicsCheckPage() {
    HidePointer();
    DrawForm(150, 180, 550, 340, " Diagnose Your Graphic Card");
    DrawText(170, 220, Line1, ColorBlack);
    DrawText(170, 240, Line2, ColorBlack);
    DrawText(170, 260, Line3, ColorBlack);
    TextButton ok;
    InitTextButton(ok, 310, 290, "  Ok  ", 1, 13);
    PresentFrame();
    Deadline = NowSeconds() + TimeoutSeconds;
    Shown = false;

    SingleButtonPage page;
    page.presentAfterHover = true;
    page.work = CountDown;
    page.closeRight = 550;
    page.closeTop = 180;
    if (RunSingleButtonLoop(ok, page)) {
        ResetTextButtons();
        ClearZones();
        return;
    }
    StopGraphics();
    std::string text = FailureNotice(Utf8ToPlainAscii(Product.name)) + Product.email;
    InformationNotice("Setup", text);
    EndRun(ExitCancelled);
}

void ResetGraphicsCheckPage() {
    Deadline = 0;
    LastShown = 0;
    Shown = false;
}
