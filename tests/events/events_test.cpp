// Polling and hot zones, driven by the sim device's messages.
#include "tests/support/sim_world.h"

#include "gui/events.h"
#include "gui/pointer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr std::int16_t Unmatched = static_cast<std::int16_t>(0x8300);

class Events : public ::testing::Test {
protected:
    void SetUp() override {
        StartEngineForTest();
        InitEventsUnit();
        InitPointer();
    }
    void TearDown() override { StopGraphics(); }

    // Holds a key down the way Windows reports it (down, and the character
    // for a character key) without releasing it yet.
    void Hold(const std::string& name) {
        WORD vk;
        int ch;
        bool shift;
        ASSERT_TRUE(sim::KeyByName(name, vk, ch, shift)) << name;
        if (shift) sim::KeyDown(VK_SHIFT);
        sim::KeyDown(vk, ch);
        held.push_back(vk);
        if (shift) held.push_back(VK_SHIFT);
    }
    void ReleaseKeys() {
        // Delivered with the next pump.
        for (WORD vk : held) sim::KeyUp(vk);
        held.clear();
    }
    // One poll with the key held, then the key released.
    std::int16_t PollKey(const std::string& name) {
        Hold(name);
        std::int16_t r = PollEvent();
        ReleaseKeys();
        return r;
    }
    std::vector<WORD> held;
};

void ExpectEvent(std::int16_t x, std::int16_t y, std::int16_t button, int scan, int ch) {
    EXPECT_EQ(LastEvent.x, x);
    EXPECT_EQ(LastEvent.y, y);
    EXPECT_EQ(LastEvent.button, button);
    EXPECT_EQ(LastEvent.scanCode, scan);
    EXPECT_EQ(LastEvent.charCode, ch);
}

TEST_F(Events, NothingPendingIsNoEvent) {
    RegisterZone(10, 10, 100, 100, 1, 'O');
    EXPECT_EQ(PollEvent(), NoEvent);
    ExpectEvent(-1, -1, 0, 0, 0);
    sim::MouseMove(50, 50);  // a move alone is no click
    EXPECT_EQ(PollEvent(), NoEvent);
    EXPECT_EQ(PointerX, 50);
    EXPECT_EQ(PointerY, 50);
}

struct HotkeyCase {
    const char* key;    // name of the key pressed
    std::uint8_t hotkey;
    bool hits;
    int ch;             // the character the event carries
};

// Case is ignored for a..z only: '[' and '{', or 0xE0 and 0xC0, differ by
// the same bit as 'a' and 'A' but are different keys.
const HotkeyCase HotkeyCases[] = {
    {"Enter", 13, true, 13},
    {"Esc", 27, true, 27},
    {"n", 'N', true, 'n'},
    {"N", 'n', true, 'N'},
    {"y", 'y', true, 'y'},
    {"7", '7', true, '7'},
    {"x", 'N', false, 'x'},
    {"{", '[', false, '{'},
    {"[", '{', false, '['},
    {"`", '@', false, '`'},
};

TEST_F(Events, HotkeysSelectTheirZoneIgnoringTheCaseOfLetters) {
    for (const HotkeyCase& c : HotkeyCases) {
        SCOPED_TRACE(c.key);
        ClearZones();
        RegisterZone(10, 10, 100, 100, 4, NoHotkey);
        RegisterZone(200, 10, 300, 100, 9, c.hotkey);
        std::int16_t r = PollKey(c.key);
        EXPECT_EQ(r, c.hits ? 9 : Unmatched);
        ExpectEvent(-1, -1, 0, 0, c.ch);
        EXPECT_EQ(LastHitZone, c.hits ? 2 : -1);
    }
}

TEST_F(Events, LettersAboveTheAsciiRangeKeepTheirCase) {
    RegisterZone(10, 10, 100, 100, 3, 0xE0);
    EXPECT_EQ(ZoneByHotkey(0xC0), 0);
    EXPECT_EQ(ZoneByHotkey(0xE0), 3);
}

TEST_F(Events, TheByteOfNoHotkeySelectsNoZone) {
    RegisterZone(10, 10, 100, 100, 2, NoHotkey);
    EXPECT_EQ(ZoneByHotkey(NoHotkey), 0);
    sim::KeyDown(0xDE, 0xFF);  // a layout key that types byte 0xFF
    EXPECT_EQ(PollEvent(), Unmatched);
    ExpectEvent(-1, -1, 0, 0, 0xFF);
    sim::KeyUp(0xDE);
}

struct SpecialKey {
    const char* name;
    WORD vk;
    int scan;
};

const SpecialKey SpecialKeys[] = {
    {"Up", 0x26, 0x48},    {"Down", 0x28, 0x50},     {"Left", 0x25, 0x4B},  {"Right", 0x27, 0x4D},
    {"Home", 0x24, 0x47},  {"End", 0x23, 0x4F},      {"PgUp", 0x21, 0x49},  {"PgDn", 0x22, 0x51},
    {"Delete", 0x2E, 0x53}, {"F1", 0x70, 0x3B},      {"F10", 0x79, 0x44},   {"F12", 0x7B, 0x46},
};

TEST_F(Events, SpecialKeysGiveTheirScanCodeAndNoCharacter) {
    // A zone whose hotkey is 0 must not catch the keys that read as 0.
    RegisterZone(10, 10, 100, 100, 6, 0);
    for (const SpecialKey& k : SpecialKeys) {
        SCOPED_TRACE(k.name);
        sim::KeyDown(k.vk);
        EXPECT_EQ(PollEvent(), Unmatched);
        ExpectEvent(-1, -1, 0, k.scan, 0);
        EXPECT_EQ(ExtendedKey, k.scan);
        sim::KeyUp(k.vk);
    }
}

TEST_F(Events, AKeyWithoutACharacterReadsThePreviousOne) {
    EXPECT_EQ(PollKey("a"), Unmatched);
    EXPECT_EQ(LastEvent.charCode, 'a');
    // F13 has no scan code in the table and makes no character: it reads
    // the last character the window reported.
    sim::KeyDown(0x7C);
    EXPECT_EQ(PollEvent(), Unmatched);
    ExpectEvent(-1, -1, 0, 0, 'a');
    sim::KeyUp(0x7C);
    // Modifiers and Insert read as nothing, yet still count as an event.
    for (WORD vk : {WORD(VK_SHIFT), WORD(VK_CONTROL), WORD(VK_INSERT), WORD(0x14)}) {
        SCOPED_TRACE(vk);
        sim::KeyDown(vk);
        EXPECT_EQ(PollEvent(), Unmatched);
        ExpectEvent(-1, -1, 0, 0, 0);
        sim::KeyUp(vk);
    }
    // After a special key, ExtendedKey goes back to 0 for a plain one.
    sim::KeyDown(VK_LEFT);
    PollEvent();
    EXPECT_EQ(ExtendedKey, 0x4B);
    PollKey("b");
    EXPECT_EQ(ExtendedKey, 0);
    EXPECT_EQ(LastEvent.charCode, 'b');
}

TEST_F(Events, ReadKeyConsumesTheWholeKeyState) {
    Hold("q");
    ASSERT_TRUE(KeyPending());
    EXPECT_EQ(KeyTable['Q'], true);
    EXPECT_EQ(ReadKey(), 'q');
    EXPECT_EQ(LastKeyCode, 0);
    for (bool k : KeyTable) EXPECT_FALSE(k);
    // The key is still physically held, but it was read once.
    EXPECT_EQ(PollEvent(), NoEvent);
    ReleaseKeys();
}

struct ClickCase {
    int x;
    int y;
    std::int16_t result;
};

// The zone (100, 100)-(200, 150) id 5: its edges are outside.
const ClickCase ClickCases[] = {
    {150, 120, 5}, {101, 101, 5}, {199, 149, 5}, {100, 120, Unmatched}, {200, 120, Unmatched},
    {150, 100, Unmatched}, {150, 150, Unmatched}, {99, 99, Unmatched}, {400, 300, Unmatched},
};

TEST_F(Events, ClicksHitTheInsideOfAZoneOnly) {
    RegisterZone(100, 100, 200, 150, 5, NoHotkey);
    for (const ClickCase& c : ClickCases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        sim::MouseDown(c.x, c.y);
        // A held button is reported on every poll.
        for (int turn = 0; turn < 3; ++turn) {
            EXPECT_EQ(PollEvent(), c.result);
            ExpectEvent(static_cast<std::int16_t>(c.x), static_cast<std::int16_t>(c.y), 1, 0, 0);
        }
        sim::MouseUp(c.x, c.y);
        EXPECT_EQ(PollEvent(), NoEvent);
        ExpectEvent(-1, -1, 0, 0, 0);
    }
}

TEST_F(Events, OverlappingZonesGoToTheLowerEntry) {
    EXPECT_EQ(RegisterZone(0, 0, 300, 300, 7, NoHotkey), 1);
    EXPECT_EQ(RegisterZone(100, 100, 200, 200, 8, NoHotkey), 2);
    sim::MouseDown(150, 150);
    EXPECT_EQ(PollEvent(), 7);
    EXPECT_EQ(LastHitZone, 1);
    FreeZone(1);
    EXPECT_EQ(PollEvent(), 8);
    EXPECT_EQ(LastHitZone, 2);
    sim::MouseUp(150, 150);
    PollEvent();
}

TEST_F(Events, AClickDecidesOverAKeyInTheSamePoll) {
    RegisterZone(10, 10, 100, 100, 3, 'O');
    RegisterZone(200, 200, 300, 300, 4, NoHotkey);
    // A hotkey together with a click outside every zone: nothing matched.
    Hold("o");
    sim::MouseDown(500, 500);
    EXPECT_EQ(PollEvent(), Unmatched);
    ExpectEvent(500, 500, 1, 0, 'o');
    sim::MouseUp(500, 500);
    ReleaseKeys();
    // With the click on another zone, that zone wins.
    Hold("o");
    sim::MouseDown(250, 250);
    EXPECT_EQ(PollEvent(), 4);
    sim::MouseUp(250, 250);
    ReleaseKeys();
    // And the hotkey alone selects its zone.
    EXPECT_EQ(PollKey("O"), 3);
}

TEST_F(Events, AFreedEntryIsReusedFirstAndNeverMatched) {
    for (int i = 1; i <= 4; ++i)
        EXPECT_EQ(RegisterZone(static_cast<std::int16_t>(100 * i), 0, static_cast<std::int16_t>(100 * i + 50), 50,
                               static_cast<std::int16_t>(10 + i), static_cast<std::uint8_t>('a' + i)),
                  i);
    FreeZone(3);
    EXPECT_EQ(ZoneByHotkey('d'), 0);  // entry 3's hotkey
    EXPECT_EQ(LastHitZone, -1);
    sim::MouseDown(325, 25);          // inside entry 3
    EXPECT_EQ(PollEvent(), Unmatched);
    sim::MouseUp(325, 25);
    PollEvent();
    EXPECT_EQ(RegisterZone(600, 500, 700, 550, 20, 'z'), 3);
    EXPECT_EQ(HotZoneCount, 4);
    EXPECT_EQ(ZoneByHotkey('Z'), 20);
    EXPECT_EQ(LastHitZone, 3);
    EXPECT_EQ(RegisterZone(0, 500, 50, 550, 21, NoHotkey), 5);

    ClearZones();
    EXPECT_EQ(HotZoneCount, 0);
    EXPECT_EQ(ZoneByHotkey('b'), 0);
    EXPECT_EQ(RegisterZone(0, 0, 10, 10, 1, NoHotkey), 1);
}

TEST_F(Events, AnIdOfZeroOrAFullTableRegistersNothing) {
    EXPECT_EQ(RegisterZone(0, 0, 10, 10, 0, 'a'), 0);
    EXPECT_EQ(HotZoneCount, 0);
    for (int i = 1; i <= MaxHotZones; ++i) ASSERT_EQ(RegisterZone(0, 0, 10, 10, 1, NoHotkey), i);
    EXPECT_EQ(RegisterZone(20, 20, 30, 30, 2, 'k'), 0);
    EXPECT_EQ(HotZoneCount, MaxHotZones);
    EXPECT_EQ(ZoneByHotkey('k'), 0);
    FreeZone(MaxHotZones);
    EXPECT_EQ(RegisterZone(20, 20, 30, 30, 2, 'k'), MaxHotZones);
}

TEST_F(Events, TheRightButtonIsNoClick) {
    RegisterZone(0, 0, 799, 599, 1, NoHotkey);
    sim::MouseMove(300, 300);
    sim::Post(WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(300, 300));
    EXPECT_EQ(PollEvent(), NoEvent);
    EXPECT_EQ(PointerButtons, 2);
    ExpectEvent(-1, -1, 0, 0, 0);
    // Both held still read as the right button.
    sim::Post(WM_LBUTTONDOWN, MK_LBUTTON | MK_RBUTTON, MAKELPARAM(300, 300));
    EXPECT_EQ(PollEvent(), NoEvent);
    EXPECT_EQ(PointerButtons, 2);
    sim::Post(WM_RBUTTONUP, MK_LBUTTON, MAKELPARAM(300, 300));
    EXPECT_EQ(PollEvent(), 1);
    EXPECT_EQ(PointerButtons, 1);
    sim::Post(WM_LBUTTONUP, 0, MAKELPARAM(300, 300));
    EXPECT_EQ(PollEvent(), NoEvent);
    EXPECT_EQ(PointerButtons, 0);
}

TEST_F(Events, LastHitZoneOutlivesQuietPolls) {
    RegisterZone(10, 10, 100, 100, 3, NoHotkey);
    RegisterZone(110, 10, 200, 100, 4, NoHotkey);
    sim::MouseDown(150, 50);
    EXPECT_EQ(PollEvent(), 4);
    sim::MouseUp(150, 50);
    EXPECT_EQ(PollEvent(), NoEvent);
    EXPECT_EQ(LastHitZone, 2);
    // ZoneAtPointer needs the left button.
    EXPECT_EQ(ZoneAtPointer(), 0);
    EXPECT_EQ(LastHitZone, -1);
}

TEST_F(Events, PointerInHasExclusiveEdges) {
    sim::MouseMove(50, 60);
    UpdatePointer();
    EXPECT_TRUE(PointerIn(49, 59, 51, 61));
    EXPECT_FALSE(PointerIn(50, 59, 51, 61));
    EXPECT_FALSE(PointerIn(49, 60, 51, 61));
    EXPECT_FALSE(PointerIn(49, 59, 50, 61));
    EXPECT_FALSE(PointerIn(49, 59, 51, 60));
}

TEST_F(Events, WaitPointerReleaseReturnsOnceTheButtonIsUp) {
    sim::MouseDown(40, 40);
    UpdatePointer();
    ASSERT_EQ(PointerButtons, 1);
    std::string error;
    ASSERT_TRUE(sim::LoadScript("wait 80\nup 40 40\n", error)) << error;
    DWORD before = sim::Clock();
    WaitPointerRelease();
    EXPECT_EQ(PointerButtons, 0);
    EXPECT_GE(sim::Clock() - before, 80u);
    WaitPointerRelease();  // nothing held: returns at once
    EXPECT_EQ(PointerButtons, 0);
}

}  // namespace
