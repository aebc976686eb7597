#!/usr/bin/env bash
# The table of Win32 cases on both devices: the sim device, and the SDL
# device on a virtual display of its own (its message boxes with no
# display at all, so that they answer at once with their default button,
# as the sim device's do). The lines of the two must be the same.
# Usage: devices_alike.sh SIM_PROGRAM SDL_PROGRAM SOURCE_DIR
set -uo pipefail
sim=$1
sdl=$2
MAVO_NAME=devices-alike
MAVO_SHOTS=${TMPDIR:-/tmp}
. "$3/tests/wine/lib.sh"
mavo_init
mavo_start_xvfb 1024x768x24
status=0
for part in window boxes; do
    "$sim" "$part" >"$MAVO_TMP/sim-$part.txt" || status=1
    if [ "$part" = boxes ]; then
        env -u DISPLAY -u WAYLAND_DISPLAY "$sdl" "$part" >"$MAVO_TMP/sdl-$part.txt" 2>"$MAVO_TMP/sdl-$part.err" || status=1
    else
        "$sdl" "$part" >"$MAVO_TMP/sdl-$part.txt" || status=1
    fi
    if ! diff -u --label "sim device" --label "SDL device" "$MAVO_TMP/sim-$part.txt" "$MAVO_TMP/sdl-$part.txt"; then
        echo "devices_alike: the two devices differ in the $part cases" >&2
        status=1
    fi
done
[ "$status" = 0 ] && echo "devices_alike: $(cat "$MAVO_TMP"/sim-*.txt | wc -l) cases, the same on both devices"
exit $status
