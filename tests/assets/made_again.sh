#!/bin/sh
# Makes the installer's files again from their generators and compares
# them with the ones kept in assets/media, and the demo product's icon.
set -eu
src=$1 work=$2 img=$3
rm -rf "$work"
mkdir -p "$work/media"
python3 "$src/assets/make_pictures.py" "$work/media" --mavo-img "$img"
python3 "$src/assets/fonts/make_vn_font.py" "$work/media/vn.bin"
python3 "$src/assets/make_keytab.py" "$work/media/keytab.inp"
status=0
for f in "$src"/assets/media/*; do
  name=$(basename "$f")
  if ! cmp -s "$f" "$work/media/$name"; then
    echo "assets/media/$name differs from what its generator makes now (run assets/make_all.sh)"
    status=1
  fi
done
made=$(ls "$work/media" | wc -l)
kept=$(ls "$src/assets/media" | wc -l)
[ "$made" = "$kept" ] || { echo "the generators make $made files, assets/media holds $kept"; status=1; }
[ $status = 0 ] && echo "assets/media: all $kept files made again byte for byte"
exit $status
