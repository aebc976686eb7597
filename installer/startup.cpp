#include "installer/startup.h"

#include "graphics/fonts.h"
#include "gui/buttons.h"
#include "gui/events.h"
#include "gui/key_table.h"
#include "platform/engine.h"
#include "platform/files.h"
#include "platform/host_window.h"

void InitializeUnits() {
    // 1. The run-time: learn whether the processor has MMX.
    InitRuntime();
    // 2. Existing files are opened for reading only.
    SetReadOnlyOpening();
    // 3. Input polling's initial state.
    InitEventsUnit();
    // 4. The keyboard table (a missing keytab.inp ends the program here).
    LoadKeyTable();
    // 5. The button registry.
    ResetTextButtons();
    // 6. The widget set's stock pictures: the button faces and mini.img.
    LoadStockPictures();
    // 7. The engine core: the processor check.
    InitEngineCore();
    // 8. The host window part clears its key table.
    InitHostWindowUnit();
    // 9. The built-in font.
    InitFontUnit();
}
