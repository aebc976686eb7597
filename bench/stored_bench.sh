#!/usr/bin/env bash
# Stored files against the system's own tools, measured in one run on one
# incompressible file (random bytes), each step timed RUNS times (the best
# is shown, and every time):
#   mavo-pack unpack of the stored file   vs  cp of the same file
#   mavo-media on a payload of that file  vs  gzip -1 of it
# and the demo product's media with and without --no-store.
#
#   bench/stored_bench.sh [MB [RUNS]]      (default 200 MB, 3 runs)
#
# Needs the native preset built. Files are read from the page cache (each
# is read once before it is timed) and written to a fresh folder.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
mb=${1:-200}
runs=${2:-3}
pack=$root/build/native/tools/mavo-pack/mavo-pack
media=$root/build/native/tools/mavo-media/mavo-media
for t in "$pack" "$media"; do
    [ -x "$t" ] || { echo "stored_bench: $t is missing: cmake --build --preset native" >&2; exit 2; }
done
work=$(mktemp -d "${TMPDIR:-/tmp}/stored-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

# best SECONDS...: the smallest.
best() { printf '%s\n' "$@" | sort -g | head -1; }
# timed COMMAND...: its wall time in seconds.
timed() {
    local t0 t1
    t0=$(date +%s.%N)
    "$@" >/dev/null 2>&1
    t1=$(date +%s.%N)
    awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.3f", b - a }'
}

mkdir -p "$work/payload"
head -c "$((mb << 20))" /dev/urandom >"$work/payload/clip.avi"
cat "$work/payload/clip.avi" >/dev/null

ours=() gz=()
for i in $(seq 1 "$runs"); do
    rm -rf "$work/media"
    ours+=("$(timed "$media" --payload "$work/payload" --out "$work/media")")
    gz+=("$(timed sh -c "gzip -1 -c '$work/payload/clip.avi' >'$work/clip.gz'")")
done
"$media" list "$work/media" | grep clip
cat "$work/media/clip.avZ" >/dev/null

un=() cp=()
for i in $(seq 1 "$runs"); do
    rm -rf "$work/out" && mkdir "$work/out"
    un+=("$(timed "$pack" unpack --into "$work/out" "$work/media/clip.avZ")")
    cmp -s "$work/out/clip.avi" "$work/payload/clip.avi" || { echo "stored_bench: unpacked file differs" >&2; exit 1; }
    rm -rf "$work/out" && mkdir "$work/out"
    cp+=("$(timed cp "$work/payload/clip.avi" "$work/out/clip.avi")")
done

bu=$(best "${un[@]}") bc_=$(best "${cp[@]}") bo=$(best "${ours[@]}") bg=$(best "${gz[@]}")
echo "one file of $mb MB of random bytes, best of $runs runs (all: in seconds)"
printf 'mavo-pack unpack  %7.3f s  (%s)\n' "$bu" "${un[*]}"
printf 'cp                %7.3f s  (%s)\n' "$bc_" "${cp[*]}"
awk -v a="$bc_" -v b="$bu" 'BEGIN { printf "  unpack runs at %.2f x the speed of cp\n", a / b }'
printf 'mavo-media        %7.3f s  (%s)\n' "$bo" "${ours[*]}"
printf 'gzip -1           %7.3f s  (%s)\n' "$bg" "${gz[*]}"
awk -v a="$bo" -v b="$bg" 'BEGIN { printf "  mavo-media takes %.2f x the time of gzip -1\n", a / b }'

# The demo product's media: packed bytes with the rule and without.
demo=$work/demo
mkdir -p "$demo"
python3 "$root/demo-product/make_lessons.py" "$demo"
cp "$root/demo-product/mavo.ico" "$root/demo-product/readme.txt" "$demo"/
[ -f "$root/build/win32/demo-product/mavo.exe" ] && cp "$root/build/win32/demo-product/mavo.exe" "$demo"/
for mode in store no-store; do
    rm -rf "$work/dm"
    flag=()
    [ $mode = no-store ] && flag=(--no-store)
    "$media" --payload "$demo" --out "$work/dm" "${flag[@]}" >/dev/null 2>&1
    printf 'demo payload, %-9s %s (%s stored)\n' "$mode:" "$("$media" list "$work/dm" | tail -1 | tr -s ' ')" \
        "$("$media" list "$work/dm" | grep -c ' stored ' || true)"
done
