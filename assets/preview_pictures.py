#!/usr/bin/env python3
"""Shows the installer's pictures put together the way the installer puts
them together (a window built from form.img, its close box and help icon,
buttons stretched from their faces, the page icons, the logo and a slide),
so that the look can be judged before the pages run.

    preview_pictures.py MEDIA OUT.png
"""
import os
import struct
import sys

try:
    from PIL import Image
except ImportError:
    if os.path.exists("/usr/bin/python3") and os.path.realpath(sys.executable) != os.path.realpath("/usr/bin/python3"):
        os.execv("/usr/bin/python3", ["/usr/bin/python3"] + sys.argv)
    sys.exit("preview_pictures: needs Pillow (Debian: python3-pil)")

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_pictures  # noqa: E402


def read_img(media, name, w, h):
    data = open(os.path.join(media, name), "rb").read()
    v = struct.unpack("<%dH" % (w * h), data[: 2 * w * h])
    return [list(v[r * w:(r + 1) * w]) for r in range(h)]


def colour(v):
    r, g, b = (v >> 11) & 31, (v >> 5) & 63, v & 31
    return (r << 3 | r >> 2, g << 2 | g >> 4, b << 3 | b >> 2)


class Screen:
    def __init__(self, w, h, back):
        self.img = Image.new("RGB", (w, h), colour(back))
        self.px = self.img.load()

    def put(self, x, y, v):
        if 0 <= x < self.img.width and 0 <= y < self.img.height:
            self.px[x, y] = colour(v)

    def fill(self, x1, y1, x2, y2, v):
        for y in range(y1, y2 + 1):
            for x in range(x1, x2 + 1):
                self.put(x, y, v)

    def text(self, x, y, s, v):
        for i, ch in enumerate(s.encode("latin-1")):
            for r in range(16):
                bits = make_pictures.VGA[ch * 16 + r]
                for c in range(8):
                    if bits & (0x80 >> c):
                        self.put(x + 8 * i + c, y + r, v)


def draw_form(s, m, x1, y1, x2, y2, title):
    w, h = x2 - x1, y2 - y1
    P = read_img(m, "form.img", 42, 75)
    s.fill(x1, y1 + 5, x2 - 2, y2, 0xEF5B)
    for r in range(24):
        for c in range(11):
            if P[r][c]:
                s.put(x1 + c, y1 + r, P[r][c])
        for c in range(10, w - 9):
            s.put(x1 + c, y1 + r, P[r][11])
        for c in range(1, 11):
            if P[r][42 - c]:
                s.put(x2 - c, y1 + r, P[r][42 - c])
    for r in range(23, h - 2):
        for c in range(4):
            s.put(x1 + c, y1 + r, P[25][c])
            s.put(x2 - 1 - c, y1 + r, P[25][41 - c])
    for i, r in enumerate(range(h - 3, h + 1)):
        row = P[71 + i]
        for c in range(5):
            s.put(x1 + c, y1 + r, row[c])
        for c in range(4, w - 2):
            s.put(x1 + c, y1 + r, row[11])
        for k in range(5):
            s.put(x2 - 5 + k, y1 + r, row[37 + k])
    s.text(x1 + 10, y1 + 4, title, 0xFFFF)
    C = read_img(m, "close.img", 16, 16)
    H = read_img(m, "HELP16.img", 16, 16)
    for r in range(16):
        for c in range(16):
            s.put(x2 - 21 + c, y1 + 5 + r, C[r][c])
            if H[r][c] != 0xCE79:
                s.put(x2 - 41 + c, y1 + 5 + r, H[r][c])


def draw_button(s, m, x, y, caption, face="butt.img"):
    W = 83 if face == "butt.img" else 75
    P = read_img(m, face, W, 23)
    n = len(caption)
    w, h = 9 * n + 20, 24
    s.fill(x, y + 5, x + w - 2, y + h, 0xFFFF)
    for r in range(5):
        if r >= 1:
            for c in range(1, 11):
                s.put(x + c, y + r, P[r][c])
        for c in range(10, w - 9):
            s.put(x + c, y + r, P[r][11])
        if r >= 1:
            for c in range(1, 10):
                s.put(x + w - c, y + r, P[r][W - c])
    for r in range(4, h - 2):
        for c in range(4):
            s.put(x + c, y + r, P[5][c])
            s.put(x + w - 1 - c, y + r, P[5][W - 1 - c])
    for r in range(h - 3, h + 1):
        row = P[18 + r - 21]
        for c in range(5):
            s.put(x + c, y + r, row[c])
        for c in range(4, w - 2):
            s.put(x + c, y + r, row[11])
        for k in range(5):
            if not (k == 4 and r == 24):
                s.put(x + w - 5 + k, y + r, row[W - 5 + k])
    s.text(x + 10 + n // 2, y + 6, caption, 0)


def draw_img(s, m, x, y, w, h, name, key):
    P = read_img(m, name, w, h)
    for r in range(h):
        for c in range(w):
            if P[r][c] != key:
                s.put(x + 1 + c, y + 5 + r if key == 0 else y + 1 + r, P[r][c])


def main(media, out):
    s = Screen(800, 600, 0x3B74)
    slide = Image.open(os.path.join(media, "mavo.gif")).convert("RGB")
    s.fill(45, 45, 550, 350, 0xFFFF)
    s.img.paste(slide, (50, 50))
    draw_form(s, media, 160, 360, 580, 540, "Welcome")
    draw_img(s, media, 180, 400, 48, 48, "setup.img", 0)
    s.text(240, 400, "Welcome to the MAVO program.", 0x0017)
    draw_button(s, media, 300, 500, "Cancel")
    draw_button(s, media, 400, 500, " Next ", "butt1.img")
    draw_form(s, media, 600, 60, 780, 200, "Licence")
    P = read_img(media, "user3232.img", 32, 32)
    for r in range(32):
        for c in range(32):
            if P[r][c] != 0xC719:
                s.put(610 + c, 100 + r, P[r][c])
    draw_img(s, media, 660, 96, 48, 48, "Copy.img", 0)
    draw_button(s, media, 650, 160, "  Ok  ", "butt-def.img")
    logo = Image.open(os.path.join(media, "logo.gif"))
    lp = logo.load()
    pal = logo.getpalette()
    for y in range(logo.height):
        for x in range(logo.width):
            i = lp[x, y]
            if i != 23:
                s.img.putpixel((599 + x, 539 + y), tuple(pal[3 * i:3 * i + 3]))
    s.img.resize((1600, 1200), Image.NEAREST).save(out)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
