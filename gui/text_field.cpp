/*
 * Keeps a window onto a byte string in step with a caret and paints it. The sum scroll + caret is
 * the number of bytes before the caret, and edits take their place in text from it. FieldKey turns
 * an event into a change of text, caret or scroll; ShowFromScroll then rebuilds view, and
 * RefreshField copies view to shown, paints and presents. Painting reads shown alone, so a changed
 * view stays unseen until RefreshField or LeaveField. BlinkCaret draws the caret over the painted
 * text, and any repaint wipes it.
 */
#include "gui/text_field.h"

#include "graphics/drawing.h"
#include "graphics/fonts.h"
#include "platform/host_window.h"
#include "platform/presentation.h"
#include "platform/short_string.h"
#include "gui/key_table.h"
#include "gui/pointer.h"

namespace {

constexpr std::uint8_t BackspaceChar = 8;

// text[from ... from + count - 1], counted from 1, as much of it as there is.
std::string Part(const std::string& text, int from, int count) {
    // substr throws when it starts past the end, so that case returns empty here; a count that
    // runs over the end is cut by substr itself. from must be at least 1.
    if (count <= 0 || from > static_cast<int>(text.size())) return {};
    return text.substr(static_cast<std::size_t>(from - 1), static_cast<std::size_t>(count));
}

// Signed, so that lengths can be compared with and subtracted from the 16-bit fields without
// wrapping below zero.
int Length(const std::string& s) { return static_cast<int>(s.size()); }

void ShowFromScroll(InputField& f) { f.view = Part(f.text, f.scroll + 1, f.width); }

// The caret and the view as End leaves them.
void ShowEnd(InputField& f) {
    // A text exactly as long as the window takes the other branch and still gets scroll 0. With
    // width 10 and 25 bytes, caret becomes 10 and scroll 15, which shows bytes 16 to 25.
    if (Length(f.text) < f.width) {
        f.caret = static_cast<std::int16_t>(Length(f.text));
        f.scroll = 0;
    } else {
        f.caret = f.width;
        f.scroll = static_cast<std::int16_t>(Length(f.text) - f.width);
    }
    ShowFromScroll(f);
}

// A few edits can leave the caret past the end of the view or the view
// past the end of the text: a Backspace at the left edge of a view that
// shows nothing more, and compose rules that fire more than once in one
// key. The caret then goes to the nearest place that is still in the text.
void KeepInText(InputField& f) {
    // scroll is put right first, because ShowEnd rebuilds the view that the caret is then measured
    // against.
    if (f.scroll > Length(f.text)) ShowEnd(f);
    if (f.caret > Length(f.view)) f.caret = static_cast<std::int16_t>(Length(f.view));
}

void Backspace(InputField& f) {
    int at = f.scroll + f.caret;  // the byte before the caret
    // At the very start of the text at is 0 and nothing is erased.
    if (at >= 1 && at <= Length(f.text)) f.text.erase(static_cast<std::size_t>(at - 1), 1);
    ShowFromScroll(f);
    if (f.caret > 0) {
        // The view keeps its scroll, so the bytes after the caret close up by one place.
        --f.caret;
    } else if (f.scroll > 0) {
        // At the left edge the view steps back a whole width at a time.
        if (f.scroll > f.width) {
            f.scroll = static_cast<std::int16_t>(f.scroll - f.width);
            f.caret = f.width;
        } else {
            f.caret = f.scroll;
            f.scroll = 0;
        }
        ShowFromScroll(f);
    }
    KeepInText(f);
}

void TypeChar(InputField& f, std::uint8_t c) {
    // Index of the new byte: with scroll 3 and caret 10 it goes in at index 13, behind 13 bytes.
    std::size_t at = static_cast<std::size_t>(f.scroll + f.caret);
    if (at >= MaxShortString) return;  // a full text takes nothing more at its end
    // insert throws when its position lies past the end.
    if (at > f.text.size()) at = f.text.size();
    f.text.insert(at, 1, static_cast<char>(c));
    // Typing in the middle of a full text pushes its last byte off.
    if (f.text.size() > MaxShortString) f.text.resize(MaxShortString);
    if (f.vietnamese) {
        // Taken after the cut and before the rules, so a different length afterwards can only come
        // from composing.
        std::size_t n = f.text.size();
        ApplyComposeRules(f.text);
        ShowFromScroll(f);
        // A composed letter takes the place of the byte before it, so the
        // caret stays.
        if (f.text.size() == n) {
            // At the right edge the window moves instead of the caret: width 10, caret 10, scroll
            // 3 becomes scroll 4, with the new byte last in view.
            if (f.caret == f.width) {
                ++f.scroll;
                ShowFromScroll(f);
            } else {
                ++f.caret;
            }
        }
    } else {
        if (f.caret == f.width) ++f.scroll;
        else ++f.caret;
        ShowFromScroll(f);
    }
    KeepInText(f);
}

bool InClickArea(const InputField& f, const InputEvent& e) {
    // Character cells are 8 pixels wide and start at x + 24. The bounds are strict: with width 10
    // the offsets 1 to 79 count, so a click gives caret 0 to 9 and never a negative one.
    return e.x > f.x + 24 && e.x < f.x + 24 + 8 * f.width && e.y > f.y && e.y < f.y + 40;
}

}  // namespace

// FieldKey asks this for typed bytes; SetFieldText takes its string without the check.
bool FieldCharPermitted(std::uint8_t c) {
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return true;
    switch (c) {
    case ' ': case '#': case '(': case ')': case '*': case '+': case '-': case '.':
    case '/': case ':': case ';': case '<': case '=': case '>': case '^':
        return true;
    default:
        return false;
    }
}

void InitField(InputField& field, std::int16_t x, std::int16_t y, std::int16_t width) {
    // Clears everything, vietnamese included, so that flag has to be set after this call.
    field = InputField{};
    field.x = x;
    field.y = y;
    field.width = width;
}

void DrawField(InputField& field) {
    // The pointer lies over a saved background; drawing beneath it would be undone when that
    // background is put back.
    HidePointer();
    const std::int16_t x1 = static_cast<std::int16_t>(field.x + 12), y1 = static_cast<std::int16_t>(field.y + 4);
    const std::int16_t x2 = static_cast<std::int16_t>(field.x + 46 + 8 * field.width);
    const std::int16_t y2 = static_cast<std::int16_t>(field.y + 34);
    FillBoxColor(x1, y1, x2, y2, ColorFieldBack);
    DrawSunkenFrame(x1, y1, x2, y2);
    DrawFieldText(field);
}

void DrawFieldText(InputField& field) {
    HidePointer();
    SetFillColor(ColorFieldBack);
    // The cleared area reaches beyond both ends of the caret's range: with width 10 the caret
    // stands at x + 24 to x + 104, and the clearing runs from x + 20 to x + 120.
    FillBox(static_cast<std::int16_t>(field.x + 20), static_cast<std::int16_t>(field.y + 8),
            static_cast<std::int16_t>(field.x + 40 + 8 * field.width), static_cast<std::int16_t>(field.y + 30));
    const std::int16_t tx = static_cast<std::int16_t>(field.x + 24), ty = static_cast<std::int16_t>(field.y + 10);
    if (field.vietnamese) DrawText(tx, ty, field.shown, ColorBlack);
    else DrawTextBuiltin(tx, ty, field.shown, ColorRed);
}

void SetFieldText(InputField& field, const std::string& s) {
    field.text = Cut255(s);
    field.scroll = 0;
    field.caret = static_cast<std::int16_t>(Length(field.text));
    if (field.text.empty()) {
        field.view.clear();
    } else if (Length(field.text) < field.width) {
        field.view = field.text;
    } else {
        // Here the text fills the window or more, so the difference is at least 0 and the last
        // width bytes show.
        field.scroll = static_cast<std::int16_t>(Length(field.text) - field.width);
        ShowFromScroll(field);
        field.caret = field.width;
    }
    RefreshField(field);
}

void RefreshField(InputField& field) {
    // Must come before the drawing, which paints shown and not view.
    field.shown = Part(field.view, 1, field.width);
    DrawFieldText(field);
    field.nextBlink = 0;
    PresentFrame();
}

void LeaveField(InputField& field) {
    field.shown = Part(field.view, 1, field.width);
    field.nextBlink = 0;
    // Repainting also removes a caret that was lit; the change reaches the screen with a later
    // present.
    DrawFieldText(field);
}

void BlinkCaret(InputField& field) {
    const std::int32_t now = static_cast<std::int32_t>(TickCount);
    if (field.nextBlink > now) {
        // Not due yet: the due tick goes to WakeAtTick, and nothing is drawn or presented.
        WakeAtTick(static_cast<std::uint32_t>(field.nextBlink));
        return;
    }
    // Counted from now rather than from the missed due tick, so a late call does not cause a burst
    // of blinks.
    field.nextBlink = now + 5;
    const std::int16_t cx = static_cast<std::int16_t>(field.x + 24 + 8 * field.caret);
    const Color16 c = field.caretLit == 0 ? ColorWhite : ColorBlack;
    field.caretLit = field.caretLit == 0 ? 1 : 0;
    DrawLine(cx, static_cast<std::int16_t>(field.y + 10), cx, static_cast<std::int16_t>(field.y + 24), c);
    PresentFrame();
}

void FieldKey(InputField& field, const InputEvent& event) {
    // A click does not end the handling: a character or scan code in the same event is applied as
    // well.
    if (event.button == 1 && InClickArea(field, event)) {
        int caret = (event.x - field.x - 24) / 8;
        // A click to the right of the text puts the caret behind its last visible byte.
        if (caret > Length(field.shown)) caret = Length(field.shown);
        field.caret = static_cast<std::int16_t>(caret);
        RefreshField(field);
    }
    if (event.charCode != 0) {
        if (event.charCode == BackspaceChar) {
            Backspace(field);
            RefreshField(field);
        } else if (FieldCharPermitted(event.charCode)) {
            TypeChar(field, event.charCode);
            RefreshField(field);
        }
        // Reached for a refused character too, so scan codes count only when charCode is 0.
        return;
    }
    switch (event.scanCode) {
    case ScanHome:
        field.caret = 0;
        field.scroll = 0;
        ShowFromScroll(field);
        RefreshField(field);
        break;
    case ScanEnd:
        ShowEnd(field);
        RefreshField(field);
        break;
    case ScanLeft:
        if (field.caret > 0) {
            --field.caret;
            RefreshField(field);
        } else if (field.scroll > 0) {
            // At the left edge the view moves by one byte, unlike the whole-width step of
            // Backspace.
            --field.scroll;
            ShowFromScroll(field);
            RefreshField(field);
        }
        break;
    case ScanRight:
        if (field.caret < Length(field.view)) {
            ++field.caret;
            // The view stops where End would put it: 25 bytes in a width of 10 scroll no further
            // than 15.
            RefreshField(field);
        } else if (field.caret == field.width && field.scroll < Length(field.text) - field.width) {
            ++field.scroll;
            ShowFromScroll(field);
            RefreshField(field);
        }
        break;
    case ScanDelete: {
        int at = field.scroll + field.caret;  // the byte at the caret is at + 1
        // The bytes before the caret are untouched, so caret and scroll stay valid without
        // KeepInText.
        if (at < Length(field.text)) field.text.erase(static_cast<std::size_t>(at), 1);
        ShowFromScroll(field);
        RefreshField(field);
        break;
    }
    default:
        break;
    }
}
