#include "installer/toolkit_hooks.h"

#include "gui/buttons.h"
#include "gui/events.h"
#include "gui/message_box.h"
#include "codec/packed_file.h"
#include "installer/file_names.h"
#include "installer/install_log.h"
#include "installer/installer_state.h"
#include "platform/host_window.h"

namespace {

// A packed file stops when the poll at its refill is the Cancel button.
// The unpacking goes on after the poll: the poll must not wait for input.
bool CancelPressed() {
    const bool wasAtWork = PollsAtWork;
    PollsAtWork = true;
    std::int16_t id = PollEvent();
    TrackTextButtons();
    PollsAtWork = wasAtWork;
    return static_cast<std::uint16_t>(id) == CancelButtonId;
}

void ShowBox(std::int16_t x, std::int16_t y, const std::string& text, const std::string& title) {
    MessageBox(x, y, ShownFileName(text), title, BoxOk);
}

}  // namespace

void ConnectPackedFiles() {
    PackedFileStop = CancelPressed;
    PackedFileBox = ShowBox;
    PackedFilePlaced = RecordInstalledFile;
}
