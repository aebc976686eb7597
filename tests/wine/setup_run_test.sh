#!/usr/bin/env bash
# The real Setup.exe under Wine, from start to end: the start-up notice is
# answered with Enter, the engine starts and stops, and the exit code is
# the one the run must end with: 0 on whole media, and a run-time I/O
# error's number when the desktop's font is missing.
#
# Usage: setup_run_test.sh --exe SETUP.EXE --source DIR [--shots DIR]
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
exe="" source="" shots=""
while [ $# -gt 0 ]; do
    case $1 in
    --exe) exe=$2; shift 2 ;;
    --source) source=$2; shift 2 ;;
    --shots) shots=$2; shift 2 ;;
    *) echo "setup_run_test.sh: unknown argument $1" >&2; exit 2 ;;
    esac
done
MAVO_NAME=setup-run
[ -n "$shots" ] && MAVO_SHOTS=$shots
. "$here/lib.sh"
[ -f "$exe" ] || mavo_die "no Setup.exe at $exe: build the win32 preset first"
exe=$(cd "$(dirname "$exe")" && pwd)/$(basename "$exe")
mavo_need python3 python3

mavo_init
mavo_start_xvfb 1024x768x24
mavo_start_wine

make_media() {  # make_media DIR: the pictures and the font the desktop reads, the keyboard table
    mkdir -p "$1" &&
        python3 "$source/assets/make_pictures.py" "$1" &&
        python3 "$source/assets/fonts/make_vn_font.py" "$1/vn.bin" &&
        python3 "$source/assets/make_keytab.py" "$1/keytab.inp" || mavo_die "cannot make the media in $1"
    # The widget set's stock pictures, plain grey where the picture maker
    # does not draw them yet.
    local pic
    for pic in butt.img:3818 butt1.img:3450 butt-def.img:3450 mini.img:512; do
        [ -f "$1/${pic%%:*}" ] || head -c "${pic##*:}" /dev/zero | tr '\0' 'B' >"$1/${pic%%:*}" ||
            mavo_die "cannot make ${pic%%:*} in $1"
    done
}

# run_case NAME WANT_RC [LOG_REGEX]: Setup.exe in $MAVO_TMP/NAME.
run_case() {
    local name=$1 want=$2 regex=${3:-}
    mavo_run_wine "$MAVO_TMP/$name" "$exe"
    local pid=$MAVO_LAST_PID
    local box
    box=$(mavo_wait_window "Setup" 60) || exit 1
    mavo_shot "setup-$name-notice" >/dev/null
    mavo_focus "$box"
    mavo_key Return
    local rc
    mavo_wait_exit "$pid" 60
    rc=$?
    [ "$rc" = "$want" ] || mavo_die "$name: Setup.exe ended with $rc, wanted $want; its output: $(tail -5 "$MAVO_LAST_OUT")"
    if [ -n "$regex" ]; then
        grep -Eq -- "$regex" "$MAVO_LAST_OUT" || mavo_die "$name: no '$regex' in its output: $(tail -5 "$MAVO_LAST_OUT")"
    fi
    mavo_log "$name: exit code $rc, as it should be"
}

make_media "$MAVO_TMP/whole"
run_case whole 0

make_media "$MAVO_TMP/nofont"
rm -f "$MAVO_TMP/nofont/vn.bin"
run_case nofont 2 "Runtime error 2: open 'vn.bin'"

echo "setup-run: 2 passed, 0 failed"
