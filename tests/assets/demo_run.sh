#!/bin/sh
# The demo's whole install in mavo-sim, as ./demo runs it: media made by
# mavo-media from a small payload, assets/demo.script typed into it; the
# product, userinfo.inp (the place typed in Telex) and the shortcut must
# land on C:.
set -eu
src=$1 work=$2 media_tool=$3 sim=$4
rm -rf "$work"
mkdir -p "$work/payload" "$work/drive/Users/demo/desktop" \
  "$work/drive/Users/demo/AppData/Roaming/Microsoft/Windows/Start Menu/Programs"
printf 'MZ a stand-in of the demo program\r\n' >"$work/payload/mavo.exe"
cp "$src/demo-product/mavo.ico" "$src/demo-product/readme.txt" "$work/payload/"
head -c 300000 /dev/urandom >"$work/payload/lesson01.dat"
"$media_tool" --payload "$work/payload" --out "$work/media" >/dev/null
"$sim" --cwd "$work/media" --shots "$work/shots" --drive "C=$work/drive" \
  --env 'USERPROFILE=C:\Users\demo' --script "$src/assets/demo.script" >"$work/events" 2>"$work/log" ||
  { cat "$work/events" "$work/log"; echo "the demo run failed"; exit 1; }
for f in mavo.exe mavo.ico readme.txt lesson01.dat; do
  cmp "$work/payload/$f" "$work/drive/mavo/$f" || { echo "$f was not installed as it is"; exit 1; }
done
printf '[User]\r\nNguy\324n V\240n An\r\nH\247 N\351i Vi\326t Nam\r\n[end]\r\n' >"$work/userinfo.want"
cmp "$work/userinfo.want" "$work/drive/mavo/userinfo.inp" || { echo "userinfo.inp is not as typed"; exit 1; }
[ -f "$work/drive/Users/demo/desktop/MAVO.lnk" ] || { echo "no desktop shortcut"; exit 1; }
[ -f "$work/drive/Users/demo/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/MAVO.lnk" ] ||
  { echo "no Start-menu shortcut"; exit 1; }
grep -q 'msgbox "Installation successful"' "$work/events" || { cat "$work/events"; echo "no success box"; exit 1; }
for s in graphics-check welcome licence user-details user-details-typed shortcut-question copy-files-1 \
  installation-successful; do
  [ -f "$work/shots/$s.png" ] || { echo "no shot $s"; exit 1; }
done
echo "demo run: installed, userinfo.inp as typed, both shortcuts made"
