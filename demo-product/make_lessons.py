#!/usr/bin/env python3
"""Writes the demo product's lesson files, lesson01.dat to lesson06.dat,
into a folder: vocabulary lines (English, then Vietnamese in the code
page of the installer's font) with exercises, and a block of recorded
pronunciation samples (made-up sound data) that packs less well, about
3 MB in all, so that the installer's progress bar and slide show have work.
The same bytes every time.

    make_lessons.py OUT
"""
import os
import random
import sys

WORDS = [
    ("hello", b"xin ch\xa7o"), ("thank you", b"c\xa8m \xa4n"), ("mother", b"m\xd1"), ("father", b"b\xe8"),
    ("child", b"con"), ("water", b"n\xa5\xedc"), ("rice", b"c\xa4m"), ("house", b"nh\xa7"),
    ("school", b"tr\xa5\xeang h\xe4c"), ("book", b"s\xaach"), ("friend", b"b\xabn"), ("teacher", b"th\xbay gi\xaao"),
    ("one", b"m\xe9t"), ("two", b"hai"), ("three", b"ba"), ("ten", b"m\xa5\xeai"),
    ("to learn", b"h\xe4c"), ("to eat", b"\xa0n"), ("to go", b"\xa6i"), ("good", b"t\xe8t"),
]
TOPICS = [b"Greetings", b"Family", b"Food", b"Numbers", b"The town", b"Travel"]


def lesson(n):
    rng = random.Random(n)
    out = bytearray(b"MAVO lesson %02d: %s\r\n\r\n" % (n, TOPICS[n - 1]))
    while len(out) < 150_000:
        en, vn = rng.choice(WORDS)
        out += b"%-12s = %s\r\n" % (en.encode(), vn)
        if rng.random() < 0.2:
            out += b"  exercise %d: write \"%s\" three times\r\n" % (rng.randrange(1000), vn)
    # Sound samples: a slow wave with noise, 8-bit, about 350 KB.
    level = 128
    samples = bytearray()
    for i in range(350_000 + 20_000 * n):
        level += rng.randint(-6, 6) + (128 - level) // 16
        samples.append(max(0, min(255, level)))
    return bytes(out) + b"[sound]\r\n" + bytes(samples)


def main(out):
    os.makedirs(out, exist_ok=True)
    for n in range(1, 7):
        with open(os.path.join(out, "lesson%02d.dat" % n), "wb") as f:
            f.write(lesson(n))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else ".")
