// The installer's own message box, as every part of the installer shows
// it. In a silent run nothing is shown: the box goes to the log with the
// answer it takes (Yes to a question, Ok to a notice), and a notice of a
// problem makes the run end failed.
#pragma once

#include <cstdint>
#include <string>

// problem: whether a notice tells of something not installed (a silent
// run then ends failed), or only warns (no desktop shortcut).
std::uint8_t InstallerBox(std::int16_t x, std::int16_t y, const std::string& text, const std::string& title,
                          std::uint8_t kind, bool problem = true);
