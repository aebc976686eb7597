#!/bin/sh
# The demo under Wine, as ./demo --wine runs it without a display: media
# made by mavo-media with the real Setup.exe and mavo.exe, a whole install
# answered by keys, then the installed mavo.exe, which must show the name
# and place of userinfo.inp. Skipped (77) without the win32 build or Wine.
set -eu
src=$1 work=$2 media_tool=$3
setup=$src/build/win32/Setup.exe
mavo=$src/build/win32/demo-product/mavo.exe
if [ ! -f "$setup" ] || [ ! -f "$mavo" ] || ! command -v wine >/dev/null 2>&1; then
  echo "skipped: needs build/win32 (Setup.exe, mavo.exe) and Wine"
  exit 77
fi
rm -rf "$work"
mkdir -p "$work/payload" "$work/drive"
cp "$mavo" "$src/demo-product/mavo.ico" "$src/demo-product/readme.txt" "$work/payload/"
head -c 200000 /dev/urandom >"$work/payload/lesson01.dat"
"$media_tool" --payload "$work/payload" --out "$work/media" --setup "$setup" >/dev/null
MAVO_WINE_PACE=${MAVO_WINE_PACE:-4} "$src/demo-product/wine_install.sh" "$work/media" "$work/drive" "$work/shots"
for f in mavo.exe mavo.ico readme.txt lesson01.dat; do
  cmp "$work/payload/$f" "$work/drive/mavo/$f" || { echo "$f was not installed as it is"; exit 1; }
done
printf '[User]\r\nNguy\324n V\240n An\r\nH\247 N\351i\r\n[end]\r\n' >"$work/userinfo.want"
cmp "$work/userinfo.want" "$work/drive/mavo/userinfo.inp" || { echo "userinfo.inp is not the defaults"; exit 1; }
# mavo.exe draws the name and the place in blue (0, 0, 191), twice the
# font's size, from y = 148 (window's client area at the top left without
# a window manager).
/usr/bin/python3 - "$work/shots/wine-mavo-exe.png" <<'PY'
import sys
from PIL import Image
im = Image.open(sys.argv[1]).convert("RGB")
blue = sum(1 for x in range(0, 700) for y in range(120, 260) if im.getpixel((x, y)) == (0, 0, 191))
print("mavo.exe: %d pixels of the name and place" % blue)
sys.exit(0 if blue > 1000 else 1)
PY
echo "wine demo install: installed, and mavo.exe shows the user's details"
