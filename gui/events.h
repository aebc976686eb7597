// Polling of the mouse and keyboard, and the table of hot zones that turns
// a click or a hotkey into an id. There is no queue: every call reads the
// state block the window procedure keeps.
#pragma once

#include <cstdint>

// Pointer state as read by the last UpdatePointer.
extern std::int32_t PointerX;
extern std::int32_t PointerY;
// 0 no button, 1 left held, 2 right held (2 also when both are held).
extern std::int32_t PointerButtons;
// Scan code of the last key ReadKey returned as character 0; 0 for none.
extern std::uint8_t ExtendedKey;

// What the latest PollEvent saw.
struct InputEvent {
    std::int16_t x = -1;       // pointer at the click; -1 without the left button
    std::int16_t y = -1;
    std::int16_t button = 0;   // 1 when the left button was held
    std::uint8_t scanCode = 0; // scan code of a special key (charCode 0)
    std::uint8_t charCode = 0; // character read in this poll, 0 for none
};
extern InputEvent LastEvent;

constexpr std::uint8_t ZoneActive = 1;
constexpr std::uint8_t ZoneFree = 2;
constexpr std::uint8_t NoHotkey = 0xFF;

// A zone's edges are exclusive: inside means x1 < x < x2 and y1 < y < y2.
struct HotZone {
    std::int16_t x1 = 0;
    std::int16_t x2 = 0;
    std::int16_t y1 = 0;
    std::int16_t y2 = 0;
    std::int16_t id = 0;     // 1 or more
    std::uint8_t state = 0;  // 0 never used, ZoneActive, ZoneFree
    std::uint8_t hotkey = NoHotkey;
};

constexpr int MaxHotZones = 100;
// Entries are numbered 1 .. MaxHotZones; entry 0 is never used.
extern HotZone HotZones[MaxHotZones + 1];
// Entries in use: 1 .. HotZoneCount.
extern std::uint16_t HotZoneCount;
// Entry matched by the latest lookup, -1 for none.
extern std::int16_t LastHitZone;

// Results of PollEvent besides a zone id.
constexpr std::int16_t NoEvent = -1;
constexpr std::int16_t UnmatchedEvent = static_cast<std::int16_t>(0x8300);

// Start-up: no zones, no hit, no pointer or key read yet.
void InitEventsUnit();

void UpdatePointer();
bool PointerIn(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2);
bool KeyPending();
// The pending key's character, or 0 with ExtendedKey set; consumes the keys.
std::uint8_t ReadKey();

// Note the argument order (x1, y1, x2, y2). Returns the entry number; an id
// of 0, or a full table without a free entry, registers nothing and
// returns 0.
std::int16_t RegisterZone(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
                          std::int16_t id, std::uint8_t hotkey);
void FreeZone(std::int16_t entry);
void ClearZones();
// Id of the first active zone whose hotkey equals c ignoring the case of
// a..z, else 0; NoHotkey itself selects nothing.
std::int16_t ZoneByHotkey(std::uint8_t c);
// Id of the first active zone under the pointer while the left button is
// held, else 0.
std::int16_t ZoneAtPointer();
// One poll that never blocks: a zone id, NoEvent or UnmatchedEvent.
std::int16_t PollEvent();
void WaitPointerRelease();

// Every global of input polling as at program start.
void ResetEvents();
