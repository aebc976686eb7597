#!/usr/bin/env bash
# mavo-media verify against sha256sum over the same payload, in one run:
# both read every payload byte and take its SHA-256, verify through the
# installer's own readers and decoder. The payload is text made with a
# fixed seed (lines of lesson-like words), packed once with mavo-media;
# then RUNS rounds, each timing verify and sha256sum in turn with the same
# number of processes, and the ratio of the medians.
#
#   bench/verify_bench.sh [--files N] [--kb K] [--jobs J] [--runs R]
#                         (default 5000 files of 20 KB, 1 job, 5 runs)
#
# Needs the native preset built. Files are read from the page cache.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
files=5000 kb=20 jobs=1 runs=5
while [ $# -gt 0 ]; do
    case $1 in
    --files) files=$2; shift 2 ;;
    --kb) kb=$2; shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    *) echo "usage: verify_bench.sh [--files N] [--kb K] [--jobs J] [--runs R]" >&2; exit 2 ;;
    esac
done
media=$root/build/native/tools/mavo-media/mavo-media
[ -x "$media" ] || { echo "verify_bench: $media is missing: cmake --build --preset native" >&2; exit 2; }
work=$(mktemp -d "${TMPDIR:-$root/build}/verify-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

python3 - "$work/payload" "$files" "$kb" <<'PY'
import os, random, sys
out, files, kb = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
rng = random.Random(20261220)
words = ("bai hoc tu vung ngu phap luyen nghe doc viet cau hoi tra loi lesson word grammar "
         "listen read write question answer MAVO tieng Anh Viet so dem").split()
lines = []
for _ in range(400):
    n = rng.randint(4, 14)
    line = " ".join(rng.choice(words) for _ in range(n))
    if rng.random() < 0.3:
        line += " %d" % rng.randint(0, 99999)
    lines.append(line + "\r\n")
size = kb * 1024
for i in range(files):
    d = os.path.join(out, "unit%02d" % (i // 500))
    os.makedirs(d, exist_ok=True)
    parts, n = [], 0
    while n < size:
        s = rng.choice(lines)
        parts.append(s)
        n += len(s)
    with open(os.path.join(d, "lesson%05d.txt" % i), "wb") as f:
        f.write("".join(parts).encode()[:size])
PY
"$media" --payload "$work/payload" --out "$work/media" >/dev/null 2>&1 || { echo "verify_bench: building the media failed" >&2; exit 1; }
(cd "$work/payload" && find . -type f | sort) >"$work/list"
cat "$work"/payload/*/* "$work"/media/*/* >/dev/null

# timed COMMAND...: its wall time in seconds; a failing command fails the bench.
timed() {
    local t0 t1
    t0=$(date +%s.%N)
    "$@" >/dev/null 2>&1 || { echo "verify_bench: $* failed" >&2; exit 1; }
    t1=$(date +%s.%N)
    awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.3f", b - a }'
}
hashes() ( cd "$work/payload" && xargs -a "$work/list" -d '\n' -P "$jobs" -n $(((files + jobs - 1) / jobs)) sha256sum )
median() { printf '%s\n' "$@" | sort -g | awk '{ a[NR] = $1 } END { print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2 }'; }

ours=() sums=()
for _ in $(seq 1 "$runs"); do
    ours+=("$(timed "$media" verify "$work/media" --jobs "$jobs")")
    sums+=("$(timed hashes)")
done
mb=$(du -sm --apparent-size "$work/payload" | cut -f1)
mo=$(median "${ours[@]}") ms=$(median "${sums[@]}")
echo "$files files of $kb KB ($mb MB of text), $jobs job(s), $runs runs, $(nproc) cores, $(date -u +%F)"
printf 'mavo-media verify  %7.3f s median  (%s)\n' "$mo" "${ours[*]}"
printf 'sha256sum          %7.3f s median  (%s)\n' "$ms" "${sums[*]}"
awk -v a="$mo" -v b="$ms" 'BEGIN { printf "verify takes %.2f x the time of sha256sum\n", a / b }'
