#include "installer/startup.h"

#include "gui/buttons.h"
#include "gui/key_table.h"
#include "platform/engine.h"
#include "installer/product_load.h"

// ResetForRun has put every part as at program start (files open
// read-only, input polling, the button registry, the host window's key
// table, the fonts): what is left of the start-up order is what reads the
// machine and the media.
void InitializeUnits() {
    // 1. The run-time: learn whether the processor has MMX.
    InitRuntime();
    // 2. The product: Setup.exe's own block, if it has one (a damaged
    // one ends the program here), and the window's title.
    LoadProduct();
    // 2a. The media inside Setup.exe, where it carries them: from here on
    // the media's names are read from them, never from beside it. Media
    // inside that do not read end the program here, nothing installed.
    LoadOwnMedia();
    // 3. The keyboard table (a missing keytab.inp ends the program here).
    LoadKeyTable();
    // 4. The widget set's stock pictures: the button faces and mini.img.
    LoadStockPictures();
    // 5. The engine core: the processor check.
    InitEngineCore();
}
