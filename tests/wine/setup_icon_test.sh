#!/usr/bin/env bash
# Setup.exe's own icon (setup.icon) under Wine: every icon mavo-media takes
# gives a Setup.exe that starts. For each icon of the table the media are
# built from one product file; the icon is read back from Setup.exe with
# wrestool; under Wine the start-up notice must appear within a time
# guard, and after it the installer's window; then the run is ended and no
# Setup.exe may be left. Broken icons are refused (exit 1) with nothing
# written. One Xvfb and one Wine prefix for all of them.
#
# Usage: setup_icon_test.sh --exe SETUP.EXE --media MAVO-MEDIA [--shots DIR]
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
exe="" tool="" shots=""
while [ $# -gt 0 ]; do
    case $1 in
    --exe) exe=$2; shift 2 ;;
    --media) tool=$2; shift 2 ;;
    --shots) shots=$2; shift 2 ;;
    *) echo "setup_icon_test.sh: unknown argument $1" >&2; exit 2 ;;
    esac
done
MAVO_NAME=setup-icon
[ -n "$shots" ] && MAVO_SHOTS=$shots
. "$here/lib.sh"
[ -f "$exe" ] || mavo_die "no Setup.exe at $exe: build the win32 preset first"
[ -x "$tool" ] || mavo_die "no mavo-media at $tool"
mavo_need python3 python3
mavo_need wrestool icoutils

# NAME|what it is|the refusal's reason (empty: accepted)
cases=(
    "bmp1|1 x 1, a bitmap|"
    "bmp16_32|16 x 16 and 32 x 32 in one file|"
    "png256|256 x 256, PNG-compressed|"
    "pal48|48 x 48 at 8 bits with a palette|"
    "many64|64 images, 1 x 1 to 64 x 64|"
    "png0|a PNG whose IHDR says 0 x 0|is a PNG of 0 x 0 pixels"
    "in_header|an image at offset 6, in the header|lies in the file's header or list of images"
    "many65|65 images|holds 65 images"
)
title="MAVO icon test"
guard=30  # seconds for each window to appear

mavo_init
icons=$MAVO_TMP/icons product=$MAVO_TMP/product payload=$MAVO_TMP/payload
mkdir -p "$icons" "$product" "$payload" || mavo_die "cannot make the test's folders"
python3 "$here/setup_icon_files.py" make "$icons" || mavo_die "cannot make the icons"
head -c 20000 /dev/urandom >"$payload/mavo.exe"
printf '[pages]\ntitle = "%s"\n\n[setup]\nicon = "icon.ico"\n' "$title" >"$product/product.toml"

passed=0 failed=0 accepted=()
fail() { mavo_log "FAIL: $*"; failed=$((failed + 1)); }

# mavo-media on each icon: the accepted ones' media in $MAVO_TMP/media-NAME.
for row in "${cases[@]}"; do
    IFS='|' read -r name what reason <<<"$row"
    out=$MAVO_TMP/media-$name
    cp "$icons/$name.ico" "$product/icon.ico" || mavo_die "cannot copy $name.ico"
    "$tool" --product "$product/product.toml" --payload "$payload" --out "$out" --setup "$exe" \
        >"$MAVO_TMP/media-$name.log" 2>&1
    rc=$?
    log=$(cat "$MAVO_TMP/media-$name.log")
    if [ -z "$reason" ]; then
        if [ "$rc" != 0 ]; then
            fail "$name ($what): mavo-media exit $rc: $(tail -3 <<<"$log")"
            continue
        fi
        if ! cmp=$(python3 "$here/setup_icon_files.py" compare "$icons/$name.ico" "$out/Setup.exe" 2>&1); then
            fail "$name ($what): Setup.exe's icon is not the file: $cmp"
            continue
        fi
        mavo_log "$name ($what): accepted; read back: $cmp"
        accepted+=("$name|$what")
    else
        if [ "$rc" != 1 ]; then
            fail "$name ($what): mavo-media exit $rc, wanted 1: $(tail -3 <<<"$log")"
        elif [[ $log != *"setup.icon: "*"$reason"* ]]; then
            fail "$name ($what): the refusal does not say '$reason': $log"
        elif [[ $log != *"refused: nothing was written"* ]]; then
            fail "$name ($what): no 'nothing was written': $log"
        elif [ -e "$out" ]; then
            fail "$name ($what): refused, but $out was made"
        else
            mavo_log "$name ($what): refused, exit 1, nothing written: $(grep -F 'setup.icon: ' <<<"$log")"
            passed=$((passed + 1))
        fi
    fi
done

# Setup.exe processes of this test's media still running.
left_running() {
    local all
    all=$(ps -eo pid=,args=)
    awk -v d="$MAVO_TMP/media-" 'index($0, d) && index(tolower($0), "setup.exe") { sub(/^ +/, ""); print }' <<<"$all"
}

if [ ${#accepted[@]} -gt 0 ]; then
    mavo_start_xvfb 1024x768x24
    mavo_start_wine
fi
for row in "${accepted[@]}"; do
    IFS='|' read -r name what <<<"$row"
    start=$SECONDS
    mavo_run_wine "$MAVO_TMP/media-$name" "$MAVO_TMP/media-$name/Setup.exe"
    pid=$MAVO_LAST_PID
    ok=1
    if box=$(mavo_wait_window "Setup" "$guard"); then
        mavo_focus "$box"
        mavo_key Return
        if (mavo_wait_window "$title" "$guard" >/dev/null); then
            sleep 2  # the first frame drawn, for the screenshot
            mavo_shot "setup-icon-$name" >/dev/null
        else
            ok=0
            fail "$name ($what): no window '$title' within $guard s after the notice; its output: $(tail -3 "$MAVO_LAST_OUT")"
        fi
    else
        ok=0
        mavo_shot "setup-icon-$name-fail" >/dev/null
        fail "$name ($what): no start-up notice within $guard s (alive: $(kill -0 "$pid" 2>/dev/null && echo yes || echo no)); its output: $(tail -3 "$MAVO_LAST_OUT")"
    fi
    # The installer ignores a close request: the run is ended by a signal.
    kill -TERM "$pid" 2>/dev/null
    for _ in $(seq 1 100); do
        left=$(left_running)
        [ -z "$left" ] && ! kill -0 "$pid" 2>/dev/null && break
        sleep 0.1
    done
    if [ -n "$left" ] || kill -0 "$pid" 2>/dev/null; then
        fail "$name: Setup.exe still running 10 s after SIGTERM: $left"
        kill -KILL "$pid" 2>/dev/null
        ok=0
    fi
    wait "$pid" 2>/dev/null
    if [ "$ok" = 1 ]; then
        mavo_log "$name ($what): the notice and the window '$title' appeared, the run ended, none left ($((SECONDS - start)) s)"
        passed=$((passed + 1))
    fi
done

echo "setup-icon: $passed passed, $failed failed"
[ "$failed" = 0 ]
