#include "gui/message_box.h"

#include "graphics/drawing.h"
#include "graphics/fonts.h"
#include "platform/host_window.h"
#include "platform/presentation.h"
#include "platform/run_observer.h"
#include "platform/short_string.h"
#include "gui/events.h"
#include "gui/forms.h"
#include "gui/pointer.h"

#include <algorithm>

namespace {

constexpr char CarriageReturn = 13;

// The saved rectangle reaches 4 pixels left, 2 above and 2 right of and
// below the window; a box is kept where all of it lies on the screen.
void KeepOnScreen(std::int32_t& x, std::int32_t& y, std::int32_t width, std::int32_t height) {
    x = std::min(std::max<std::int32_t>(x, 4), ScreenMaxX() - width - 2);
    y = std::min(std::max<std::int32_t>(y, 2), ScreenMaxY() - height - 2);
}

std::int16_t S16(std::int32_t v) { return static_cast<std::int16_t>(v); }

void DrawLines(std::int16_t x, std::int16_t y, const std::vector<std::string>& lines) {
    for (std::size_t i = 1; i <= lines.size(); ++i)
        DrawText(S16(x + 20), S16(y + 6 + 20 * static_cast<std::int32_t>(i)), lines[i - 1], ColorBlack);
}

// The box's button with the pointer strictly inside it, the higher number
// winning; -1 for none.
int ButtonUnderPointer(const TextButton* buttons, int count) {
    for (int i = count; i >= 1; --i) {
        const TextButton& b = buttons[i - 1];
        if (PointerIn(b.x1, b.y1, b.x2, b.y2)) return i;
    }
    return -1;
}

}  // namespace

std::vector<std::string> BreakMessageLines(const std::string& text) {
    std::string rest = Cut255(text);
    std::replace(rest.begin(), rest.end(), 'w', 'W');
    std::vector<std::string> lines;
    while (!rest.empty() && static_cast<int>(lines.size()) < MaxBoxLines) {
        const std::size_t n = rest.size();
        // p counts from 1: the first position that holds 13, is the last
        // one or is the 48th.
        std::size_t p = 1;
        while (rest[p - 1] != CarriageReturn && p != n && p != BoxLineBytes) ++p;
        if (rest[p - 1] == CarriageReturn) {
            lines.push_back(rest.substr(0, p - 1));
            rest.erase(0, p);
        } else if (p == n) {
            lines.push_back(rest);
            rest.clear();
        } else {
            // Back to the last space, which ends the line; a run without
            // one (a space only at the very start helps nobody) is cut
            // after its 48th byte.
            std::size_t q = p;
            while (q >= 2 && rest[q - 1] != ' ') --q;
            if (q < 2) q = p;
            lines.push_back(rest.substr(0, q));
            rest.erase(0, q);
        }
    }
    if (lines.empty()) lines.emplace_back();
    return lines;
}

MessageBoxLayout LayoutMessageBox(std::int16_t x, std::int16_t y, const std::string& text, std::uint8_t kind) {
    MessageBoxLayout l;
    l.lines = BreakMessageLines(text);
    std::int32_t n = static_cast<std::int32_t>(l.lines.size());
    std::int32_t height = 20 * n + 70;
    std::int32_t bx = x, by = y;
    KeepOnScreen(bx, by, BoxWidth, height);
    l.x2 = S16(bx + BoxWidth);
    l.y2 = S16(by + height);
    l.savedX1 = S16(bx - 4);
    l.savedY1 = S16(by - 2);
    l.savedX2 = S16(l.x2 + 2);
    l.savedY2 = S16(l.y2 + 2);
    std::int32_t cx = bx + BoxWidth / 2;
    l.buttonY = S16(l.y2 - 30);
    if (kind == BoxYesNo || kind == BoxRetryCancel) {
        l.buttonCount = 2;
        l.buttonX[0] = S16(cx - 100);
        l.buttonX[1] = S16(cx + 20);
    } else {
        l.buttonCount = 1;
        l.buttonX[0] = S16(cx - 40);
    }
    return l;
}

std::uint8_t MessageBox(std::int16_t x, std::int16_t y, const std::string& text, const std::string& title,
                        std::uint8_t kind) {
    if (kind != BoxYesNo && kind != BoxRetryCancel) kind = BoxOk;
    const bool retry = kind == BoxRetryCancel;
    MessageBoxLayout l = LayoutMessageBox(x, y, text, kind);
    // The layout keeps the box on the screen.
    x = S16(l.savedX1 + 4);
    y = S16(l.savedY1 + 2);
    std::int16_t x2 = l.x2, y2 = l.y2;

    HidePointer();
    SavedRegion saved;
    SaveRegion(S16(x - 4), S16(y - 2), S16(x2 + 2), S16(y2 + 2), saved);
    DrawForm(x, y, x2, y2, title);
    const std::int16_t width = BoxWidth;
    const std::int16_t height = S16(y2 - y);
    DrawLines(x, y, l.lines);

    TextButton buttons[2];
    const int count = l.buttonCount;
    if (kind == BoxOk) {
        InitTextButton(buttons[0], l.buttonX[0], l.buttonY, "  Ok  ", AnswerOk, NoHotkey);
    } else {
        InitTextButton(buttons[0], l.buttonX[0], l.buttonY, retry ? "Retry " : " Yes  ", retry ? AnswerRetry : AnswerYes,
                       NoHotkey);
        InitTextButton(buttons[1], l.buttonX[1], l.buttonY, retry ? "Cancel" : "  No  ", retry ? AnswerCancel : AnswerNo,
                       NoHotkey);
    }
    int hover = 0;
    std::uint8_t key = 0;
    std::uint8_t answer = 0;
    PresentFrame();
    NoteBoxShown(title, text);

    while (answer == 0) {
        UpdatePointer();
        // Dragged by the title bar, left of its two icons.
        if (PointerButtons == 1 && PointerIn(x, y, S16(x + width - 40), S16(y + 25))) {
            std::int16_t nx = x, ny = y;
            DragOutline(x, y, width, height, nx, ny);
            std::int32_t mx = nx, my = ny;
            KeepOnScreen(mx, my, width, height);
            std::int16_t dx = S16(mx - x), dy = S16(my - y);
            HidePointer();
            RestoreRegion(S16(x - 4), S16(y - 2), saved);
            x = S16(mx);
            y = S16(my);
            x2 = S16(x + width);
            y2 = S16(y + height);
            SaveRegion(S16(x - 4), S16(y - 2), S16(x2 + 2), S16(y2 + 2), saved);
            DrawForm(x, y, x2, y2, title);
            DrawLines(x, y, l.lines);
            for (int i = 0; i < count; ++i)
                MoveTextButton(buttons[i], S16(buttons[i].x1 + dx), S16(buttons[i].y1 + dy));
            // The hover look went with the old picture.
            hover = 0;
            PresentFrame();
        }

        int over = ButtonUnderPointer(buttons, count);
        if (over != -1 && over != hover) {
            HidePointer();
            if (hover != 0) DrawTextButton(buttons[hover - 1]);
            DrawTextButtonHover(buttons[over - 1]);
            PresentFrame();
            hover = over;
        } else if (over == -1 && hover != 0) {
            HidePointer();
            DrawTextButton(buttons[hover - 1]);
            PresentFrame();
            hover = 0;
        }

        if (AnyKeyDown()) key = ReadKey();

        const bool held = PointerButtons == 1;
        if (kind == BoxOk) {
            if (key == 27) key = 13;
            if (key == 13 || (held && over == 1)) {
                PressTextButton(buttons[0]);
                answer = AnswerOk;
            }
        } else {
            if (key == 27 || (!retry && key == 'n')) key = 'N';
            if (key == 13 || (held && over == 1)) {
                PressTextButton(buttons[0]);
                answer = retry ? AnswerRetry : AnswerYes;
            }
            if (key == 'N' || (held && over == 2)) {
                PressTextButton(buttons[1]);
                answer = retry ? AnswerCancel : AnswerNo;
            }
        }
    }

    for (int i = 0; i < count; ++i) FreeZone(buttons[i].zone);
    // The drag polls, and may leave the last zone it passed over as the
    // latest hit; the page's next TrackTextButtons must not play a press
    // for a button nobody pressed.
    LastHitZone = -1;
    HidePointer();
    RestoreRegion(S16(x - 4), S16(y - 2), saved);
    WaitPointerRelease();
    PresentFrame();
    NoteBoxAnswered(title, text, answer);
    return answer;
}
