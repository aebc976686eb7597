#!/usr/bin/env python3
"""Makes vn.bin, the installer's Vietnamese 8 x 16 font: 256 glyphs of 16
bytes (one a row, top first, bit 7 the leftmost pixel).

Every byte that is not a Vietnamese letter keeps the glyph of the built-in
VGA font (graphics/builtin_font.cpp). The letters are the VGA base letter
with our own marks drawn on: hats (circumflex, breve), horns, the bar of
d, and the five tones (grave, hook, tilde, acute, dot below)."""
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
BUILTIN = os.path.join(HERE, "..", "..", "graphics", "builtin_font.cpp")

# Marks, top row first. A lowercase letter's x-height starts at row 5; a
# mark alone stands in rows 2-3 (the hook in 1-3), with row 4 left blank so
# that it never touches the letter. Over a hat (rows 2-3) the tone takes
# rows 0-1: to the hat's right for a circumflex, as Vietnamese is written,
# centred over a breve.
TONES = {
    "grave": [0x30, 0x18],
    "hook": [0x38, 0x0C, 0x18],
    "tilde": [0x76, 0xDC],
    "acute": [0x0C, 0x18],
}
TONES_BESIDE_HAT = {
    "grave": [0x0C, 0x06],
    "hook": [0x0E, 0x06],
    "tilde": [0x1A, 0x2C],
    "acute": [0x03, 0x06],
}
TONES_OVER_BREVE = {
    "grave": [0x30, 0x18],
    "hook": [0x1C, 0x0C],
    "tilde": [0x34, 0x58],
    "acute": [0x0C, 0x18],
}
CIRCUMFLEX = [0x38, 0x6C]
BREVE = [0x44, 0x38]

LOWER_VOWELS = {  # letter: (base, hat, horn)
    "a": ("a", None, False), "ă": ("a", BREVE, False), "â": ("a", CIRCUMFLEX, False),
    "e": ("e", None, False), "ê": ("e", CIRCUMFLEX, False),
    "i": ("i", None, False),
    "o": ("o", None, False), "ô": ("o", CIRCUMFLEX, False), "ơ": ("o", None, True),
    "u": ("u", None, False), "ư": ("u", None, True),
    "y": ("y", None, False),
}
TONE_ORDER = ["grave", "hook", "tilde", "acute", "dot"]

# Byte -> letter, as the code page fixes them.
PAGE = {0xA0: "ă", 0xA1: "â", 0xA2: "ê", 0xA3: "ô", 0xA4: "ơ", 0xA5: "ư", 0xA6: "đ",
        0xAC: "Ă", 0xAD: "Â", 0xAE: "Ê", 0xAF: "Ô", 0xB0: "Ơ", 0xB6: "Ư", 0xB7: "Đ",
        0xDF: ("o", "grave"), 0xEF: ("u", "grave")}


def runs(start, vowel, tones=TONE_ORDER):
    for i, t in enumerate(tones):
        PAGE[start + i] = (vowel, t)


runs(0xA7, "a")
runs(0xB1, "ă")
runs(0xBA, "â")
runs(0xCD, "e")
runs(0xD2, "ê")
runs(0xD7, "i", ["grave", "hook"])
runs(0xDC, "i", ["tilde", "acute", "dot"])
runs(0xE1, "o", ["hook", "tilde", "acute", "dot"])
runs(0xE5, "ô")
runs(0xEA, "ơ")
runs(0xF1, "u", ["hook", "tilde", "acute", "dot"])
runs(0xF5, "ư")
runs(0xFA, "y")


def load_builtin():
    text = open(BUILTIN).read()
    body = text[text.index("BuiltinFont[FontBytes] = {"):].split("};")[0]
    body = re.sub(r"//[^\n]*", "", body)
    values = [int(v, 16) for v in re.findall(r"0x([0-9A-Fa-f]{2})\b", body)]
    assert len(values) == 4096, len(values)
    return [values[i * 16:(i + 1) * 16] for i in range(256)]


def overlay(glyph, top, rows):
    for i, bits in enumerate(rows):
        if 0 <= top + i < 16:
            glyph[top + i] |= bits


def first_ink_row(glyph):
    return next(i for i, b in enumerate(glyph) if b)


def lower_letter(vga, letter, tone=None):
    if letter == "đ":
        g = list(vga[ord("d")])
        overlay(g, 4, [0x1E])
        return g
    base, hat, horn = LOWER_VOWELS[letter]
    g = list(vga[ord(base)])
    if base == "i" and tone is not None:
        for r in range(0, 5):  # dotless: the tone takes the dot's place
            g[r] = 0
    top = first_ink_row(g)  # the x-height, row 5 in the VGA font
    if horn:
        overlay(g, top - 1, [0x03, 0x02])
    if hat is not None:
        overlay(g, top - 3, hat)
    if tone == "dot":
        if base == "y":  # beside the tail, which fills the rows below
            overlay(g, 13, [0xC0])
        else:
            bottom = max(i for i, b in enumerate(g) if b)
            overlay(g, bottom + 2, [0x18])
    elif tone is not None:
        if hat is CIRCUMFLEX:
            marks = TONES_BESIDE_HAT[tone]
        elif hat is BREVE:
            marks = TONES_OVER_BREVE[tone]
        else:
            marks = TONES[tone]
        bottom_row = top - 4 if hat is not None else top - 2
        overlay(g, bottom_row - len(marks) + 1, marks)
    return g


# A capital is 10 rows high from row 2; to give its hat a blank row below,
# it loses one row (one of two equal rows where it has them) and moves down.
CAPITAL_DROP_ROW = {"A": 6, "E": 4, "O": 5}


def upper_letter(vga, letter):
    base = {"Ă": "A", "Â": "A", "Ê": "E", "Ô": "O", "Ơ": "O", "Ư": "U", "Đ": "D"}[letter]
    g = list(vga[ord(base)])
    if letter in ("Ă", "Â", "Ê", "Ô"):
        drop = CAPITAL_DROP_ROW[base]
        g = [0] + g[:drop] + g[drop + 1:]
        overlay(g, 0, BREVE if letter == "Ă" else CIRCUMFLEX)
    elif letter in ("Ơ", "Ư"):
        overlay(g, first_ink_row(g) - 1, [0x03, 0x02])
    elif letter == "Đ":
        overlay(g, first_ink_row(g) + 4, [0xF0])
    return g


def make(vga):
    font = [list(g) for g in vga]
    for byte, what in PAGE.items():
        if isinstance(what, tuple):
            font[byte] = lower_letter(vga, what[0], what[1])
        elif what.isupper():
            font[byte] = upper_letter(vga, what)
        else:
            font[byte] = lower_letter(vga, what)
    font[0xFF] = [0] * 16
    return font


def main(out):
    font = make(load_builtin())
    with open(out, "wb") as f:
        f.write(bytes(b for g in font for b in g))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "vn.bin")
