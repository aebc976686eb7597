/*
 * Composes buttons from small face pictures, keeps a numbered registry of them and gives feedback
 * when one is pointed at or hit. LoadStockPictures fills the shared pixel arrays, and DrawFace
 * stretches one of them to fit a caption, so loading has to come before drawing. InitTextButton
 * draws a button and registers its hot zone; AddTextButton does the same for a registry entry.
 * After a poll, TrackTextButtons turns LastHitZone back into a registry entry through the zone's
 * id, or else compares the pointer with the stored rectangles to move the hover look.
 */
#include "gui/buttons.h"

#include "graphics/drawing.h"
#include "graphics/fonts.h"
#include "graphics/img_picture.h"
#include "graphics/pixel_plot.h"
#include "platform/engine.h"
#include "platform/files.h"
#include "platform/presentation.h"
#include "platform/short_string.h"
#include "gui/events.h"
#include "gui/pointer.h"

#include <algorithm>

Color16 NormalFace[FaceRows * NormalFaceWidth];
Color16 HoverFace[FaceRows * HoverFaceWidth];
Color16 ThirdFace[FaceRows * ThirdFaceWidth];
Color16 MiniPicture[MiniPictureSize * MiniPictureSize];

TextButton TextButtons[MaxTextButtons + 1];
std::int16_t TextButtonIds[MaxTextButtons + 1];
std::uint16_t TextButtonCount = 0;
// Registry number of the button now shown in its hover look; 0 means none, which works because
// entry 0 is never handed out.
std::uint8_t HoverButton = 0;

namespace {

constexpr int FaceHeight = 24;  // rows y ... y + 24

// Builds the face from picture pixels: corners are copied, while one column (11) and one row (5)
// are repeated to fill the length between them. For "OK", n is 2 and w is 38, so the face covers
// columns x to x + 37 and rows y to y + 24. Positions are kept in 32 bits so that a face near the
// end of the 16-bit range is cut instead of wrapping.
std::int16_t DrawFace(std::int16_t x, std::int16_t y, const std::string& text, const Color16* face, int W) {
    std::string caption = Cut255(text);
    const std::int32_t n = static_cast<std::int32_t>(caption.size());
    const std::int32_t w = 9 * n + 20, h = FaceHeight;
    auto P = [&](int r, int c) { return face[r * W + c]; };

    // The white inside first; the border pieces go over its edges.
    FillBoxColor(ClampX(x), ClampY(y + 5), ClampX(x + w - 2), ClampY(y + h), ColorWhite);
    // Top rows: the corners from the picture, one middle pixel stretched
    // over the width; row 0 has no corners.
    for (int r = 0; r <= 4; ++r) {
        if (r >= 1)
            for (int c = 1; c <= 10; ++c) PlotPixel(x + c, y + r, P(r, c));
        // An empty caption gives w = 20, so this loop still draws exactly one column, 10, and the
        // right corner takes over from column 11.
        for (std::int32_t c = 10; c <= w - 10; ++c) PlotPixel(x + c, y + r, P(r, 11));
        if (r >= 1)
            for (int c = 1; c <= 9; ++c) PlotPixel(x + w - c, y + r, P(r, W - c));
    }
    // Sides, all from picture row 5.
    for (int r = 4; r <= h - 3; ++r) {
        for (int c = 0; c <= 3; ++c) {
            PlotPixel(x + c, y + r, P(5, c));
            PlotPixel(x + w - 1 - c, y + r, P(5, W - 1 - c));
        }
    }
    // Bottom rows from picture rows 18 ... 21; the very last corner pixel
    // is left out.
    for (int r = h - 3; r <= h; ++r) {
        int row = 18 + (r - (h - 3));
        // These rows overwrite the side pixels already drawn at row h - 3, where the two parts
        // meet.
        for (int c = 0; c <= 4; ++c) PlotPixel(x + c, y + r, P(row, c));
        for (std::int32_t c = 4; c <= w - 3; ++c) PlotPixel(x + c, y + r, P(row, 11));
        for (int k = 0; k <= 4; ++k) {
            if (k == 4 && r == h) continue;
            PlotPixel(x + w - 5 + k, y + r, P(row, W - 5 + k));
        }
    }
    // The caption: 8n pixels of text centred on the 9n + 20 of the face.
    std::int32_t tx = x + 10 + n / 2, ty = y + 6;
    // Only the upper limit needs a test: tx and ty are never less than the 16-bit x and y they
    // start from.
    if (tx <= INT16_MAX && ty <= INT16_MAX) {
        bool vietnamese = caption.find("oO") != std::string::npos || caption.find("Oo") != std::string::npos;
        if (vietnamese) DrawText(static_cast<std::int16_t>(tx), static_cast<std::int16_t>(ty), caption, ColorButtonText);
        else DrawTextBuiltin(static_cast<std::int16_t>(tx), static_cast<std::int16_t>(ty), caption, ColorButtonText);
    }
    return static_cast<std::int16_t>(w);
}

}  // namespace

// Must stay the same formula as w in DrawFace, or the hot zone and the drawn face would differ in
// width.
std::int16_t ButtonWidth(const std::string& caption) {
    return static_cast<std::int16_t>(9 * std::min(caption.size(), MaxShortString) + 20);
}

void LoadButtonFaces() {
    ReadImgPicture("butt.img", NormalFace, FaceRows * NormalFaceWidth);
    ReadImgPicture("butt1.img", HoverFace, FaceRows * HoverFaceWidth);
    ReadImgPicture("butt-def.img", ThirdFace, FaceRows * ThirdFaceWidth);
}

void LoadStockPictures() {
    LoadButtonFaces();
    ReadImgPicture("mini.img", MiniPicture, MiniPictureSize * MiniPictureSize);
}

std::int16_t DrawButtonFace(std::int16_t x, std::int16_t y, const std::string& caption) {
    return DrawFace(x, y, caption, NormalFace, NormalFaceWidth);
}

std::int16_t DrawButtonFaceHover(std::int16_t x, std::int16_t y, const std::string& caption) {
    return DrawFace(x, y, caption, HoverFace, HoverFaceWidth);
}

void InitTextButton(TextButton& button, std::int16_t x, std::int16_t y, const std::string& caption,
                    std::int16_t id, std::uint8_t hotkey) {
    button.x1 = x;
    button.y1 = y;
    // The cut caption is stored, so later redraws and the width below work from the same text.
    button.caption = Cut255(caption);
    DrawButtonFace(x, y, button.caption);
    // x2 and y2 lie one past the last face column and row: "OK" at x = 100 is drawn up to column
    // 137 and gets x2 = 138.
    button.x2 = static_cast<std::int16_t>(x + ButtonWidth(button.caption));
    button.y2 = static_cast<std::int16_t>(y + 25);
    button.zone = RegisterZone(button.x1, button.y1, button.x2, button.y2, id, hotkey);
}

void AddTextButton(std::int16_t x, std::int16_t y, const std::string& caption, std::int16_t id, std::uint8_t hotkey) {
    // The registry has a hundred places; pages use a handful, and a call
    // beyond the last is refused rather than written past the table.
    if (TextButtonCount >= MaxTextButtons) return;
    // Counting first makes the new entry's number equal to the count, so the first button is entry
    // 1.
    TextButtonCount = static_cast<std::uint16_t>(TextButtonCount + 1);
    HoverButton = 0;
    TextButtonIds[TextButtonCount] = id;
    InitTextButton(TextButtons[TextButtonCount], x, y, caption, id, hotkey);
}

// Forgets the entries by count alone; their old contents stay in the tables, and hot zones are not
// touched here.
void ResetTextButtons() {
    HoverButton = 0;
    TextButtonCount = 0;
}

// With duplicate ids the lowest-numbered button wins.
std::int16_t FindTextButton(std::int16_t id) {
    for (int i = 1; i <= TextButtonCount; ++i)
        if (TextButtonIds[i] == id) return static_cast<std::int16_t>(i);
    return -1;
}

void DrawTextButton(const TextButton& button) { DrawButtonFace(button.x1, button.y1, button.caption); }

void DrawTextButtonHover(const TextButton& button) { DrawButtonFaceHover(button.x1, button.y1, button.caption); }

void PressTextButton(const TextButton& button) {
    HidePointer();
    auto s = [](int v) { return static_cast<std::int16_t>(v); };
    DrawRectColor(s(button.x1 + 2), s(button.y1 + 2), s(button.x2 - 2), s(button.y2 - 2), ColorFrameDark);
    // Shares its top-left corner with the rectangle before it but ends one pixel earlier, so the
    // first colour stays visible along the right and bottom edges.
    DrawRectColor(s(button.x1 + 2), s(button.y1 + 2), s(button.x2 - 3), s(button.y2 - 3), ColorFrameShadow);
    // The pressed look has to be presented before the delay, or it would be painted over without
    // being shown.
    PresentFrame();
    DelayMs(50);
    DrawTextButton(button);
    PresentFrame();
}

void TrackTextButtons() {
    if (LastHitZone >= 1 && LastHitZone <= HotZoneCount) {
        std::int16_t h = FindTextButton(HotZones[LastHitZone].id);
        if (h != -1) {
            PressTextButton(TextButtons[h]);
            // Marks the hit as used, so another call before a new hit doesn't replay the press.
            LastHitZone = -1;
            return;
        }
    }
    int h = -1;
    // Searched from the last entry down, so where buttons overlap the one added later, and so
    // drawn on top, gets the hover look.
    for (int i = TextButtonCount; i >= 1; --i) {
        const TextButton& b = TextButtons[i];
        if (PointerIn(b.x1, b.y1, b.x2, b.y2)) {
            h = i;
            break;
        }
    }
    // Redraws only when the button under the pointer changes; the old one is restored first, so at
    // most one is left lit.
    if (h != -1 && h != HoverButton) {
        HidePointer();
        if (HoverButton != 0) DrawTextButton(TextButtons[HoverButton]);
        DrawTextButtonHover(TextButtons[h]);
        PresentFrame();
        HoverButton = static_cast<std::uint8_t>(h);
    } else if (h == -1 && HoverButton != 0) {
        HidePointer();
        DrawTextButton(TextButtons[HoverButton]);
        PresentFrame();
        HoverButton = 0;
    }
}

void MoveTextButton(TextButton& button, std::int16_t x, std::int16_t y) {
    // The size has to be taken before the corners are overwritten.
    std::int16_t width = static_cast<std::int16_t>(button.x2 - button.x1);
    std::int16_t height = static_cast<std::int16_t>(button.y2 - button.y1);
    button.x1 = x;
    button.y1 = y;
    button.x2 = static_cast<std::int16_t>(x + width);
    button.y2 = static_cast<std::int16_t>(y + height);
    // The zone is edited in place and keeps its entry number; a number outside the table, such as
    // the default 0, moves only the button.
    if (button.zone >= 1 && button.zone <= HotZoneCount) {
        HotZone& z = HotZones[button.zone];
        z.x1 = button.x1;
        z.x2 = button.x2;
        z.y1 = button.y1;
        z.y2 = button.y2;
    }
    DrawTextButton(button);
}

// The faces are zeroed too, so LoadStockPictures has to run again before buttons are drawn with
// their pictures.
void ResetButtons() {
    for (Color16& p : NormalFace) p = 0;
    for (Color16& p : HoverFace) p = 0;
    for (Color16& p : ThirdFace) p = 0;
    for (Color16& p : MiniPicture) p = 0;
    for (TextButton& b : TextButtons) b = TextButton{};
    for (std::int16_t& id : TextButtonIds) id = 0;
    TextButtonCount = 0;
    HoverButton = 0;
}
