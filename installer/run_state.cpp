#include "installer/run_state.h"

#include "graphics/drawing.h"
#include "graphics/fonts.h"
#include "graphics/gif_decoder.h"
#include "gui/buttons.h"
#include "gui/desktop_shell.h"
#include "gui/events.h"
#include "gui/key_table.h"
#include "gui/pointer.h"
#include "installer/install_log.h"
#include "installer/install_scope.h"
#include "installer/run_log.h"
#include "installer/upgrade.h"
#include "installer/installer_state.h"
#include "installer/media_checksums.h"
#include "codec/checksum_list.h"
#include "codec/lzh.h"
#include "codec/packed_file.h"
#include "installer/pages/pages.h"
#include "installer/product.h"
#include "installer/setup_driver.h"
#include "installer/shortcut.h"
#include "platform/engine.h"
#include "platform/files.h"
#include "platform/named_lock.h"
#include "platform/host_window.h"
#include "platform/presentation.h"
#include "platform/program_file.h"
#include "platform/registry.h"
#include "platform/run_observer.h"
#include "platform/staged_file.h"
#include "platform/surface.h"

// The parts in the order the program starts them, the platform first; a
// lower part never calls a higher one, so the list is kept up here.
void ResetForRun() {
    // Platform.
    ResetEngine();
    ResetFiles();
    ResetStagedFiles();
    ResetProgramFile();
    ResetRegistry();
    ResetNamedLocks();
    ResetHostWindow();
    ResetPresentation();
    ResetSurfaces();
    ResetRunObserver();

    // Graphics.
    ResetFonts();
    ResetDrawing();
    ResetGifDrawing();

    // Widgets.
    ResetEvents();
    ResetKeyTable();
    ResetButtons();
    ResetDesktopShell();
    ResetPointer();

    // The codec.
    ResetLZH();
    ResetPackedFiles();
    ResetChecksumList();

    // The installer.
    ResetProduct();
    ResetInstallerState();
    ResetSetupDriver();
    ResetGraphicsCheckPage();
    ResetUserDetailsPage();
    ResetMediaChecksums();
    ResetInstallLog();
    ResetShortcuts();
    ResetInstallScope();
    ResetRunLog();
    ResetUpgrade();
}
