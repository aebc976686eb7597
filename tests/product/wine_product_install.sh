#!/bin/sh
# A product of one's own under Wine: media made with tests/product/
# hoc_toan.toml from the one Setup.exe build, walked by
# demo-product/wine_install.sh, which follows the product's title; the
# product lands in its own folder, and the licence page the real Setup.exe
# shows is the preview's. Skipped (77) without the win32 build or Wine.
set -eu
src=$1 work=$2 media_tool=$3 sim=$4
setup=$src/build/win32/Setup.exe
product=$src/tests/product/hoc_toan.toml
if [ ! -f "$setup" ] || ! command -v wine >/dev/null 2>&1; then
  echo "skipped: needs build/win32/Setup.exe and Wine"
  exit 77
fi
rm -rf "$work"
mkdir -p "$work/payload" "$work/drive"
printf 'MZ a stand-in of the program\r\n' >"$work/payload/hoctoan.exe"
cp "$src/demo-product/mavo.ico" "$work/payload/hoctoan.ico"
head -c 100000 /dev/urandom >"$work/payload/lesson01.dat"
"$media_tool" --payload "$work/payload" --out "$work/media" --setup "$setup" --product "$product" >/dev/null
"$media_tool" preview --product "$product" --setup "$setup" --sim "$sim" --out "$work/preview" >/dev/null
MAVO_WINE_PACE=${MAVO_WINE_PACE:-4} "$src/demo-product/wine_install.sh" "$work/media" "$work/drive" "$work/shots" "$product"
for f in hoctoan.exe hoctoan.ico lesson01.dat; do
  cmp "$work/payload/$f" "$work/drive/hoctoan/$f" || { echo "$f was not installed as it is"; exit 1; }
done
[ ! -e "$work/drive/mavo" ] || { echo "something was installed into C:\\mavo"; exit 1; }
printf '[User]\r\nL\242 Th\336 Hoa\r\nHu\325\r\n[end]\r\n' >"$work/userinfo.want"
cmp "$work/userinfo.want" "$work/drive/hoctoan/userinfo.inp" || { echo "userinfo.inp is not the product's defaults"; exit 1; }
# The licence window as the real Setup.exe shows it (the frame scaled to
# the 1024 x 768 screen, scaled back here) has ink wherever the preview's
# has: the product's own lines (the demo's licence matches about 30 %).
/usr/bin/python3 - "$work/shots/wine-licence.png" "$work/preview/licence.png" <<'PY'
import sys
from PIL import Image
box = (160, 50, 681, 501)
wine = list(Image.open(sys.argv[1]).convert("RGB").resize((800, 600), Image.BILINEAR).crop(box).getdata())
preview = list(Image.open(sys.argv[2]).convert("RGB").crop(box).getdata())
ink = [i for i, p in enumerate(preview) if sum(p) < 200]
found = sum(1 for i in ink if sum(wine[i]) < 450)
print("licence window: %d of the preview's %d ink pixels dark under Wine" % (found, len(ink)))
sys.exit(0 if ink and found >= 0.95 * len(ink) else 1)
PY
echo "wine product install: the product's title walked, its folder and defaults, its licence as previewed"
