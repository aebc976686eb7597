// The SDL device's keyboard: SDL's keys as Windows' virtual keys, and the
// ANSI code page 1252 that the program's characters are in.
#include "platform/standin/sdl/sdl_parts.h"

namespace {

// The characters of bytes 0x80 to 0x9F in the ANSI code page 1252, 0 where
// the code page has none; the other bytes are their own code points.
constexpr std::uint16_t Cp1252High[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                          0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                          0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                          0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

}  // namespace

// The reverse of AnsiCodePoint, found by a linear search of the table: 0x2122 stands at index 25,
// so it gives 0x80 + 25 = 0x99. Callers must test for -1 before narrowing the result to a char.
int sdl::AnsiByte(std::uint32_t cp) {
    // Code points 0x80 to 0x9F are held back from this shortcut because those bytes mean other
    // characters in the code page. The table holds no value that low, so they end at -1.
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<int>(cp);
    for (int i = 0; i < 32; ++i)
        if (Cp1252High[i] != 0 && Cp1252High[i] == cp) return 0x80 + i;
    return -1;
}


// A result of 0 is ambiguous: byte 0 gives it as its own code point, and so does an unassigned
// byte such as 0x81.
std::uint32_t sdl::AnsiCodePoint(unsigned char byte) {
    return byte >= 0x80 && byte < 0xA0 ? Cp1252High[byte - 0x80] : byte;
}

// The layout's symbol is tried before the key's position, so letters follow the user's keyboard:
// on a French layout the key at the position of Q has the symbol a and gives 'A'.
WORD sdl::VirtualKey(const SDL_Keysym& ks) {
    SDL_Keycode k = ks.sym;
    if (k >= SDLK_a && k <= SDLK_z) return static_cast<WORD>('A' + (k - SDLK_a));
    if (k >= SDLK_0 && k <= SDLK_9) return static_cast<WORD>('0' + (k - SDLK_0));
    // From here the position decides. This serves layouts whose symbols are not Latin letters or
    // plain digits, such as a Cyrillic one or the French top row.
    SDL_Scancode s = ks.scancode;
    if (s >= SDL_SCANCODE_A && s <= SDL_SCANCODE_Z) return static_cast<WORD>('A' + (s - SDL_SCANCODE_A));
    // SDL numbers the digit positions 1 to 9 and then 0, so 0 cannot join this range and has its
    // own case below.
    if (s >= SDL_SCANCODE_1 && s <= SDL_SCANCODE_9) return static_cast<WORD>('1' + (s - SDL_SCANCODE_1));
    if (s >= SDL_SCANCODE_F1 && s <= SDL_SCANCODE_F12) return static_cast<WORD>(VK_F1 + (s - SDL_SCANCODE_F1));
    // SDL's codes for F13 to F24 do not follow on from F12, hence a second range; it yields 0x7C
    // to 0x87.
    if (s >= SDL_SCANCODE_F13 && s <= SDL_SCANCODE_F24) return static_cast<WORD>(0x7C + (s - SDL_SCANCODE_F13));
    bool numLock = (ks.mod & KMOD_NUM) != 0;
    // With Num Lock on, keypad 5 gives 0x61 + 4 = 0x65. With it off, these keys fall through to
    // the navigation cases in the switch.
    if (s >= SDL_SCANCODE_KP_1 && s <= SDL_SCANCODE_KP_9 && numLock)
        return static_cast<WORD>(0x61 + (s - SDL_SCANCODE_KP_1));
    switch (s) {
    case SDL_SCANCODE_0: return '0';
    case SDL_SCANCODE_RETURN: return VK_RETURN;
    case SDL_SCANCODE_KP_ENTER: return VK_RETURN;
    case SDL_SCANCODE_ESCAPE: return VK_ESCAPE;
    case SDL_SCANCODE_BACKSPACE: return VK_BACK;
    case SDL_SCANCODE_TAB: return VK_TAB;
    case SDL_SCANCODE_SPACE: return VK_SPACE;
    // Punctuation goes by position alone, with the codes a US layout gives, whatever character the
    // user's layout prints there.
    case SDL_SCANCODE_MINUS: return 0xBD;
    case SDL_SCANCODE_EQUALS: return 0xBB;
    case SDL_SCANCODE_LEFTBRACKET: return 0xDB;
    case SDL_SCANCODE_RIGHTBRACKET: return 0xDD;
    case SDL_SCANCODE_BACKSLASH: return 0xDC;
    case SDL_SCANCODE_NONUSHASH: return 0xDC;
    case SDL_SCANCODE_SEMICOLON: return 0xBA;
    case SDL_SCANCODE_APOSTROPHE: return 0xDE;
    case SDL_SCANCODE_GRAVE: return 0xC0;
    case SDL_SCANCODE_COMMA: return 0xBC;
    case SDL_SCANCODE_PERIOD: return 0xBE;
    case SDL_SCANCODE_SLASH: return 0xBF;
    case SDL_SCANCODE_NONUSBACKSLASH: return 0xE2;
    case SDL_SCANCODE_CAPSLOCK: return 0x14;
    case SDL_SCANCODE_PRINTSCREEN: return 0x2C;
    case SDL_SCANCODE_SCROLLLOCK: return 0x91;
    case SDL_SCANCODE_PAUSE: return 0x13;
    case SDL_SCANCODE_INSERT: return VK_INSERT;
    case SDL_SCANCODE_HOME: return VK_HOME;
    case SDL_SCANCODE_PAGEUP: return VK_PRIOR;
    case SDL_SCANCODE_DELETE: return VK_DELETE;
    case SDL_SCANCODE_END: return VK_END;
    case SDL_SCANCODE_PAGEDOWN: return VK_NEXT;
    case SDL_SCANCODE_RIGHT: return VK_RIGHT;
    case SDL_SCANCODE_LEFT: return VK_LEFT;
    case SDL_SCANCODE_DOWN: return VK_DOWN;
    case SDL_SCANCODE_UP: return VK_UP;
    case SDL_SCANCODE_NUMLOCKCLEAR: return 0x90;
    case SDL_SCANCODE_KP_DIVIDE: return 0x6F;
    case SDL_SCANCODE_KP_MULTIPLY: return 0x6A;
    case SDL_SCANCODE_KP_MINUS: return 0x6D;
    case SDL_SCANCODE_KP_PLUS: return 0x6B;
    case SDL_SCANCODE_KP_0: return numLock ? 0x60 : VK_INSERT;
    case SDL_SCANCODE_KP_PERIOD: return numLock ? 0x6E : VK_DELETE;
    case SDL_SCANCODE_KP_1: return VK_END;
    case SDL_SCANCODE_KP_2: return VK_DOWN;
    case SDL_SCANCODE_KP_3: return VK_NEXT;
    case SDL_SCANCODE_KP_4: return VK_LEFT;
    case SDL_SCANCODE_KP_5: return 0x0C;  // VK_CLEAR
    case SDL_SCANCODE_KP_6: return VK_RIGHT;
    case SDL_SCANCODE_KP_7: return VK_HOME;
    case SDL_SCANCODE_KP_8: return VK_UP;
    case SDL_SCANCODE_KP_9: return VK_PRIOR;
    case SDL_SCANCODE_APPLICATION: return 0x5D;
    // Both sides share one code, as in Windows' key messages. For Ctrl and Alt, Extended still
    // tells right from left.
    case SDL_SCANCODE_LSHIFT:
    case SDL_SCANCODE_RSHIFT: return VK_SHIFT;
    case SDL_SCANCODE_LCTRL:
    case SDL_SCANCODE_RCTRL: return VK_CONTROL;
    case SDL_SCANCODE_LALT:
    case SDL_SCANCODE_RALT: return VK_MENU;
    case SDL_SCANCODE_LGUI: return 0x5B;
    case SDL_SCANCODE_RGUI: return 0x5C;
    default: return 0;
    }
}

// Separates keys that VirtualKey merges: Home and keypad 7 without Num Lock both give VK_HOME, but
// just the first is extended; likewise keypad Enter against Return.
bool sdl::Extended(SDL_Scancode s) {
    switch (s) {
    case SDL_SCANCODE_INSERT: case SDL_SCANCODE_DELETE: case SDL_SCANCODE_HOME: case SDL_SCANCODE_END:
    case SDL_SCANCODE_PAGEUP: case SDL_SCANCODE_PAGEDOWN: case SDL_SCANCODE_LEFT: case SDL_SCANCODE_RIGHT:
    case SDL_SCANCODE_UP: case SDL_SCANCODE_DOWN: case SDL_SCANCODE_RCTRL: case SDL_SCANCODE_RALT:
    case SDL_SCANCODE_KP_ENTER: case SDL_SCANCODE_KP_DIVIDE: case SDL_SCANCODE_NUMLOCKCLEAR:
        return true;
    default:
        return false;
    }
}

// The character of a key that SDL's text input does not bring: control
// characters, as TranslateMessage makes them; -1 for the others.
int sdl::ControlChar(const SDL_Keysym& ks, WORD vk) {
    bool ctrl = (ks.mod & KMOD_CTRL) != 0, alt = (ks.mod & KMOD_ALT) != 0;
    // Ctrl+C gives 'C' - 'A' + 1 = 3, with or without Shift. Alt is ruled out because AltGr can
    // arrive as Ctrl+Alt and then types an ordinary character.
    if (ctrl && !alt && vk >= 'A' && vk <= 'Z') return vk - 'A' + 1;
    switch (vk) {
    // Unlike the letters, these cases ignore Alt: Ctrl turns Return into a line feed even while
    // Alt is held.
    case VK_RETURN: return ctrl ? 10 : 13;
    case VK_BACK: return ctrl ? 127 : 8;
    case VK_TAB: return ctrl ? -1 : 9;
    case VK_ESCAPE: return 27;
    default: return -1;
    }
}
