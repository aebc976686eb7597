#!/usr/bin/env python3
"""What a walk through the installer leaves on disk, and what the installed
product shows.

  check_install.py WALK ROOT_OF_C DESKTOP PAYLOAD PAYLOAD_BIG
      WALK is install, welcome-cancel, check-timeout or cancel-copy; ROOT_OF_C
      the folder that is drive C:, DESKTOP the user's desktop folder.
  check_install.py product SHOT.ppm VN.BIN
      the screenshot shows mavo.exe's window with the typed name and the
      place drawn in the font VN.BIN, pixel for pixel.

Exit code 0 when everything holds; otherwise 1 with a line for each fault.
"""
import os
import subprocess
import sys

TYPED_NAME = b"L\xa2 Th\xde Ho\xa7"       # "Lee Thij Hoaf" in Telex: Le^ Thi. Hoa`
DEFAULT_NAME = b"Nguy\xd4n V\xa0n An"     # the build's default name
DEFAULT_PLACE = b"H\xa7 N\xe9i"

faults = []


def fault(text):
    faults.append(text)
    print("check_install: " + text, file=sys.stderr)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def same_files(folder, payload, names):
    for name in names:
        got = os.path.join(folder, name)
        if not os.path.isfile(got):
            fault("%s is missing" % got)
        elif read(got) != read(os.path.join(payload, name)):
            fault("%s differs from the payload's %s (%d bytes, wanted %d)" %
                  (got, name, os.path.getsize(got), os.path.getsize(os.path.join(payload, name))))


def userinfo(folder, name, place):
    path = os.path.join(folder, "userinfo.inp")
    want = b"[User]\r\n" + name + b"\r\n" + place + b"\r\n[end]\r\n"
    if not os.path.isfile(path):
        fault("%s is missing" % path)
    elif read(path) != want:
        fault("%s holds %r, wanted %r" % (path, read(path), want))


def lnkinfo(path):
    """The "Name : value" lines of Debian's lnkinfo (liblnk-utils) on path."""
    try:
        out = subprocess.run(["lnkinfo", path], capture_output=True, check=False).stdout
    except FileNotFoundError:
        fault("lnkinfo is missing: install the Debian package liblnk-utils")
        return {}
    fields = {}
    for line in out.decode("utf-8", "replace").splitlines():
        key, sep, value = line.strip("\t").partition(": ")
        if sep:
            fields[key.rstrip("\t ")] = value
    return fields


def shortcut(desktop, dest):
    path = os.path.join(desktop, "MAVO.lnk")
    if not os.path.isfile(path):
        fault("no shortcut %s" % path)
        return
    info = lnkinfo(path)
    want = {
        "Local path": dest + "\\mavo.exe",
        "Working directory": dest,
        "Icon location": dest + "\\mavo.ico",
        "Description": "MAVO",
    }
    for key, value in want.items():
        if info.get(key) != value:
            fault("%s: %s is %r, wanted %r" % (path, key, info.get(key), value))


def nothing_installed(root, desktop):
    for folder in ("mavo", "Games"):
        if os.path.exists(os.path.join(root, folder)):
            fault("%s exists, but nothing should have been installed" % os.path.join(root, folder))
    if os.path.exists(os.path.join(desktop, "MAVO.lnk")):
        fault("a shortcut was made on %s" % desktop)


def walk(kind, root, desktop, payload, payload_big):
    if kind == "install":
        folder = os.path.join(root, "Games")
        names = sorted(os.listdir(payload))
        same_files(folder, payload, names)
        userinfo(folder, TYPED_NAME, DEFAULT_PLACE)
        extra = set(os.listdir(folder)) - set(names) - {"userinfo.inp"} if os.path.isdir(folder) else set()
        if extra:
            fault("stray files in %s: %s" % (folder, ", ".join(sorted(extra))))
        shortcut(desktop, "C:\\Games")
        if os.path.exists(os.path.join(root, "mavo")):
            fault("the default folder %s was made too" % os.path.join(root, "mavo"))
    elif kind in ("welcome-cancel", "check-timeout"):
        nothing_installed(root, desktop)
    elif kind == "cancel-copy":
        folder = os.path.join(root, "mavo")
        # The file being copied when Cancel was seen is either whole or not
        # there at all (the unpacker drops what it stopped part way); no
        # file after it, no temporary file.
        big = os.path.join(folder, "big.dat")
        if os.path.exists(big):
            same_files(folder, payload_big, ["big.dat"])
            print("check_install: the large file is there, whole")
        else:
            print("check_install: the large file was dropped whole, no part of it left")
        userinfo(folder, DEFAULT_NAME, DEFAULT_PLACE)
        if os.path.isdir(folder):
            extra = set(os.listdir(folder)) - {"big.dat", "userinfo.inp"}
            if extra:
                fault("after the cancel %s also holds %s" % (folder, ", ".join(sorted(extra))))
        if os.path.exists(os.path.join(desktop, "MAVO.lnk")):
            fault("a shortcut was made although the answer was No")
    else:
        fault("no walk named %s" % kind)


def read_ppm(path):
    data = read(path)
    fields = []
    pos = 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        start = pos
        while not data[pos:pos + 1].isspace():
            pos += 1
        fields.append(data[start:pos])
    if fields[0] != b"P6" or fields[3] != b"255":
        raise ValueError("not a binary PPM with 8-bit channels")
    return int(fields[1]), int(fields[2]), data[pos + 1:]


def product(shot, font_path):
    width, height, px = read_ppm(shot)
    font = read(font_path)
    title = bytes((0x00, 0x54, 0xE3))  # the window's title band, from its client's top-left pixel
    at = px.find(title)
    while at >= 0 and at % 3 != 0:
        at = px.find(title, at + 1)
    if at < 0:
        print("no window of mavo.exe on the screen")
        return 1
    ox, oy = (at // 3) % width, (at // 3) // width
    blue = bytes((0x00, 0x00, 0xBF))
    for text, (tx, ty) in ((TYPED_NAME, (24, 148)), (DEFAULT_PLACE, (24, 196))):
        wrong = 0
        for i, ch in enumerate(text):
            glyph = font[16 * ch:16 * ch + 16]
            for r in range(32):
                for c in range(16):
                    x, y = ox + tx + 16 * i + c, oy + ty + r
                    if x >= width or y >= height:
                        wrong += 1
                        continue
                    ink = glyph[r // 2] & (0x80 >> (c // 2))
                    p = (y * width + x) * 3
                    if (px[p:p + 3] == blue) != bool(ink):
                        wrong += 1
        if wrong:
            print("%d pixels of %r wrong at the window's (%d, %d), its client at (%d, %d)" %
                  (wrong, text, tx, ty, ox, oy))
            return 1
    print("the typed name %r and the place %r drawn pixel for pixel, the window's client at (%d, %d)" %
          (TYPED_NAME, DEFAULT_PLACE, ox, oy))
    return 0


def main(argv):
    if len(argv) == 4 and argv[1] == "product":
        return product(argv[2], argv[3])
    if len(argv) != 6:
        print(__doc__, file=sys.stderr)
        return 2
    walk(argv[1], argv[2], argv[3], argv[4], argv[5])
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
