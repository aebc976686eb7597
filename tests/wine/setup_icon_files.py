#!/usr/bin/env python3
"""The icons of setup_icon_test.sh, and the icon read back from a Setup.exe.

  setup_icon_files.py make DIR          writes NAME.ico for every icon below
  setup_icon_files.py compare ICO EXE   the EXE's group icon and its images
                                        (read with wrestool) against ICO
"""
import struct
import subprocess
import sys
import zlib


def bitmap(w, h, bits=32):
    """A bitmap image as an icon holds it: its header (twice the height:
    the colours, then the mask), a palette at 8 bits, the colours, the mask."""
    palette = b""
    if bits == 8:
        palette = b"".join(struct.pack("<BBBB", i, 255 - i, i * 7 & 255, 0) for i in range(256))
        stride = (w + 3) & ~3
        colours = b"".join(bytes((x + y) * 3 & 255 for x in range(w)).ljust(stride, b"\0") for y in range(h))
    else:
        colours = b"".join(bytes((x * 8 & 255, y * 8 & 255, 128, 255)) for y in range(h) for x in range(w))
    mask = b"\0" * (((w + 31) // 32) * 4 * h)
    header = struct.pack("<IiiHHIIiiII", 40, w, 2 * h, 1, bits, 0, len(colours) + len(mask), 0, 0, 0, 0)
    return header + palette + colours + mask


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def png(w, h):
    rows = b"".join(b"\0" + b"".join(bytes((x & 255, y & 255, 64, 255)) for x in range(w)) for y in range(max(h, 1)))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def ico(images, offsets=None):
    """images: (width, height, colours, bits, data), 256 written as 0; the
    images follow the list in order unless offsets are given."""
    at = 6 + 16 * len(images)
    head, body = struct.pack("<HHH", 0, 1, len(images)), b""
    for i, (w, h, colours, bits, data) in enumerate(images):
        offset = at + len(body) if offsets is None else offsets[i]
        head += struct.pack("<BBBBHHII", w & 255, h & 255, colours, 0, 1, bits, len(data), offset)
        body += data
    return head + body


def bmp(n, bits=32):
    return (n, n, 0, bits, bitmap(n, n, bits))


ICONS = {
    "bmp1": ico([bmp(1)]),
    "bmp16_32": ico([bmp(16), bmp(32)]),
    "png256": ico([(256, 256, 0, 32, png(256, 256))]),
    "pal48": ico([bmp(48, 8)]),
    "many64": ico([bmp(n) for n in range(1, 65)]),
    # Refused ones.
    "png0": ico([(0, 0, 0, 32, png(0, 0))]),
    "in_header": ico([bmp(16)], offsets=[6]),
    "many65": ico([bmp(16)] * 65),
}


def resource(exe, *args):
    return subprocess.run(["wrestool", "-x", "--raw", *args, exe], check=True, capture_output=True).stdout


def compare(path, exe):
    data = open(path, "rb").read()
    groups = subprocess.run(["wrestool", "-l", "-t", "14", exe], check=True, capture_output=True, text=True).stdout
    if len(groups.splitlines()) != 1:
        return f"not one group icon in {exe}: {groups.strip()}"
    group = resource(exe, "-t", "14")
    count = struct.unpack_from("<H", data, 4)[0]
    if group[:6] != data[:6] or len(group) != 6 + 14 * count:
        return f"the group icon's header is {group[:6].hex()} ({len(group)} bytes), the file's {data[:6].hex()}"
    for i in range(count):
        entry = data[6 + 16 * i: 22 + 16 * i]
        size, offset = struct.unpack_from("<II", entry, 8)
        if group[6 + 14 * i: 18 + 14 * i] != entry[:12]:
            return f"image {i + 1}: the group lists {group[6 + 14 * i: 18 + 14 * i].hex()}, the file {entry[:12].hex()}"
        name = struct.unpack_from("<H", group, 18 + 14 * i)[0]
        if resource(exe, "-t", "3", "-n", str(name)) != data[offset:offset + size]:
            return f"image {i + 1} (icon {name}) is not the file's"
    print(f"{count} image(s), each as in the file")
    return None


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "make":
        for name, data in ICONS.items():
            with open(f"{sys.argv[2]}/{name}.ico", "wb") as f:
                f.write(data)
        return 0
    if len(sys.argv) == 4 and sys.argv[1] == "compare":
        why = compare(sys.argv[2], sys.argv[3])
        if why:
            print(why, file=sys.stderr)
            return 1
        return 0
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main())
