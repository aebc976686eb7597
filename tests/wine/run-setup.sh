#!/usr/bin/env bash
# Runs the real Setup.exe under Wine, in a fresh Wine prefix of its own.
#
# Usage: tests/wine/run-setup.sh [--drive C=DIR]... [--workdir DIR] [--exe SETUP.EXE]
#                                [--xvfb] [--screenshot FILE] [--title TITLE]
#
#   --drive L=DIR   drive L: of the installer is the folder DIR (for C: the
#                   prefix's system folders are linked into DIR for the run
#                   and unlinked afterwards); by default C: is the prefix's own
#   --workdir DIR   the folder Setup.exe starts in: the install media with
#                   setup.inf, the payload and the pictures (default: here)
#   --exe FILE      the program (default: the media's own Setup.exe, else
#                   build/win32/Setup.exe); Setup.exe reads the media
#                   beside it, so one from elsewhere is copied into the
#                   media folder first (never over another Setup.exe there)
#   --xvfb          a virtual display of its own even when $DISPLAY answers
#   --screenshot F  a smoke run: answer the first notice with Enter, wait
#                   for the installer's window, save the screen to F and end
#   --title TITLE   the installer's window title, its product's (default
#                   "MAVO version Demo", the build's own)
#
# On the visible display ($DISPLAY) the installer runs until it ends and
# this script returns its exit code. Without a display that answers, a
# virtual one is started; nobody can see it, so the run is a smoke run
# (screenshot setup-wine.png unless --screenshot says otherwise).
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
exe=${MAVO_SETUP_EXE:-}
workdir=$PWD
drives=()
own_xvfb=0
screenshot=""
title="MAVO version Demo"
while [ $# -gt 0 ]; do
    case $1 in
    --drive) drives+=("$2"); shift 2 ;;
    --workdir) workdir=$2; shift 2 ;;
    --exe) exe=$2; shift 2 ;;
    --xvfb) own_xvfb=1; shift ;;
    --screenshot) screenshot=$2; shift 2 ;;
    --title) title=$2; shift 2 ;;
    -h | --help) sed -n '2,26p' "$0"; exit 0 ;;
    *) echo "run-setup.sh: unknown argument $1 (see --help)" >&2; exit 2 ;;
    esac
done
MAVO_NAME=run-setup
. "$here/lib.sh"

[ -d "$workdir" ] || mavo_die "the working folder $workdir does not exist"
workdir=$(cd "$workdir" && pwd)
if [ -z "$exe" ]; then
    exe=$workdir/Setup.exe
    [ -f "$exe" ] || exe=$root/build/win32/Setup.exe
fi
[ -f "$exe" ] || mavo_die "no Windows program at $exe: build it first (cmake --preset win32 && cmake --build --preset win32)"
exe=$(cd "$(dirname "$exe")" && pwd)/$(basename "$exe")
# Setup.exe makes its own folder the current one: the media must lie beside it.
if [ "$(dirname "$exe")" != "$workdir" ]; then
    if [ -e "$workdir/Setup.exe" ] && ! cmp -s "$exe" "$workdir/Setup.exe"; then
        mavo_die "$workdir holds another Setup.exe; Setup.exe reads the media beside it, so run that one (drop --exe) or remove it"
    fi
    cp "$exe" "$workdir/Setup.exe" || mavo_die "cannot copy $exe into $workdir"
    mavo_log "copied $exe into $workdir: Setup.exe reads the media beside it"
    exe=$workdir/Setup.exe
fi

if [ -n "$screenshot" ]; then
    screenshot=$(mkdir -p "$(dirname "$screenshot")" && cd "$(dirname "$screenshot")" && pwd)/$(basename "$screenshot" .png)
    MAVO_SHOTS=$(dirname "$screenshot")
fi
mavo_init

if [ "$own_xvfb" = 1 ]; then
    mavo_start_xvfb 1024x768x24
else
    mavo_use_display 1024x768x24
fi
if [ -n "$MAVO_XVFB_PID" ] && [ -z "$screenshot" ]; then
    screenshot=$PWD/setup-wine
    MAVO_SHOTS=$PWD
fi
mavo_start_wine

# Drive letters. C: keeps Windows' own folders by links into DIR.
linked=()
unlink_drive_c() {
    local l
    for l in "${linked[@]}"; do [ -L "$l" ] && rm -f "$l"; done
}
trap 'rc=$?; unlink_drive_c; (exit $rc); mavo_cleanup' EXIT
for d in "${drives[@]}"; do
    letter=$(echo "${d%%=*}" | tr 'A-Z' 'a-z')
    dir=${d#*=}
    case $letter in [a-y]) ;; *) mavo_die "--drive wants a letter A..Y, then =DIR: $d" ;; esac
    [ -d "$dir" ] || mavo_die "the folder for drive $letter: does not exist: $dir"
    dir=$(cd "$dir" && pwd)
    if [ "$letter" = c ]; then
        for sys in windows users ProgramData "Program Files" "Program Files (x86)"; do
            [ -e "$WINEPREFIX/drive_c/$sys" ] || continue
            [ -e "$dir/$sys" ] && continue
            ln -s "$WINEPREFIX/drive_c/$sys" "$dir/$sys" && linked+=("$dir/$sys")
        done
    fi
    rm -f "$WINEPREFIX/dosdevices/$letter:"
    ln -s "$dir" "$WINEPREFIX/dosdevices/$letter:"
    mavo_log "drive ${letter^^}: is $dir"
done

mavo_log "running $exe in $workdir"
mavo_run_wine "$workdir" "$exe"
pid=$MAVO_LAST_PID

if [ -z "$screenshot" ]; then
    wait "$pid"
    rc=$?
    [ "$rc" = 0 ] || tail -5 "$MAVO_LAST_OUT" >&2
    mavo_log "Setup.exe ended with exit code $rc"
    exit "$rc"
fi

# The smoke run.
box=$(mavo_wait_window "Setup" 60) || exit 1
mavo_focus "$box"
mavo_key Return
win=$(mavo_wait_window "$title" 30) || exit 1
sleep 1
mavo_shot "$(basename "$screenshot")"
if kill -0 "$pid" 2>/dev/null; then
    geometry=$(timeout 10 xwininfo -id "$win" 2>/dev/null | awk '/geometry/ { print $2 }')
    mavo_log "the installer's window is up: $geometry"
else
    wait "$pid"
    rc=$?
    mavo_log "the installer's window opened, but Setup.exe has already ended (exit code $rc): $(tail -3 "$MAVO_LAST_OUT" 2>/dev/null)"
fi
