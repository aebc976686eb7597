#!/usr/bin/env bash
# The window probe on a real window system: Windows under Wine, or the SDL
# device, each on a virtual X display of its own. Checks that the presented
# frame is on the screen where it belongs (pixel for pixel unscaled, or
# scaled onto a larger screen by the rule docs/windows.md gives), and that a click,
# keys, a close request, a minimise and restore and a Yes/No box reach the
# engine as Windows delivers them.
#
# Usage: window_test.sh --device wine|sdl --probe PROGRAM --checker PROBE_CHECK
#                       [--screen WxHxD] [--shots DIR] [--name NAME] [--scale N]
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
device="" probe="" checker="" screen=1024x768x24 scale=""
while [ $# -gt 0 ]; do
    case $1 in
    --device) device=$2; shift 2 ;;
    --probe) probe=$2; shift 2 ;;
    --checker) checker=$2; shift 2 ;;
    --screen) screen=$2; shift 2 ;;
    --shots) MAVO_SHOTS=$2; shift 2 ;;
    --name) MAVO_NAME=$2; shift 2 ;;
    --scale) scale=$2; shift 2 ;;
    *) echo "window_test.sh: unknown argument $1" >&2; exit 2 ;;
    esac
done
MAVO_NAME=${MAVO_NAME:-window-$device}
. "$here/lib.sh"

case $device in
wine | sdl) ;;
*) mavo_die "--device must be wine or sdl" ;;
esac
[ -n "$probe" ] && [ -f "$probe" ] || mavo_die "the probe program '$probe' does not exist${device:+ (for wine: build the win32 preset first)}"
[ -x "$checker" ] || mavo_die "the checker '$checker' does not exist"

mavo_init
mavo_start_xvfb "$screen"
work=$MAVO_TMP/work
mkdir -p "$work"
log=$work/probe.log

if [ "$device" = wine ]; then
    mavo_start_wine
    cp "$probe" "$work/window_probe.exe"
    mavo_run_wine "$work" ./window_probe.exe probe.log
    ready_time=90
else
    [ -n "$scale" ] && export MAVO_SCALE=$scale
    mavo_run_native "$work" "$probe" probe.log
    ready_time=30
fi
pid=$MAVO_LAST_PID

# The probe presents its picture, counts timer ticks for a second, then
# says it is ready.
mavo_wait_log "$log" '^ready' "$ready_time" "$pid"
win=$(mavo_wait_window "MAVO version Demo" 20) || exit 1

# Where the frame is on the screen: under Wine the whole screen once the
# 800 x 600 mode is switched to, else centred on the whole screen at
# s = min(W / 800, H / 600), the side that fills it exact, the other
# rounded; the SDL window may sit anywhere (centred) and be scaled.
ox=0 oy=0 s=1 fw=800 fh=600
if [ "$device" = wine ]; then
    sw=${screen%%x*} rest=${screen#*x}
    sh=${rest%%x*}
    if [ "$sw" != 800 ] || [ "$sh" != 600 ]; then
        if [ $((sw * 600)) -le $((sh * 800)) ]; then
            fw=$sw fh=$(((sw * 600 + 400) / 800))
        else
            fh=$sh fw=$(((sh * 800 + 300) / 600))
        fi
        ox=$(((sw - fw) / 2)) oy=$(((sh - fh) / 2))
    fi
fi
if [ "$device" = sdl ]; then
    eval "$(timeout 10 xdotool getwindowgeometry --shell "$win")" || mavo_die "no geometry for the SDL window"
    ox=$X oy=$Y
    s=$((WIDTH / 800))
    [ "$s" -ge 1 ] || mavo_die "the SDL window is only ${WIDTH}x${HEIGHT}"
fi

shot=$MAVO_NAME-frame
mavo_shot "$shot"
timeout 30 convert "$MAVO_SHOTS/$shot.png" -depth 8 "ppm:$MAVO_TMP/frame.ppm" ||
    mavo_die "ImageMagick could not convert the screenshot"
pixels_ok=0
if [ "$device" = wine ] && [ "$fw" != 800 ]; then
    "$checker" placed "$MAVO_TMP/frame.ppm" "$ox" "$oy" "$fw" "$fh" && pixels_ok=1
else
    "$checker" pixels "$MAVO_TMP/frame.ppm" "$ox" "$oy" "$s" && pixels_ok=1
fi

# Input. Screen coordinates of frame point (x, y): the centre of its block.
cx=123 cy=134
if [ "$device" = wine ]; then
    sx=$((ox + (2 * cx + 1) * fw / 1600)) sy=$((oy + (2 * cy + 1) * fh / 1200))
else
    sx=$((ox + cx * s + s / 2)) sy=$((oy + cy * s + s / 2))
fi
mavo_click "$sx" "$sy"
mavo_wait_log "$log" '^WM_LBUTTONUP' 10 "$pid"
mavo_key a Left Return
mavo_wait_log "$log" '^WM_KEYUP .*wParam=0xD ' 10 "$pid"
mavo_key alt+F4
mavo_key b
mavo_wait_log "$log" '^WM_KEYUP .*wParam=0x42 ' 10 "$pid"
mavo_key m
mavo_wait_log "$log" '^(restored|restore not seen)' 15 "$pid"
mavo_move "$sx" "$sy"
mavo_key c
mavo_wait_log "$log" '^WM_KEYUP .*wParam=0x43 ' 10 "$pid"

# The Yes/No box: Enter takes the default button, Yes; the second time
# the No button's own key (Wine) or Escape (SDL) answers No.
for answer in yes no; do
    before=$(grep -c '^box answer' "$log")
    mavo_key q
    box=$(mavo_wait_window "Probe question" 20) || exit 1
    mavo_focus "$box"
    sleep 0.3
    mavo_shot "$MAVO_NAME-box-$answer"
    if [ "$answer" = yes ]; then
        mavo_key Return
    elif [ "$device" = wine ]; then
        mavo_key n
    else
        mavo_key Escape
    fi
    for i in $(seq 1 100); do
        [ "$(grep -c '^box answer' "$log")" -gt "$before" ] && break
        sleep 0.1
    done
    [ "$(grep -c '^box answer' "$log")" -gt "$before" ] || mavo_die "the box was not answered within 10 s"
    # Back to the probe's window for the next keys.
    timeout 5 xdotool windowfocus "$win" >/dev/null 2>&1 || true
    mavo_move "$sx" "$sy"
done

mavo_key Escape
mavo_wait_log "$log" '^stopped' 20 "$pid"
mavo_wait_exit "$pid" 20
rc=$?
cp "$log" "$MAVO_SHOTS/$MAVO_NAME-probe.log"

input_ok=0
client=()
[ "$device" = wine ] && client=("$sx" "$sy")  # the window covers the screen from its origin
"$checker" input "$log" "$cx" "$cy" "${client[@]}" && input_ok=1
[ "$rc" = 0 ] || mavo_die "the probe ended with exit code $rc"
[ "$pixels_ok" = 1 ] || mavo_die "the frame on the screen is not the frame the probe drew (see $MAVO_SHOTS/$shot.png)"
[ "$input_ok" = 1 ] || mavo_die "the input did not arrive as expected (log: $MAVO_SHOTS/$MAVO_NAME-probe.log)"
mavo_log "PASS"
