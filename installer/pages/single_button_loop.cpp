/*
 * Polls the pointer, the page's work and the keyboard in turn until the button is answered or the
 * work asks to stop. An answer also clears leftover input and the screen for what follows; a stop
 * without one returns at once and leaves both as they are.
 */
#include "installer/pages/single_button_loop.h"

#include "graphics/drawing.h"
#include "gui/events.h"
#include "gui/forms.h"
#include "gui/pointer.h"
#include "platform/presentation.h"

namespace {
constexpr char Enter = 13, Esc = 27;
}

bool RunSingleButtonLoop(TextButton& ok, const SingleButtonPage& page) {
    int lastHover = 0;
    char key = 0;
    bool done = false;
    bool stop = false;
    while (!done && !stop) {
        UpdatePointer();
        if (page.work != nullptr && page.work()) stop = true;
        bool hovered = PointerIn(ok.x1, ok.y1, ok.x2, ok.y2);
        // lastHover limits drawing to the turns where the pointer enters or leaves the button.
        if (hovered && lastHover == 0) {
            HidePointer();
            DrawTextButtonHover(ok);
            if (page.presentAfterHover) PresentFrame();
            lastHover = 1;
        } else if (!hovered && lastHover == 1) {
            HidePointer();
            DrawTextButton(ok);
            if (page.presentAfterHover) PresentFrame();
            lastHover = 0;
        }
        if (KeyPending()) {
            key = ReadKey();
            if (key == Esc) key = Enter;
        }
        if (key == Enter || (PointerButtons == 1 && hovered)) {
            PressTextButton(ok);
            done = true;
        }
        if (page.closeRight != 0 && PointerButtons == 1 && CloseBoxClicked(page.closeRight, page.closeTop))
            done = true;
    }
    // Tests done rather than stop, since one turn can set both.
    if (!done) return false;
    // The loop reacts to a button being down, so a press still held could answer the next such
    // page too.
    WaitPointerRelease();
    while (KeyPending()) ReadKey();
    HidePointer();
    SetFillColor(ColorDesktop);
    FillBox(0, 0, ScreenMaxX(), ScreenMaxY());
    return true;
}
