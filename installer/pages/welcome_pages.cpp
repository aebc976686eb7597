// The welcome page (Next or Cancel) and the licence page (OK only).
#include "installer/pages/pages.h"

#include "graphics/drawing.h"
#include "graphics/fonts.h"
#include "graphics/gif_decoder.h"
#include "graphics/img_picture.h"
#include "gui/buttons.h"
#include "gui/events.h"
#include "gui/forms.h"
#include "gui/pointer.h"
#include "platform/files.h"
#include "formats/page_limits.h"
#include "installer/product.h"
#include "installer/exit_codes.h"
#include "installer/setup_driver.h"
#include "installer/pages/single_button_loop.h"

#include <string>

namespace {

// Chào mừng Bạn đến với chương trình <product>.
const char* const WelcomeBefore = "Ch\xA7o m\xF5ng B\xABn \xA6\xD5n v\xEDi ch\xA5\xA4ng tr\xD7nh ";
// From x 240 to the form's right border at 576.
constexpr std::size_t WelcomeLineCells = limits::WelcomeLineCells;
static_assert(WelcomeLineCells == (576 - 240) / GlyphWidth);
const char* const WelcomeLines[2] = {
    // Bạn vui lòng click next để cài đặt hoặc
    "B\xABn vui l\xDFng click next \xA6\xD3 c\xA7i \xA6\xB5t ho\xB5\x63",
    // click cancel để thoát
    "click cancel \xA6\xD3 tho\xAAt",
};

// Bản quyền thuộc về :
const char* const CreditsLine1 = "B\xA8n quy\xD2n thu\xE9\x63 v\xD2 :";

constexpr std::uint16_t UserPictureKey = 0xC719;

// The user picture, 32 x 32, drawn from the file a row at a time; the key
// value is transparent.
void DrawUserPicture() {
    FileHandle f;
    OpenForRead(f, "user3232.img");
    Color16 row[32];
    for (int r = 1; r <= 32; ++r) {
        ReadImgPixels(f, row, 32);
        for (int c = 0; c < 32; ++c) {
            Color16 value = row[c];
            if (value != UserPictureKey)
                PutPixel(static_cast<std::int16_t>(170 + c), static_cast<std::int16_t>(44 + r), value);
        }
    }
    CloseFile(f);
}

}  // namespace

void WelcomePage() {
    DrawGifKeyed(ScreenMaxX() - 200, ScreenMaxY() - 60, Product.logo);
    DrawForm(160, 140, 580, 320, "Welcome");
    DrawImgFile(180, 180, 48, 48, Product.welcomePicture, 0, 0);
    // The name ends line 1 where it fits before the border; a longer one
    // goes on a line of its own, and the rest of the wording moves down.
    const std::string before = WelcomeBefore;
    std::string lines[4] = {before + Product.welcomeName + ".", WelcomeLines[0], WelcomeLines[1], ""};
    int count = 3;
    if (lines[0].size() > WelcomeLineCells) {
        lines[0] = before.substr(0, before.size() - 1);
        lines[1] = Product.welcomeName + ".";
        lines[2] = WelcomeLines[0];
        lines[3] = WelcomeLines[1];
        count = 4;
    }
    for (int i = 0; i < count; ++i) DrawText(240, static_cast<std::int16_t>(180 + 20 * i), lines[i], ColorBlue);
    AddTextButton(300, 280, "Cancel", 2, 27);
    AddTextButton(400, 280, " Next ", 1, 13);
    std::uint8_t result = 0;
    do {
        result = static_cast<std::uint8_t>(PollEvent());
        TrackTextButtons();
    } while (result != 1 && result != 2);
    ResetTextButtons();
    ClearZones();
    if (result == 2) {
        StopGraphics();
        EndRun(ExitCancelled);
    }
}

void LicencePage() {
    HidePointer();
    DrawForm(160, 50, 680, 500, "    Licence and Agreement");
    // The lines and their length fit the form: the product block keeps to
    // limits::LicenceLines of limits::LicenceBytes.
    static_assert(220 + 8 * limits::LicenceBytes <= 676 && 60 + 20 * limits::LicenceLines < 372);
    for (std::size_t i = 1; i <= Product.licence.size(); ++i)
        DrawText(220, static_cast<std::int16_t>(60 + 20 * i), Product.licence[i - 1], ColorBlack);
    DrawUserPicture();
    const std::int16_t creditY[4] = {372, 388, 404, 420};
    DrawText(220, creditY[0], CreditsLine1, ColorBlack);
    for (std::size_t i = 0; i < Product.credits.size() && i < static_cast<std::size_t>(limits::CreditLines); ++i)
        DrawText(220, creditY[i + 1], Product.credits[i], ColorBlack);
    DrawText(440, 388, "Email: " + Product.email, ColorBlack);
    DrawText(440, 404, "Website: " + Product.website, ColorBlack);
    TextButton ok;
    InitTextButton(ok, 380, 460, "  Ok  ", 1, NoHotkey);
    SingleButtonPage page;  // no page work, no present after a hover redraw
    RunSingleButtonLoop(ok, page);
    ResetTextButtons();
    ClearZones();
}
