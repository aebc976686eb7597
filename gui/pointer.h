// The software mouse pointer, drawn into the frame buffer over a saved
// background, and the red outline that follows the pointer during a drag.
#pragma once

#include <cstdint>

// Hidden, at (0, 0); it first shows at an update after the timer has ticked.
void InitPointer();
// Moves the pointer image to (PointerX, PointerY) when it moved or was
// hidden, at most once per timer tick; presents when it redraws.
void RedrawPointer();
// Takes the pointer image out of the frame buffer (nothing is presented);
// the next RedrawPointer of a later tick draws it again.
void HidePointer();
// Shows an outline of the rectangle (x, y) .. (x + width, y + height) and
// lets it follow the pointer, kept on the screen, while the left button is
// held; returns its last corner.
void DragOutline(std::int16_t x, std::int16_t y, std::int16_t width, std::int16_t height,
                 std::int16_t& newX, std::int16_t& newY);

// The pointer and the drag outline as at program start.
void ResetPointer();
