#!/usr/bin/env python3
"""Draws the installer's own small pictures and writes them as .img files
(headerless RGB565 rows, low byte first) into a folder.

The desktop's side-bar icons are 32 x 32: a door for Exit, four panes for
WindoWs and a question mark for Help, each with a lighter second picture."""
import os
import struct
import sys


def rgb565(r, g, b):
    return ((r & 0xF8) << 8) | ((g & 0xFC) << 3) | (b >> 3)


def lighter(c, amount=60):
    return tuple(min(255, v + amount) for v in c)


def write_img(path, width, height, pixel):
    with open(path, "wb") as f:
        for y in range(height):
            f.write(b"".join(struct.pack("<H", rgb565(*pixel(x, y))) for x in range(width)))


BACK = (58, 110, 165)  # the desktop colour, so the icons sit on it


def exit_icon(light):
    frame, door, knob = (90, 60, 30), (170, 110, 50), (250, 220, 80)
    if light:
        frame, door = lighter(frame), lighter(door)

    def px(x, y):
        if 8 <= x <= 23 and 3 <= y <= 28:
            if x in (8, 23) or y in (3, 28):
                return frame
            if x == 20 and 15 <= y <= 16:
                return knob
            return door
        return BACK
    return px


def windows_icon(light):
    panes = [(230, 60, 40), (60, 180, 60), (40, 110, 230), (250, 200, 40)]
    if light:
        panes = [lighter(p) for p in panes]

    def px(x, y):
        if 5 <= x <= 26 and 5 <= y <= 26:
            if x in (15, 16) or y in (15, 16):
                return (255, 255, 255)
            return panes[(x > 15) + 2 * (y > 15)]
        return BACK
    return px


QUESTION = [
    "..XXXX..",
    ".XX..XX.",
    ".....XX.",
    "....XX..",
    "...XX...",
    "...XX...",
    "........",
    "...XX...",
]


def help_icon(light):
    disc = (240, 240, 240) if not light else (255, 255, 200)
    mark = (30, 60, 150)

    def px(x, y):
        dx, dy = x - 15.5, y - 15.5
        if dx * dx + dy * dy <= 13.5 * 13.5:
            gx, gy = (x - 8) // 2, (y - 8) // 2
            if 0 <= gx < 8 and 0 <= gy < 8 and QUESTION[gy][gx] == "X":
                return mark
            return disc
        return BACK
    return px


ICONS = {
    "exit32.img": exit_icon(False),
    "Exit32a.img": exit_icon(True),
    "win32.img": windows_icon(False),
    "Win32a.img": windows_icon(True),
    "help32.img": help_icon(False),
    "help32a.img": help_icon(True),
}


def main(out):
    os.makedirs(out, exist_ok=True)
    for name, px in ICONS.items():
        write_img(os.path.join(out, name), 32, 32, px)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else ".")
