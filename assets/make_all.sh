#!/usr/bin/env bash
# Makes every file of the installer's own that install media carry, into
# assets/media (or the folder given): the pictures, vn.bin and keytab.inp;
# and the review sheets: assets/fonts/vn-sheet.png (every glyph of vn.bin)
# and assets/pictures.png (the pictures put together as the installer does).
# Needs the native build's mavo-img (cmake --build --preset native).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
out=${1:-$here/media}
img=${MAVO_IMG:-$root/build/native/tools/mavo-img/mavo-img}
[ -x "$img" ] || { echo "make_all: $img is missing; build the native preset first" >&2; exit 1; }
mkdir -p "$out"
python3 "$here/make_pictures.py" "$out" --mavo-img "$img"
python3 "$here/fonts/make_vn_font.py" "$out/vn.bin"
python3 "$here/make_keytab.py" "$out/keytab.inp"
"$img" font2png --scale 3 "$out/vn.bin" "$here/fonts/vn-sheet.png" >/dev/null
python3 "$here/preview_pictures.py" "$out" "$here/pictures.png"
echo "make_all: $(ls "$out" | wc -l) files in $out"
