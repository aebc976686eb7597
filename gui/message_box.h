// The modal message box: a framed window over whatever is on the screen
// with the text broken into lines and one "  Ok  " or a " Yes  " and a
// "  No  " button; it waits for a click or a key, can be dragged by its
// title bar, puts the screen back exactly and returns the answer.
#pragma once

#include "gui/buttons.h"

#include <cstdint>
#include <string>
#include <vector>

constexpr std::uint8_t BoxOk = 1;
constexpr std::uint8_t BoxYesNo = 2;
constexpr std::uint8_t AnswerOk = 1;
constexpr std::uint8_t AnswerYes = 2;
constexpr std::uint8_t AnswerNo = 8;
// Retry and Cancel, for a file another program holds: Enter retries, Esc cancels.
constexpr std::uint8_t BoxRetryCancel = 3;
constexpr std::uint8_t AnswerRetry = 4;
constexpr std::uint8_t AnswerCancel = 16;

constexpr int BoxLineBytes = 48;
constexpr int MaxBoxLines = 6;
constexpr std::int16_t BoxWidth = 470;

// The text as the box shows it: every "w" made "W", then broken into lines
// of at most 48 bytes at byte 13 (which is dropped) or after the last space
// within the first 48 bytes. A run of 48 bytes with no space after its
// first byte is broken hard after its 48th byte. At least one line; lines
// past the sixth are not shown.
std::vector<std::string> BreakMessageLines(const std::string& text);

// Where a box at (x, y) with this text draws: its window (x, y)-(x2, y2),
// the screen rectangle it saves and restores (inclusive corners), its
// lines and its buttons' top-left corners.
struct MessageBoxLayout {
    std::vector<std::string> lines;
    std::int16_t x2 = 0, y2 = 0;
    std::int16_t savedX1 = 0, savedY1 = 0, savedX2 = 0, savedY2 = 0;
    std::int16_t buttonX[2] = {0, 0};
    std::int16_t buttonY = 0;
    int buttonCount = 0;
};
MessageBoxLayout LayoutMessageBox(std::int16_t x, std::int16_t y, const std::string& text, std::uint8_t kind);

// Shows the box and returns AnswerOk for BoxOk, AnswerYes or AnswerNo for
// BoxYesNo (any other kind is taken as BoxOk). Enter answers Ok or Yes,
// Esc answers Ok or No, "n"/"N" answers No. Returns once the mouse
// buttons are released, with the screen presented as before the call.
std::uint8_t MessageBox(std::int16_t x, std::int16_t y, const std::string& text, const std::string& title,
                        std::uint8_t kind);
