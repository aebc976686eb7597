// The wait loop of the pages that have one stand-alone button (the
// graphics check and the licence page).
#pragma once

#include "gui/buttons.h"

struct SingleButtonPage {
    // Presents the frame right after a hover redraw.
    bool presentAfterHover = false;
    // Page work after each pointer update; true ends the loop without an
    // answer once this turn is over (an answer in the same turn still wins).
    bool (*work)() = nullptr;
    // The page's window, whose close box also answers; 0 for none.
    std::int16_t closeRight = 0;
    std::int16_t closeTop = 0;
};

// Runs the loop; true when the button was answered (Enter, Esc, the left
// button held on it, or the close box), after which the pointer has been
// released, waiting keys dropped and the screen cleared to the desktop.
bool RunSingleButtonLoop(TextButton& ok, const SingleButtonPage& page);
