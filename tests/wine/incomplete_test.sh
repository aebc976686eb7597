#!/usr/bin/env bash
# The real Setup.exe under Wine on media that mavo-media made (checksum
# list 2: Setup.exe takes each SHA-256 with the system's CryptoAPI): whole
# media install with exit code 0; a missing file, a damaged file and a
# damaged list each end in the incomplete box and exit code 1603 (67 as
# Wine hands Linux its low 8 bits), the other files installed whole and
# nothing of the damaged one.
#
# Usage: incomplete_test.sh --exe SETUP.EXE --media MAVO-MEDIA --source DIR [--shots DIR]
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
exe="" source="" shots="" tool=""
while [ $# -gt 0 ]; do
    case $1 in
    --exe) exe=$2; shift 2 ;;
    --media) tool=$2; shift 2 ;;
    --source) source=$2; shift 2 ;;
    --shots) shots=$2; shift 2 ;;
    *) echo "incomplete_test.sh: unknown argument $1" >&2; exit 2 ;;
    esac
done
MAVO_NAME=incomplete
[ -n "$shots" ] && MAVO_SHOTS=$shots
. "$here/lib.sh"
[ -f "$exe" ] || mavo_die "no Setup.exe at $exe: build the win32 preset first"
exe=$(cd "$(dirname "$exe")" && pwd)/$(basename "$exe")

mavo_init
mavo_start_xvfb 1024x768x24
mavo_start_wine

payload=$MAVO_TMP/payload
mkdir -p "$payload"
head -c 200000 /dev/urandom | base64 >"$payload/main.exe"
printf 'MAVO data\r\n%.0s' $(seq 1 500) >"$payload/data.dat"
"$tool" --payload "$payload" --out "$MAVO_TMP/pristine" --setup "$exe" >/dev/null 2>&1 ||
    mavo_die "mavo-media could not make the media"
drive_c=$WINEPREFIX/drive_c

# run_case NAME WANT_RC BOXES: fresh media damaged by damage_NAME, installed
# by keys; BOXES more boxes than the result box come after the shortcut's.
run_case() {
    local name=$1 want=$2 boxes=$3 media=$MAVO_TMP/$1
    rm -rf "$media" "$drive_c/mavo"
    cp -a "$MAVO_TMP/pristine" "$media"
    "damage_$name" "$media"
    # The media's own Setup.exe: it takes its own folder for the media.
    mavo_run_wine "$media" "$media/Setup.exe"
    local pid=$MAVO_LAST_PID box win i rc
    box=$(mavo_wait_window "Setup" 60) || exit 1
    mavo_focus "$box"
    mavo_key Return
    win=$(mavo_wait_window "MAVO version Demo" 60) || exit 1
    mavo_focus "$win"
    sleep 2
    mavo_press Return  # the graphics check
    mavo_press Return  # welcome
    mavo_press Return  # licence
    mavo_press Return; mavo_press Return; mavo_press Return  # name, place, folder
    mavo_press Return 3  # the shortcut: Yes; then the copying
    for ((i = 0; i < boxes; i++)); do mavo_press Return 2; done
    mavo_shot "incomplete-$name" >/dev/null
    mavo_press Return  # the result box
    mavo_wait_exit "$pid" 60
    rc=$?
    [ "$rc" = "$want" ] || mavo_die "$name: Setup.exe ended with $rc, wanted $want; its output: $(tail -5 "$MAVO_LAST_OUT")"
}

installed() {  # installed FILE: whole, as in the payload
    cmp -s "$drive_c/mavo/$1" "$payload/$1" || mavo_die "$case_name: $1 not installed whole"
}
absent() {
    [ ! -e "$drive_c/mavo/$1" ] || mavo_die "$case_name: $1 installed from damaged media"
}

damage_whole() { :; }
damage_missing() { rm -f "$1/data.daZ"; }
damage_file() {  # one bit in the middle of main.exZ's stream
    python3 - "$1/main.exZ" <<'PY'
import sys
p = sys.argv[1]
b = bytearray(open(p, 'rb').read())
b[len(b) // 2] ^= 0x10
open(p, 'wb').write(bytes(b))
PY
}
damage_list() { sed -i '2s/^./x/' "$1/setup.crc"; }

case_name=whole
run_case whole 0 0
installed main.exe
installed data.dat
mavo_log "whole media: both files installed, each SHA-256 as the list has it; exit code 0"

# The count of the list: "file not found"; then "in" and "file not found".
case_name=missing
run_case missing 67 3
installed main.exe
absent data.dat
mavo_log "a missing file: the incomplete box, exit code 1603, the other file installed"

case_name=file
run_case file 67 1
installed data.dat
absent main.exe
mavo_log "a damaged file: its box, the incomplete box, exit code 1603, the other file installed"

case_name=list
run_case list 67 1
absent main.exe
absent data.dat
mavo_log "a damaged list: its box, the incomplete box, exit code 1603, nothing installed"

echo "incomplete: 4 passed, 0 failed"
