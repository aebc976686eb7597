#include "installer/installer_box.h"

#include "gui/message_box.h"
#include "installer/installer_state.h"
#include "installer/run_log.h"

std::uint8_t InstallerBox(std::int16_t x, std::int16_t y, const std::string& text, const std::string& title,
                          std::uint8_t kind, bool problem) {
    if (!SilentRun) return MessageBox(x, y, text, title, kind);
    const bool question = kind == BoxYesNo;
    LogLine("box (silent, not shown) \"" + LogText(title) + "\" \"" + LogText(text) + "\" -> " +
            (question ? "Yes" : "Ok"));
    if (!question && problem) SilentProblem = true;
    return question ? AnswerYes : AnswerOk;
}
