#!/usr/bin/env bash
# Presentation speed on the real windows: PresentFrame N times through the
# Windows build under Wine (GDI) and through the SDL device, each on a
# virtual display of its own, on screens of several sizes. On an 800 x 600
# screen Wine switches to the frame's 16-bit mode; on the others the frame
# is scaled to fit the whole screen (the SDL window covers the screen too,
# MAVO_SCALE=screen). Two loads: a moving bar (a part of the frame changes,
# as on the pages) and every pixel changing. Prints frames per second; a
# benchmark, not a test.
#
# Usage: tests/wine/present_bench.sh [--frames N] [--whole-frames N]
#                                    [--screens "WxH ..."] [--win32 DIR] [--native DIR]
#   N: frames of each run (2000 with the bar, 300 all changing)
#   screens: default "800x600 1024x768 1920x1080 3840x2160"
#   DIR: the build folders (default build/win32 and build/native)
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
frames=2000
whole_frames=300
screens="800x600 1024x768 1920x1080 3840x2160"
win32=$root/build/win32
native=$root/build/native
while [ $# -gt 0 ]; do
    case $1 in
    --frames) frames=$2; shift 2 ;;
    --whole-frames) whole_frames=$2; shift 2 ;;
    --screens) screens=$2; shift 2 ;;
    --win32) win32=$2; shift 2 ;;
    --native) native=$2; shift 2 ;;
    *) echo "present_bench.sh: unknown argument $1" >&2; exit 2 ;;
    esac
done
MAVO_NAME=present-bench
MAVO_SHOTS=${TMPDIR:-/tmp}
. "$here/lib.sh"
mavo_init
work=$MAVO_TMP/work
mkdir -p "$work"
status=0

exe=$win32/tests/wine/present_bench.exe
prog=$native/tests/wine/present_bench_sdl
[ -f "$exe" ] || { echo "Win32 GDI under Wine: $exe is not built" >&2; status=1; }
[ -x "$prog" ] || { echo "SDL device: $prog is not built" >&2; status=1; }

# A display of the given size of our own, in place of the one before.
screen_of() {
    if [ -n "${MAVO_XVFB_PID:-}" ]; then
        [ "${MAVO_WINE_STARTED:-0}" = 1 ] && { timeout 20 wineserver -k >/dev/null 2>&1; timeout 20 wineserver -w >/dev/null 2>&1; }
        kill "$MAVO_XVFB_PID" 2>/dev/null
        wait "$MAVO_XVFB_PID" 2>/dev/null
        MAVO_XVFB_PID=""
    fi
    mavo_start_xvfb "$1x24"
}

# run LABEL LOAD N COMMAND...: one run, its figure printed.
run() {
    local label=$1 load=$2 n=$3
    shift 3
    local log=$work/$load.log
    rm -f "$log"
    if [ "$label" = wine ]; then
        mavo_run_wine "$work" ./present_bench.exe "$load.log" "$n" "$load"
    else
        MAVO_SCALE=screen mavo_run_native "$work" "$prog" "$log" "$n" "$load"
    fi
    if mavo_wait_exit "$MAVO_LAST_PID" 900 && [ -s "$log" ]; then
        printf '%-10s %-22s %s\n' "$screen" "$([ "$label" = wine ] && echo "Win32 GDI under Wine" || echo "SDL device")" "$(cat "$log")"
    else
        echo "$screen $label $load: no result" >&2
        status=1
    fi
}

first=1
for screen in $screens; do
    screen_of "$screen"
    if [ -f "$exe" ]; then
        if [ "$first" = 1 ]; then
            mavo_start_wine
            cp "$exe" "$work/"
            first=0
        fi
        run wine bar "$frames"
        run wine whole "$whole_frames"
    fi
    if [ -x "$prog" ]; then
        run sdl bar "$frames"
        run sdl whole "$whole_frames"
    fi
done
exit $status
