/*
 * Turns the key and mouse state kept by the host window into hot zone ids. PollEvent takes a
 * pending key first, then refreshes the pointer, and looks either one up in the zone table.
 * Pointer tests use the globals set by the last UpdatePointer, so they are only as fresh as that
 * call.
 */
#include "gui/events.h"

#include "platform/host_window.h"
#include "gui/pointer.h"

std::int32_t PointerX = 0;
std::int32_t PointerY = 0;
std::int32_t PointerButtons = 0;
std::uint8_t ExtendedKey = 0;
InputEvent LastEvent;
HotZone HotZones[MaxHotZones + 1];
std::uint16_t HotZoneCount = 0;
std::int16_t LastHitZone = -1;

namespace {

// The scan code a PC keyboard BIOS gives a special key, 0 for none.
std::uint8_t ScanCodeOf(std::uint16_t vk) {
    if (vk >= 0x70 && vk <= 0x7B) return static_cast<std::uint8_t>(vk - 0x35);  // F1..F12
    switch (vk) {
    case 0x24: return 0x47;  // Home
    case 0x26: return 0x48;  // Up
    case 0x21: return 0x49;  // Page Up
    case 0x25: return 0x4B;  // Left
    case 0x27: return 0x4D;  // Right
    case 0x23: return 0x4F;  // End
    case 0x28: return 0x50;  // Down
    case 0x22: return 0x51;  // Page Down
    case 0x2E: return 0x53;  // Delete
    default: return 0;
    }
}

std::uint8_t UpperCase(std::uint8_t c) {
    return (c >= 'a' && c <= 'z') ? static_cast<std::uint8_t>(c - 'a' + 'A') : c;
}

// Both edges are excluded: x1 = 10 and x2 = 20 accept 11 to 19, and a column shared by two
// neighbours belongs to neither.
bool Inside(const HotZone& z, std::int32_t x, std::int32_t y) {
    return z.x1 < x && x < z.x2 && z.y1 < y && y < z.y2;
}

}  // namespace

void InitEventsUnit() {
    PointerX = PointerY = 0;
    PointerButtons = 0;
    ExtendedKey = 0;
    LastEvent = InputEvent{};
    for (HotZone& z : HotZones) z = HotZone{};
    HotZoneCount = 0;
    LastHitZone = -1;
}

void UpdatePointer() {
    PumpForInput();
    PointerX = MouseX;
    PointerY = MouseY;
    // The right button is tested last, so with both held the value is 2 and every click test for 1
    // fails.
    PointerButtons = 0;
    if (LeftButtonDown) PointerButtons = 1;
    if (RightButtonDown) PointerButtons = 2;
    RedrawPointer();
}

bool PointerIn(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2) {
    return x1 < PointerX && PointerX < x2 && y1 < PointerY && PointerY < y2;
}

bool KeyPending() {
    PumpForInput();
    return AnyKeyDown();
}

std::uint8_t ReadKey() {
    ExtendedKey = 0;
    std::uint8_t result = 0;
    const std::uint16_t k = LastKeyCode;
    const std::uint8_t scan = ScanCodeOf(k);
    if (scan != 0) {
        // A code such as 0x10 (Shift) passes neither test, leaving both the result and ExtendedKey
        // 0; PollEvent still counts it as a key, one that matches nothing.
        ExtendedKey = scan;
    } else if (k > 0x2F || k == 8 || k == 9 || k == 13 || k == 27 || k == 32) {
        // The window's latest character is never cleared, so a key that
        // makes none of its own reads the one before it.
        result = static_cast<std::uint8_t>(LastCharCode & 0xFF);
    }
    if (k <= 255) KeyTable[k] = false;
    LastKeyCode = 0;
    // Every held mark goes, not only that of the key read: of several keys down at once, the
    // latest is returned and the others are dropped.
    for (bool& held : KeyTable) held = false;
    return result;
}

std::int16_t RegisterZone(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
                          std::int16_t id, std::uint8_t hotkey) {
    if (id == 0) return 0;
    int entry = 0;
    // Freed entries are reused before the table grows: with entries 1 to 3 and 2 freed, the next
    // zone becomes entry 2 and the count stays 3. Lookups run upward, so where zones overlap the
    // lower entry wins.
    for (int i = 1; i <= HotZoneCount; ++i) {
        if (HotZones[i].state == ZoneFree) {
            entry = i;
            break;
        }
    }
    if (entry == 0) {
        // A full table takes no more: nothing is written past its end.
        if (HotZoneCount >= MaxHotZones) return 0;
        ++HotZoneCount;
        entry = HotZoneCount;
    }
    HotZone& z = HotZones[entry];
    z.x1 = x1;
    z.x2 = x2;
    z.y1 = y1;
    z.y2 = y2;
    z.id = id;
    z.state = ZoneActive;
    z.hotkey = hotkey;
    return static_cast<std::int16_t>(entry);
}

void FreeZone(std::int16_t entry) {
    if (entry < 1 || entry > MaxHotZones) return;
    // The count stays as it is and nothing moves, so entry numbers held for other zones remain
    // valid.
    HotZones[entry].state = ZoneFree;
}

// Old entries keep their contents but lie past the count, where no lookup goes. RegisterZone sets
// every field when it takes one again, so earlier entry numbers may then name new zones.
void ClearZones() { HotZoneCount = 0; }

std::int16_t ZoneByHotkey(std::uint8_t c) {
    LastHitZone = -1;
    // A key that types byte 0xFF must not select the zones that have no hotkey.
    if (c == NoHotkey) return 0;
    for (int i = 1; i <= HotZoneCount; ++i) {
        const HotZone& z = HotZones[i];
        if (UpperCase(z.hotkey) == UpperCase(c) && z.state == ZoneActive) {
            LastHitZone = static_cast<std::int16_t>(i);
            return z.id;
        }
    }
    return 0;
}

std::int16_t ZoneAtPointer() {
    LastHitZone = -1;
    for (int i = 1; i <= HotZoneCount; ++i) {
        const HotZone& z = HotZones[i];
        if (Inside(z, PointerX, PointerY) && PointerButtons == 1 && z.state == ZoneActive) {
            LastHitZone = static_cast<std::int16_t>(i);
            return z.id;
        }
    }
    return 0;
}

std::int16_t PollEvent() {
    LastEvent = InputEvent{};
    std::int16_t result = NoEvent;
    bool happened = false;
    if (KeyPending()) {
        happened = true;
        result = 0;
        const std::uint8_t c = ReadKey();
        LastEvent.charCode = c;
        if (c == 0)
            LastEvent.scanCode = ExtendedKey;
        else
            result = ZoneByHotkey(c);
    }
    UpdatePointer();
    if (PointerButtons == 1) {
        LastEvent.x = static_cast<std::int16_t>(PointerX);
        LastEvent.y = static_cast<std::int16_t>(PointerY);
        LastEvent.button = 1;
        happened = true;
        // A click decides over a key read in the same poll.
        result = ZoneAtPointer();
    }
    // A result of 0 means that a key or click matched no zone; with neither, NoEvent is returned,
    // so a caller can tell the two apart.
    if (result == 0 && happened) result = UnmatchedEvent;
    return result;
}

// ZoneAtPointer reports its zone on every poll while the button is down; waiting for the release
// keeps one press from counting twice. Returns at once if the last poll saw no button.
void WaitPointerRelease() {
    while (PointerButtons != 0) UpdatePointer();
}

void ResetEvents() { InitEventsUnit(); }
