#include "installer/toolkit_hooks.h"

#include "gui/buttons.h"
#include "gui/events.h"
#include "gui/message_box.h"
#include "installer/packed_file.h"

namespace {

std::int16_t PollAndTrack() {
    std::int16_t id = PollEvent();
    TrackTextButtons();
    return id;
}

void ShowBox(std::int16_t x, std::int16_t y, const std::string& text, const std::string& title) {
    MessageBox(x, y, text, title, BoxOk);
}

}  // namespace

void ConnectPackedFiles() {
    PackedFilePoll = PollAndTrack;
    PackedFileBox = ShowBox;
}
