// Single-line text fields: a window of `width` characters onto a text of
// up to 255 bytes, with a blinking caret, edited by the input events of
// the event poll. A Vietnamese field draws in the loaded font and runs the
// compose rules of the keyboard table over its text after every typed key.
// The page owns its fields and moves the focus between them.
#pragma once

#include "gui/events.h"

#include <cstdint>
#include <string>

struct InputField {
    std::string view;   // text[scroll + 1 ... scroll + width]
    std::string shown;  // what was drawn last: the first width bytes of view
    std::string text;   // the whole value, at most 255 bytes
    std::int16_t x = 0;  // reference corner; the box starts at (x + 12, y + 4)
    std::int16_t y = 0;
    std::int16_t width = 0;   // visible characters
    std::int16_t caret = 0;   // inside the view, 0 ... width
    std::int16_t scroll = 0;  // characters hidden on the left
    std::uint8_t caretLit = 0;    // 0: the next blink draws the caret white, 1: black
    std::int32_t nextBlink = 0;   // TickCount at or after which the next blink is due
    bool vietnamese = false;
};

// Scan codes of the editing keys (charCode 0).
constexpr std::uint8_t ScanHome = 0x47;
constexpr std::uint8_t ScanLeft = 0x4B;
constexpr std::uint8_t ScanRight = 0x4D;
constexpr std::uint8_t ScanEnd = 0x4F;
constexpr std::uint8_t ScanDelete = 0x53;

// Space, # ( ) * + - . / : ; < = > ^, digits and ASCII letters; nothing
// else can be typed into a field.
bool FieldCharPermitted(std::uint8_t c);

void InitField(InputField& field, std::int16_t x, std::int16_t y, std::int16_t width);
void DrawField(InputField& field);      // box, sunken frame and text
void DrawFieldText(InputField& field);  // clears the text area (and the caret) and draws shown
void SetFieldText(InputField& field, const std::string& s);  // caret at its end
void RefreshField(InputField& field);   // draws the view and presents; next blink due at once
void LeaveField(InputField& field);     // draws the view, without presenting
void BlinkCaret(InputField& field);     // one blink step, if due
void FieldKey(InputField& field, const InputEvent& event);  // applies one polled event
