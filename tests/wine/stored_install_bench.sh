#!/usr/bin/env bash
# How fast Setup.exe installs a stored file under Wine, against Wine's own
# copy: media made by mavo-media (with setup.crc) of one file of random
# bytes, stored as it is; Setup.exe answered by keys on a virtual display;
# the copy timed from the moment its temporary appears in C:\mavo to the
# moment the file takes its name. Then `wine cmd /c copy` of the same
# packed file into the same folder, timed whole, and `wine cmd /c rem`,
# the cost of starting cmd, to take off. A benchmark, not a test.
#
# Usage: tests/wine/stored_install_bench.sh [--mb N] [--runs N] [--win32 DIR] [--native DIR]
#   N MB in the file (default 300); runs of each copy (default 3)
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
mb=300
runs=3
win32=$root/build/win32
native=$root/build/native
while [ $# -gt 0 ]; do
    case $1 in
    --mb) mb=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --win32) win32=$2; shift 2 ;;
    --native) native=$2; shift 2 ;;
    -h | --help) sed -n '2,11p' "$0"; exit 0 ;;
    *) echo "stored_install_bench.sh: unknown argument $1" >&2; exit 2 ;;
    esac
done
MAVO_NAME=stored-install-bench
MAVO_SHOTS=${TMPDIR:-/tmp}
. "$here/lib.sh"
media_tool=$native/tools/mavo-media/mavo-media
[ -x "$media_tool" ] || mavo_die "no $media_tool: build the native preset"
[ -f "$win32/Setup.exe" ] || mavo_die "no $win32/Setup.exe: build the win32 preset"
mavo_init
mavo_start_xvfb 1024x768x24
mavo_start_wine

now() { date +%s.%N; }
secs() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", b - a }'; }
best() { printf '%s\n' "$@" | sort -g | head -1; }

mkdir -p "$MAVO_TMP/payload"
head -c "$((mb << 20))" /dev/urandom >"$MAVO_TMP/payload/clip.avi"
media=$MAVO_TMP/media
"$media_tool" --payload "$MAVO_TMP/payload" --out "$media" --setup "$win32/Setup.exe" --assets "$root/assets/media" \
    >"$MAVO_TMP/media.log" 2>&1 || mavo_die "mavo-media failed: $(tail -3 "$MAVO_TMP/media.log")"
grep -q 'stored' "$MAVO_TMP/media.log" || mavo_die "the file was not stored: $(tail -3 "$MAVO_TMP/media.log")"
cat "$media/clip.avZ" >/dev/null
dest=$WINEPREFIX/drive_c/mavo

# One install: its copy's time in last_copy.
last_copy=""
install_once() {
    rm -rf "$dest"
    mavo_run_wine "$media" "$media/Setup.exe"
    local pid=$MAVO_LAST_PID box win
    box=$(mavo_wait_window "Setup" 60) || exit 1
    mavo_focus "$box"
    mavo_key Return
    win=$(mavo_wait_window "MAVO version Demo" 60) || exit 1
    mavo_focus "$win"
    sleep 2
    mavo_press Return  # the graphics check
    mavo_press Return  # welcome
    mavo_press Return  # licence
    mavo_press Return; mavo_press Return; mavo_press Return  # the user's details
    mavo_xdo keydown Return  # the shortcut: Yes, and the copy starts
    sleep 0.2
    mavo_xdo keyup Return
    local start="" end="" i
    for i in $(seq 1 60000); do
        if [ -z "$start" ] && compgen -G "$dest/~mv*.tmp" >/dev/null; then start=$(now); fi
        if [ -f "$dest/clip.avi" ]; then end=$(now); break; fi
        sleep 0.002
    done
    [ -n "$start" ] && [ -n "$end" ] || mavo_die "the copy was not seen (start '$start', end '$end')"
    sleep 1.5
    mavo_press Return  # the result box
    mavo_wait_exit "$pid" 60 || mavo_die "Setup.exe did not end with 0"
    cmp -s "$dest/clip.avi" "$MAVO_TMP/payload/clip.avi" || mavo_die "clip.avi not installed whole"
    last_copy=$(secs "$start" "$end")
}

setup=() copy=() start=()
src=$(winepath -w "$media/clip.avZ" 2>/dev/null)
for r in $(seq 1 "$runs"); do
    install_once
    setup+=("$last_copy")
    t0=$(now)
    wine cmd /c copy /b "$src" 'C:\mavo\copy.avZ' >/dev/null 2>&1 || mavo_die "cmd /c copy failed"
    t1=$(now)
    cmp -s "$dest/copy.avZ" "$media/clip.avZ" || mavo_die "cmd /c copy did not copy the file whole"
    copy+=("$(secs "$t0" "$t1")")
    t0=$(now)
    wine cmd /c rem >/dev/null 2>&1
    t1=$(now)
    start+=("$(secs "$t0" "$t1")")
done
bs=$(best "${setup[@]}") bc_=$(best "${copy[@]}") bst=$(best "${start[@]}")
echo "one stored file of $mb MB under Wine ($(wine --version 2>/dev/null)), best of $runs runs (all: in seconds)"
printf 'Setup.exe, its copy    %7.3f s  (%s)\n' "$bs" "${setup[*]}"
printf 'cmd /c copy, whole     %7.3f s  (%s)\n' "$bc_" "${copy[*]}"
printf 'cmd /c rem, to start   %7.3f s  (%s)\n' "$bst" "${start[*]}"
awk -v s="$bs" -v c="$bc_" -v r="$bst" 'BEGIN {
    printf "  Setup.exe takes %.2f x the time of cmd /c copy, %.2f x its copy alone\n", s / c, s / (c - r) }'
