#!/usr/bin/env python3
"""Draws mavo.ico, the demo product's icon: the maker's round mark (a blue
disc with an orange arc and a white M) at 16, 32 and 48 pixels, written as
one Windows icon by ImageMagick.

    make_icon.py [OUT.ico]
"""
import os
import shutil
import subprocess
import sys
import tempfile

try:
    from PIL import Image, ImageDraw, ImageFont
except ImportError:
    if os.path.exists("/usr/bin/python3") and os.path.realpath(sys.executable) != os.path.realpath("/usr/bin/python3"):
        os.execv("/usr/bin/python3", ["/usr/bin/python3"] + sys.argv)
    sys.exit("make_icon: needs Pillow (Debian: python3-pil)")

HERE = os.path.dirname(os.path.abspath(__file__))
BOLD = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"


def mark(size):
    k = 8
    n = size * k
    img = Image.new("RGBA", (n, n), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    d.ellipse((0, 0, n - 1, n - 1), fill=(255, 255, 255, 255))
    pad = max(k, n // 16)
    d.ellipse((pad, pad, n - 1 - pad, n - 1 - pad), fill=(0, 84, 227, 255))
    d.pieslice((pad, pad, n - 1 - pad, n - 1 - pad), 200, 340, fill=(255, 170, 40, 255))
    font = ImageFont.truetype(BOLD, int(n * 0.5))
    d.text((n / 2, n * 0.56), "M", font=font, fill=(255, 255, 255, 255), anchor="mm")
    return img.resize((size, size), Image.BOX)


def main(out):
    work = tempfile.mkdtemp(prefix="mavo-icon-")
    try:
        pngs = []
        for size in (16, 32, 48):
            p = os.path.join(work, "%d.png" % size)
            mark(size).save(p)
            pngs.append(p)
        subprocess.run([shutil.which("convert") or "convert"] + pngs + [out], check=True)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "mavo.ico"))
