#include "installer/startup.h"

#include "gui/buttons.h"
#include "gui/key_table.h"
#include "platform/engine.h"

// ResetForRun has put every part as at program start (files open
// read-only, input polling, the button registry, the host window's key
// table, the fonts): what is left of the start-up order is what reads the
// machine and the media.
void InitializeUnits() {
    // 1. The run-time: learn whether the processor has MMX.
    InitRuntime();
    // 2. The keyboard table (a missing keytab.inp ends the program here).
    LoadKeyTable();
    // 3. The widget set's stock pictures: the button faces and mini.img.
    LoadStockPictures();
    // 4. The engine core: the processor check.
    InitEngineCore();
}
