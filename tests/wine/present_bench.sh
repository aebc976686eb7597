#!/usr/bin/env bash
# Presentation speed on the real windows: PresentFrame N times at 800 x 600
# through the Windows build under Wine (GDI) and through the SDL device,
# each on a virtual display of its own. Prints frames per second; a
# benchmark, not a test.
#
# Usage: tests/wine/present_bench.sh [--frames N] [--win32 DIR] [--native DIR]
#   DIR: the build folders (default build/win32 and build/native)
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
frames=2000
win32=$root/build/win32
native=$root/build/native
while [ $# -gt 0 ]; do
    case $1 in
    --frames) frames=$2; shift 2 ;;
    --win32) win32=$2; shift 2 ;;
    --native) native=$2; shift 2 ;;
    *) echo "present_bench.sh: unknown argument $1" >&2; exit 2 ;;
    esac
done
MAVO_NAME=present-bench
MAVO_SHOTS=${TMPDIR:-/tmp}
. "$here/lib.sh"
mavo_init
mavo_start_xvfb 1024x768x24
work=$MAVO_TMP/work
mkdir -p "$work"
status=0

exe=$win32/tests/wine/present_bench.exe
if [ -f "$exe" ]; then
    mavo_start_wine
    cp "$exe" "$work/"
    mavo_run_wine "$work" ./present_bench.exe wine.log "$frames"
    if mavo_wait_exit "$MAVO_LAST_PID" 600 && [ -s "$work/wine.log" ]; then
        echo "Win32 GDI under Wine: $(cat "$work/wine.log")"
    else
        echo "Win32 GDI under Wine: no result" >&2
        status=1
    fi
else
    echo "Win32 GDI under Wine: $exe is not built" >&2
    status=1
fi

prog=$native/tests/wine/present_bench_sdl
if [ -x "$prog" ]; then
    mavo_run_native "$work" "$prog" sdl.log "$frames"
    if mavo_wait_exit "$MAVO_LAST_PID" 600 && [ -s "$work/sdl.log" ]; then
        echo "SDL device: $(cat "$work/sdl.log")"
    else
        echo "SDL device: no result" >&2
        status=1
    fi
else
    echo "SDL device: $prog is not built" >&2
    status=1
fi
exit $status
