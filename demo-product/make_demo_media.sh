#!/usr/bin/env bash
# Makes the demo install media with mavo-media: the demo product (mavo.exe,
# its icon, a readme and six lessons, gathered in build/demo-payload) and
# the installer's own files. Needs the native build (mavo-media) and
# build/win32/demo-product/mavo.exe; Setup.exe goes in when it is built,
# with the product of PRODUCT (default demo-product/product.toml) in it.
#   demo-product/make_demo_media.sh [MEDIA [PRODUCT]]   (default build/demo-media)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
media=${1:-$root/build/demo-media}
payload=$root/build/demo-payload
mkdir -p "$payload"
cp "$root/build/win32/demo-product/mavo.exe" "$root/demo-product/mavo.ico" "$root/demo-product/readme.txt" "$payload/"
[ "$payload/lesson06.dat" -nt "$root/demo-product/make_lessons.py" ] || python3 "$root/demo-product/make_lessons.py" "$payload"
product=${2:-$root/demo-product/product.toml}
setup=()
[ -f "$root/build/win32/Setup.exe" ] && setup=(--setup "$root/build/win32/Setup.exe" --product "$product")
rm -rf "$media"
"$root/build/native/tools/mavo-media/mavo-media" --payload "$payload" --out "$media" "${setup[@]}"
