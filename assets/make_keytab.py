#!/usr/bin/env python3
"""Makes keytab.inp, the installer's keyboard table, in the code page of
vn.bin (the table of assets/fonts/make_vn_font.py).

    make_keytab.py OUT

The file: a heading; the Vietnamese alphabetical order, one letter a line
from "a" on, up to "[end]"; a heading; the Telex compose rules up to
"[end]", one a line: the two typed bytes, "=", the resulting byte. Lines
end in CR LF.

The rules run in file order over the whole text after every key, so the
rules that change a vowel's shape (aa -> a-circumflex) come before the
tone rules of the changed vowel: "a", "a", "s" gives a-circumflex-acute.
"""
import os
import sys
import unicodedata

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "fonts"))
import make_vn_font  # noqa: E402

MARKS = {"grave": "\u0300", "hook": "\u0309", "tilde": "\u0303", "acute": "\u0301", "dot": "\u0323"}
TONE_KEYS = [("f", "grave"), ("r", "hook"), ("x", "tilde"), ("s", "acute"), ("j", "dot")]
VOWELS = ["a", "ă", "â", "e", "ê", "i", "o", "ô", "ơ", "u", "ư", "y"]
SHAPES = [("aa", "â"), ("aw", "ă"), ("ee", "ê"), ("oo", "ô"), ("ow", "ơ"), ("uw", "ư"), ("dd", "đ"),
          ("AA", "Â"), ("AW", "Ă"), ("EE", "Ê"), ("OO", "Ô"), ("OW", "Ơ"), ("UW", "Ư"), ("DD", "Đ")]


def code_page():
    """Letter (one Unicode character) -> its byte in vn.bin."""
    page = {chr(b): b for b in range(0x20, 0x7F)}
    for byte, what in make_vn_font.PAGE.items():
        if isinstance(what, tuple):
            letter = unicodedata.normalize("NFC", what[0] + MARKS[what[1]])
        else:
            letter = what
        assert len(letter) == 1, what
        page[letter] = byte
    return page


def toned(vowel, tone):
    return unicodedata.normalize("NFC", vowel + MARKS[tone])


def alphabet():
    """The Vietnamese order of letters: each base letter, then its shaped
    forms, each followed by its five tones; the Latin letters Vietnamese
    does not use keep their places."""
    order = []
    for base in "abcdefghijklmnopqrstuvwxyz":
        family = {"a": ["a", "ă", "â"], "d": ["d", "đ"], "e": ["e", "ê"], "o": ["o", "ô", "ơ"],
                  "u": ["u", "ư"]}.get(base, [base])
        for letter in family:
            order.append(letter)
            if letter in VOWELS:
                order += [toned(letter, t) for _, t in TONE_KEYS]
    return order


def rules():
    out = [(seq, result) for seq, result in SHAPES]
    for v in VOWELS:
        for key, tone in TONE_KEYS:
            out.append((v + key, toned(v, tone)))
    return out


def make():
    page = code_page()

    def enc(s):
        return bytes(page[ch] for ch in s)
    lines = [b"MAVO keyboard table: the alphabetical order"]
    lines += [enc(letter) for letter in alphabet()]
    lines += [b"[end]", b"Compose rules (Telex): two keys = one letter"]
    lines += [enc(seq) + b"=" + enc(result) for seq, result in rules()]
    lines += [b"[end]"]
    return b"".join(line + b"\r\n" for line in lines)


def main(out):
    with open(out, "wb") as f:
        f.write(make())


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "keytab.inp")
