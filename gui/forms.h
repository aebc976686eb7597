// Framed windows: a body in the form colour, a title bar with shaped top
// corners built from "form.img", the title in white, a close box and a
// help icon. A window is only pixels; the caller keeps its rectangle.
#pragma once

#include <cstdint>
#include <string>

// Pixels of HELP16.img with this value are not drawn.
constexpr std::uint16_t HelpIconTransparent = 0xCE79;

// Draws the window over x1 ... x2 - 1, y1 ... y2 through PutPixel (so it
// is clipped to the screen), reading its three pictures anew (strict: a
// missing picture or a short form.img ends the program with a run-time
// I/O error). The title is cut to the whole characters that end before
// column x2, so a long title never draws outside the window. Nothing is
// presented.
void DrawForm(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2, const std::string& title);

// True, after a 50 ms white flash of the close box, when the left button
// is held on the close box of the window whose x2 and y1 are right, top.
bool CloseBoxClicked(std::int16_t right, std::int16_t top);
