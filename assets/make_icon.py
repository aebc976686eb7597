#!/usr/bin/env python3
"""Draws the program icon, a 32 x 32 picture of a blue tile with a white M
and an orange underline, and writes it as a Windows .ico (one 32-bit image)."""
import struct
import sys

W = H = 32


def pixel(x, y):
    # Rounded tile with a border.
    inside = 1 <= x <= 30 and 1 <= y <= 30 and not ((x in (1, 30)) and (y in (1, 30)))
    if not inside:
        return (0, 0, 0, 0)
    if x in (1, 30) or y in (1, 30):
        return (20, 40, 90, 255)
    # The letter M: two uprights and a V between them.
    if 6 <= y <= 22:
        if 6 <= x <= 8 or 23 <= x <= 25:
            return (255, 255, 255, 255)
        t = y - 6
        if t <= 9 and (abs(x - (9 + t * 6 // 9)) <= 1 or abs(x - (22 - t * 6 // 9)) <= 1):
            return (255, 255, 255, 255)
    if 25 <= y <= 26 and 6 <= x <= 25:
        return (250, 160, 30, 255)
    return (58, 110, 165, 255)


def main(out):
    rows = []
    for y in range(H - 1, -1, -1):  # bottom-up, as in a DIB
        for x in range(W):
            r, g, b, a = pixel(x, y)
            rows.append(struct.pack("<BBBB", b, g, r, a))
    xor = b"".join(rows)
    and_mask = b"\x00" * (4 * H)  # 32 bits a row, all opaque (alpha decides)
    header = struct.pack("<IiiHHIIiiII", 40, W, H * 2, 1, 32, 0, len(xor) + len(and_mask), 0, 0, 0, 0)
    image = header + xor + and_mask
    ico = struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", W, H, 0, 0, 1, 32, len(image), 22) + image
    with open(out, "wb") as f:
        f.write(ico)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "app.ico")
