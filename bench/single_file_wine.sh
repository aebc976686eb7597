#!/usr/bin/env bash
# A silent install under Wine from a single file (mavo-media --single-file)
# against one from the folder media of the same build: one file of N MiB
# of random bytes (stored) and a small text file, each install timed
# whole (Setup.exe /S, start to exit) and checked byte for byte; prints
# the best of R runs of each and their ratio. With --mb near 2040 it also
# shows a single file near its limit installing whole. A benchmark, not a
# test.
#
# Usage: bench/single_file_wine.sh [--mb N] [--runs R] [--win32 DIR] [--native DIR]
#   N MiB (default 512), R runs (default 3)
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
mb=512 runs=3 win32=$root/build/win32 native=$root/build/native
while [ $# -gt 0 ]; do
    case $1 in
    --mb) mb=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --win32) win32=$2; shift 2 ;;
    --native) native=$2; shift 2 ;;
    -h | --help) sed -n '2,11p' "$0"; exit 0 ;;
    *) echo "single_file_wine.sh: unknown argument $1" >&2; exit 2 ;;
    esac
done
MAVO_NAME=single-file-bench
MAVO_SHOTS=${TMPDIR:-/tmp}
. "$root/tests/wine/lib.sh"
tool=$native/tools/mavo-media/mavo-media
[ -x "$tool" ] || mavo_die "no $tool: build the native preset"
[ -f "$win32/Setup.exe" ] || mavo_die "no $win32/Setup.exe: build the win32 preset"
mavo_init
mavo_start_xvfb 1024x768x24
mavo_start_wine

now() { date +%s.%N; }
secs() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", b - a }'; }
best() { printf '%s\n' "$@" | sort -g | head -1; }

payload=$MAVO_TMP/payload
mkdir -p "$payload" "$MAVO_TMP/dl"
head -c "$((mb << 20))" /dev/urandom >"$payload/clip.avi"
printf 'MAVO\r\n%.0s' $(seq 1 1000) >"$payload/mavo.exe"
"$tool" --payload "$payload" --setup "$win32/Setup.exe" --out "$MAVO_TMP/media" --single-file "$MAVO_TMP/dl/MAVO-Setup.exe" \
    >"$MAVO_TMP/media.log" 2>&1 || mavo_die "mavo-media failed: $(tail -3 "$MAVO_TMP/media.log")"
mavo_log "single file of $(stat -c %s "$MAVO_TMP/dl/MAVO-Setup.exe") bytes"
dest=$WINEPREFIX/drive_c/mavo

install_once() {  # install_once DIR EXE: seconds of a silent install
    rm -rf "$dest"
    cat "$1/$2" >/dev/null  # from the page cache, as the folder's files are
    local start end
    start=$(now)
    mavo_run_wine "$1" "$2" /S
    mavo_wait_exit "$MAVO_LAST_PID" 600 || mavo_die "$2 /S did not end with 0: $(tail -3 "$MAVO_LAST_OUT")"
    end=$(now)
    cmp -s "$dest/clip.avi" "$payload/clip.avi" || mavo_die "clip.avi not installed whole from $2"
    secs "$start" "$end"
}

folder=() single=()
cat "$MAVO_TMP/media/clip.avZ" >/dev/null
for r in $(seq 1 "$runs"); do
    folder+=("$(install_once "$MAVO_TMP/media" Setup.exe)")
    single+=("$(install_once "$MAVO_TMP/dl" MAVO-Setup.exe)")
    mavo_log "run $r: folder ${folder[-1]} s, single file ${single[-1]} s"
done
f=$(best "${folder[@]}") s=$(best "${single[@]}")
echo "$mb MiB stored, best of $runs: folder media $f s, single file $s s, single / folder $(awk -v a="$s" -v b="$f" 'BEGIN { printf "%.2f", a / b }')"
