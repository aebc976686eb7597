#include "installer/startup.h"

#include "graphics/fonts.h"
#include "gui/buttons.h"
#include "gui/events.h"
#include "gui/key_table.h"
#include "platform/engine.h"
#include "platform/files.h"
#include "platform/host_window.h"
#include "installer/product_load.h"

void InitializeUnits() {
    // 1. The run-time: learn whether the processor has MMX.
    InitRuntime();
    // 2. Existing files are opened for reading only.
    SetReadOnlyOpening();
    // 3. The product: Setup.exe's own block, if it has one (a damaged
    // one ends the program here), and the window's title.
    LoadProduct();
    // 4. Input polling's initial state.
    InitEventsUnit();
    // 5. The keyboard table (a missing keytab.inp ends the program here).
    LoadKeyTable();
    // 6. The button registry.
    ResetTextButtons();
    // 7. The widget set's stock pictures: the button faces and mini.img.
    LoadStockPictures();
    // 8. The engine core: the processor check.
    InitEngineCore();
    // 9. The host window part clears its key table.
    InitHostWindowUnit();
    // 10. The built-in font.
    InitFontUnit();
}
