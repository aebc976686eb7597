#include "installer/toolkit_hooks.h"

#include "codec/packed_file.h"
#include "codec/vn_codepage.h"
#include "gui/buttons.h"
#include "gui/events.h"
#include "gui/message_box.h"
#include "installer/file_names.h"
#include "installer/install_log.h"
#include "installer/installer_box.h"
#include "installer/installer_state.h"
#include "installer/run_log.h"
#include "installer/upgrade.h"
#include "platform/engine.h"
#include "platform/files.h"
#include "platform/host_window.h"
#include "platform/process_rights.h"
#include "platform/registry.h"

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
    // An output that cannot be made stops the copy as a failure, not a cancel.
    if (title == "out") CopyFailed = true;
    InstallerBox(x, y, ShownFileName(text), title, BoxOk);
    if (!PackedFailureReason.empty()) LogLine("why: " + PackedFailureReason);
}

std::string FontText(const std::string& utf8) { return Utf8ToFontShown(utf8); }

// The product is running: the user closes it and retries, or cancels.
PackedInUseAnswer AskInUse(const std::string& target, const std::string&) {
    const std::string name = FileNameUtf8(target);
    const std::string leaf = name.substr(name.find_last_of("\\/") + 1);
    LogLine("in use: " + name);
    std::string text = FontText("File \xC4\x91" "ang \xC4\x91\xC6\xB0\xE1\xBB\xA3" "c d\xC3\xB9ng: " + leaf +
                                "\r\xC4\x90\xC3\xB3ng ch\xC6\xB0\xC6\xA1ng tr\xC3\xACnh r\xE1\xBB\x93i ch\xE1\xBB\x8Dn Retry.\r"
                                "The file is in use by another program.\rClose it, then choose Retry.");
    if (InstallerBox(100, 140, text, "File in use", BoxRetryCancel) == AnswerRetry) {
        LogLine("in use: retry " + name);
        return InUseRetry;
    }
    LogLine("in use: cancelled at " + name);
    return InUseGiveUp;
}

// Silent: wait up to 10 s for the file to be let go; then, with the
// rights for it, the system puts the new file in place at its next start.
int InUseTries = 0;
constexpr int InUseWaitMs = 500, InUseMaxTries = 20;

PackedInUseAnswer WaitInUse(const std::string& target, const std::string& temp) {
    const std::string name = FileNameUtf8(target);
    if (InUseTries == 0) LogLine("in use: " + name + "; waiting up to 10 s");
    if (InUseTries < InUseMaxTries) {
        ++InUseTries;
        DelayMs(InUseWaitMs);
        return InUseRetry;
    }
    InUseTries = 0;
    if (RunsAsAdministrator() && ReplaceFileAtRestart(FileNameUtf8(temp), name)) {
        LogLine("in use: " + name + " is replaced at the next start by " + FileNameUtf8(temp));
        RecordInstalledFileFrom(target, temp);
        return InUseAtRestart;
    }
    LogLine("in use: " + name + " could not be replaced (" +
            (RunsAsAdministrator() ? "the system did not take the rename" : "no administrator rights") + ")");
    CopyFailed = true;
    return InUseGiveUp;
}

void Placed(const std::string& name) {
    InUseTries = 0;
    RecordPlacedFile(name, PackedPlacedSize, PackedPlacedCrc);
}

}  // namespace

void ConnectPackedFiles() {
    PackedFileStop = SilentRun ? nullptr : CancelPressed;
    PackedFileBox = ShowBox;
    PackedFilePlaced = Placed;
    PackedFileInUse = SilentRun ? WaitInUse : AskInUse;
    PackedFileReplacing = KeepUsersBytes;
    InUseTries = 0;
}
