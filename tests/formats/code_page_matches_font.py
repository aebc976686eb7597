#!/usr/bin/env python3
"""The font's code page is written twice: in the C++ that converts texts
(codec/vn_codepage.cpp) and in the generator that draws vn.bin
(assets/fonts/make_vn_font.py). Each byte from 80 to FF must show the same
letter in both: the generator's letter where it draws one, else the VGA
glyph it keeps, which is code page 437 (Python's own codec is the oracle).

  code_page_matches_font.py VN_CODEPAGE_DUMP MAKE_VN_FONT_PY
"""
import importlib.util
import subprocess
import sys
import unicodedata

MARKS = {"grave": "\u0300", "hook": "\u0309", "tilde": "\u0303", "acute": "\u0301", "dot": "\u0323"}


def generator_page(path):
    spec = importlib.util.spec_from_file_location("make_vn_font", path)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    page = {}
    for byte, what in module.PAGE.items():
        if isinstance(what, tuple):
            what = unicodedata.normalize("NFC", what[0] + MARKS[what[1]])
        page[byte] = what
    return page


def main(dump, generator):
    page = generator_page(generator)
    out = subprocess.run([dump], capture_output=True, text=True, check=True).stdout
    cpp = {}
    for line in out.splitlines():
        byte, hexed = line.split(" ")
        cpp[int(byte, 16)] = bytes.fromhex(hexed).decode("utf-8")
    faults = []
    for b in range(0x80, 0x100):
        want = page.get(b, bytes([b]).decode("cp437"))
        source = "the generator's letter" if b in page else "code page 437 (the VGA glyph the generator keeps)"
        got = cpp.get(b, "")
        if got != want:
            shown = " ".join(f"U+{ord(c):04X}" for c in got) or "nothing"
            faults.append(f"{b:02X}: C++ {got!r} ({shown}), {source} {want!r} (U+{ord(want):04X})")
    for fault in faults:
        print(fault)
    print(f"code page: {128 - len(faults)} of 128 bytes alike, {len(page)} of them Vietnamese letters")
    return 1 if faults else 0


if __name__ == "__main__":
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        sys.exit(64)
    sys.exit(main(sys.argv[1], sys.argv[2]))
