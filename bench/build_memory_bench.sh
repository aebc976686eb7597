#!/usr/bin/env bash
# The peak memory of a mavo-media build against the size of its largest
# file: the largest resident set of the run and its packing processes
# (/usr/bin/time -v), for a payload of one file of BIG MiB and one of
# SMALL MiB, in one run. Random bytes take the stored path (the sampling
# rule, then the copy), --sparse files of zeros the codec's own packing.
# A build whose memory does not grow with the file gives the same peak
# for both.
#
#   bench/build_memory_bench.sh [--big MIB] [--small MIB] [--sparse] [--tool MAVO-MEDIA]
#                               (default 2047 MiB against 64 MiB of random bytes)
#
# Needs the native preset built. The files are made under build/ (TMPDIR
# if set): /tmp may be too small for them.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
big=2047 small=64 sparse=0
tool=$root/build/native/tools/mavo-media/mavo-media
while [ $# -gt 0 ]; do
    case $1 in
    --big) big=$2; shift 2 ;;
    --small) small=$2; shift 2 ;;
    --sparse) sparse=1; shift ;;
    --tool) tool=$2; shift 2 ;;
    *) echo "usage: build_memory_bench.sh [--big MIB] [--small MIB] [--sparse] [--tool MAVO-MEDIA]" >&2; exit 2 ;;
    esac
done
[ -x "$tool" ] || { echo "build_memory_bench: $tool is missing: cmake --build --preset native" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "build_memory_bench: needs GNU time (/usr/bin/time)" >&2; exit 2; }
work=$(mktemp -d "${TMPDIR:-$root/build}/memory-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

# peak MIB: the build of one file of MIB MiB; prints its peak in KiB and wall seconds.
peak() {
    rm -rf "$work/payload" "$work/media" && mkdir "$work/payload"
    local f=$work/payload/clip.avi
    if [ $sparse = 1 ]; then truncate -s "${1}M" "$f"; else head -c "$(($1 << 20))" /dev/urandom >"$f"; fi
    cat "$f" >/dev/null
    /usr/bin/time -v -o "$work/time" "$tool" --jobs 1 --payload "$work/payload" --out "$work/media" >/dev/null 2>&1 ||
        { echo "build_memory_bench: the build of $1 MiB failed" >&2; exit 1; }
    awk -F': ' '/Maximum resident set size/ { kb = $2 } /Elapsed/ { t = $2 } END { print kb, t }' "$work/time"
}
read -r kb_big t_big < <(peak "$big")
read -r kb_small t_small < <(peak "$small")
kind=$([ $sparse = 1 ] && echo "zeros, packed" || echo "random bytes, stored")
echo "one file of $kind, $(nproc) cores, $(date -u +%F)"
printf '%6d MiB: peak %7.1f MiB  (%s)\n' "$big" "$(awk -v k="$kb_big" 'BEGIN { print k / 1024 }')" "$t_big"
printf '%6d MiB: peak %7.1f MiB  (%s)\n' "$small" "$(awk -v k="$kb_small" 'BEGIN { print k / 1024 }')" "$t_small"
awk -v a="$kb_big" -v b="$kb_small" 'BEGIN { printf "peak of the large file / peak of the small: %.2f\n", a / b }'
