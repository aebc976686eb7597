// The copy page's end when the installation is incomplete: on media with
// a checksum list, a listed file missing or damaged, or the list itself
// damaged. A box of its own says so and how many files it concerns, and
// the run ends with IncompleteExitCode.
#pragma once

#include <string>

// The box's text (Vietnamese in the font's code page, then English).
std::string IncompleteText(int files, bool listDamaged);
extern const char* const IncompleteTitle;  // "Installation incomplete"
// Shows the box and sets the run's exit code.
void EndIncomplete(int files, bool listDamaged);
