// Text buttons: a caption on a face picture stretched to the caption's
// width, with a normal look, a hover look and a short press animation.
// Each button owns a hot zone, so PollEvent returns its id on a click or
// its hotkey. Pages keep their buttons in the registry below, which
// TrackTextButtons serves after every poll; a message box keeps its own.
#pragma once

#include "platform/surface.h"

#include <cstdint>
#include <string>

struct TextButton {
    std::int16_t x1 = 0;
    std::int16_t y1 = 0;
    std::int16_t x2 = 0;  // x1 + ButtonWidth(caption)
    std::int16_t y2 = 0;  // y1 + 25
    std::string caption;
    std::int16_t zone = 0;  // entry of its hot zone
};

// The face pictures: normal and hover look, and a third one that is read
// at start but never drawn. It stays: reading it is part of the start-up,
// so a media set without butt-def.img fails there as the installer always
// has, and the toolkit keeps the face for a page that wants it.
constexpr int NormalFaceWidth = 83;
constexpr int HoverFaceWidth = 75;
constexpr int ThirdFaceWidth = 75;
constexpr int FaceRows = 23;
extern Color16 NormalFace[FaceRows * NormalFaceWidth];
extern Color16 HoverFace[FaceRows * HoverFaceWidth];
extern Color16 ThirdFace[FaceRows * ThirdFaceWidth];

// The small stock picture read beside the faces: 16 x 16 pixels, the size
// of the other window icons. No page draws it; it stays for the same
// reason as the third face: mini.img is read, and required, at start-up.
constexpr int MiniPictureSize = 16;
extern Color16 MiniPicture[MiniPictureSize * MiniPictureSize];

// The registry, numbered 1 ... 100 (entry 0 unused).
constexpr int MaxTextButtons = 100;
extern TextButton TextButtons[MaxTextButtons + 1];
extern std::int16_t TextButtonIds[MaxTextButtons + 1];
extern std::uint16_t TextButtonCount;
extern std::uint8_t HoverButton;

// 9 pixels a caption byte and 20 for the ends.
std::int16_t ButtonWidth(const std::string& caption);

// Reads "butt.img", "butt1.img" and "butt-def.img" (strict: a missing or
// short file ends the program with a run-time I/O error).
void LoadButtonFaces();
// The widget set's stock pictures at start-up: the faces and "mini.img".
void LoadStockPictures();

// Draw the face and caption with the top-left at (x, y), clipped to the
// screen; return the width. Nothing is presented.
std::int16_t DrawButtonFace(std::int16_t x, std::int16_t y, const std::string& caption);
std::int16_t DrawButtonFaceHover(std::int16_t x, std::int16_t y, const std::string& caption);

// A caller-owned button: set up, drawn and its zone registered.
void InitTextButton(TextButton& button, std::int16_t x, std::int16_t y, const std::string& caption,
                    std::int16_t id, std::uint8_t hotkey);
// A registry button (beyond the hundredth the call is refused).
void AddTextButton(std::int16_t x, std::int16_t y, const std::string& caption, std::int16_t id, std::uint8_t hotkey);
void ResetTextButtons();
// Number of the first registered button with this id, or -1.
std::int16_t FindTextButton(std::int16_t id);
// Right after each PollEvent: the press animation of the button whose
// zone was just hit, else the hover look under the pointer.
void TrackTextButtons();

void DrawTextButton(const TextButton& button);
void DrawTextButtonHover(const TextButton& button);
// A dark frame inside the button for 50 ms, then the normal look again.
void PressTextButton(const TextButton& button);
// Moves the button and its zone, keeping its size, and draws it there;
// the old image is left for the caller to cover.
void MoveTextButton(TextButton& button, std::int16_t x, std::int16_t y);

// The pictures blank and the registry empty, as at program start.
void ResetButtons();
