#!/usr/bin/env python3
"""Checks a made vn.bin against its code page: the bytes that keep the VGA
font keep it exactly, every letter byte differs from VGA and from every
other letter, and FF is blank."""
import os
import re
import sys

src, font_file = sys.argv[1], sys.argv[2]
text = open(os.path.join(src, "graphics", "builtin_font.cpp")).read()
body = re.sub(r"//[^\n]*", "", text[text.index("BuiltinFont[FontBytes] = {"):].split("};")[0])
vga = bytes(int(v, 16) for v in re.findall(r"0x([0-9A-Fa-f]{2})\b", body))
font = open(font_file, "rb").read()
assert len(font) == 4096, f"vn.bin has {len(font)} bytes"

kept = set(range(0x00, 0xA0)) | {0xB8, 0xB9, 0xE0, 0xF0} | set(range(0xBF, 0xCD)) | set(range(0xD9, 0xDC))
letters = [b for b in range(0xA0, 0xFF) if b not in kept]
glyph = lambda f, b: f[b * 16:(b + 1) * 16]
errors = [f"{b:02X} differs from the VGA glyph" for b in sorted(kept) if glyph(font, b) != glyph(vga, b)]
errors += [f"{b:02X} is still the VGA glyph" for b in letters if glyph(font, b) == glyph(vga, b)]
seen = {}
for b in letters:
    g = glyph(font, b)
    if g in seen:
        errors.append(f"{b:02X} looks like {seen[g]:02X}")
    seen[g] = b
if glyph(font, 0xFF) != bytes(16):
    errors.append("FF is not blank")
if errors:
    sys.exit("vn.bin: " + "; ".join(errors))
print(f"vn.bin: {len(letters)} letters, {len(kept)} VGA glyphs kept")
