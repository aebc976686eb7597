#!/usr/bin/env bash
# DLLs planted beside Setup.exe under the names of system DLLs that Windows
# looks for in a program's own folder first (under Wine: those names set to
# load native before built-in). Each planted DLL writes NAME.loaded beside
# itself when a process takes it.
#
# The control, a program that imports user32 and gdi32 the ordinary way,
# takes at least one of them (so the plant works); Setup.exe takes none
# through a whole installation with every default answer given by key, and
# the installation is whole.
#
# Usage: planted_dll_test.sh --exe SETUP.EXE --plants DIR --control EXE
#            --source DIR --pack MAVO-PACK [--shots DIR]
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
exe="" plants="" control="" source="" pack="" shots=""
while [ $# -gt 0 ]; do
    case $1 in
    --exe) exe=$2; shift 2 ;;
    --plants) plants=$2; shift 2 ;;
    --control) control=$2; shift 2 ;;
    --source) source=$2; shift 2 ;;
    --pack) pack=$2; shift 2 ;;
    --shots) shots=$2; shift 2 ;;
    *) echo "planted_dll_test.sh: unknown argument $1" >&2; exit 2 ;;
    esac
done
MAVO_NAME=planted-dlls
[ -n "$shots" ] && MAVO_SHOTS=$shots
. "$here/lib.sh"
[ -f "$exe" ] || mavo_die "no Setup.exe at $exe: build the win32 preset first"
[ -f "$control" ] || mavo_die "no control program at $control: build the win32 preset first"
[ -x "$pack" ] || mavo_die "no mavo-pack at $pack"
shopt -s nullglob
planted=("$plants"/*.dll "$plants"/*.drv)
[ ${#planted[@]} -gt 0 ] || mavo_die "no planted DLLs in $plants: build the win32 preset first"

mavo_init
mavo_start_xvfb 1024x768x24
mavo_start_wine
names=""
for dll in "${planted[@]}"; do
    name=$(basename "$dll")
    names+=${names:+,}${name%.dll}
done
export WINEDLLOVERRIDES="$WINEDLLOVERRIDES;$names=n,b"
mavo_log "native first: $names"

plant() {  # plant DIR
    cp "${planted[@]}" "$1"/ || mavo_die "cannot plant the DLLs in $1"
}
markers() {  # markers DIR: the names of the planted DLLs some process took
    local m
    for m in "$1"/*.loaded; do basename "$m" .loaded; done
}

# The control. No crash dialog on the screen should it fail.
timeout 60 wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f \
    >/dev/null 2>&1 || mavo_die "cannot switch Wine's crash dialog off"
mkdir -p "$MAVO_TMP/control"
cp "$control" "$MAVO_TMP/control/" && plant "$MAVO_TMP/control" || mavo_die "cannot lay out the control"
mavo_run_wine "$MAVO_TMP/control" "$(basename "$control")"
# A planted DLL lacks what its system namesake offers, so the control may
# fail after taking it; it is stopped if it has not ended by itself.
for _ in $(seq 1 300); do
    kill -0 "$MAVO_LAST_PID" 2>/dev/null || break
    sleep 0.2
done
kill "$MAVO_LAST_PID" 2>/dev/null
wait "$MAVO_LAST_PID" 2>/dev/null
took=$(markers "$MAVO_TMP/control")
[ -n "$took" ] || mavo_die "the control program took none of the planted DLLs: the test would show nothing; its output: $(tail -5 "$MAVO_LAST_OUT")"
mavo_log "the control took: $(echo $took)"

# Setup.exe on the shipped media with a payload of two packed files and
# the planted DLLs beside it.
full=$MAVO_TMP/full
mavo_two_file_media "$full" "$pack" "$source" 100000 300
cp "$exe" "$full/Setup.exe" && plant "$full" || mavo_die "cannot lay out the media"
drive_c=$WINEPREFIX/drive_c
rm -rf "$drive_c/mavo"
mavo_run_wine "$full" Setup.exe
mavo_install_by_keys "$MAVO_LAST_PID" planted-dlls
rc=$?
took=$(markers "$full")
[ -z "$took" ] || mavo_die "Setup.exe took planted DLLs from its folder: $(echo $took)"
[ "$rc" = 0 ] || mavo_die "Setup.exe ended with $rc; its output: $(tail -5 "$MAVO_LAST_OUT")"
cmp -s "$drive_c/mavo/main.exe" "$MAVO_TMP/main.exe.orig" || mavo_die "main.exe not installed whole"
cmp -s "$drive_c/mavo/data.dat" "$MAVO_TMP/data.dat.orig" || mavo_die "data.dat not installed whole"
[ -f "$drive_c/mavo/userinfo.inp" ] || mavo_die "no userinfo.inp in C:\\mavo"
mavo_log "Setup.exe took none of the planted DLLs and installed whole; exit code 0"

echo "planted-dlls: 2 passed, 0 failed"
