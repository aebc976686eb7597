#!/usr/bin/env bash
# The SDL build's message box ends with the installer: SDL shows its box
# from a process of its own, and a signal that ends the installer while the
# start-up notice is up (SIGTERM, SIGINT, SIGHUP) must end that process,
# and so the box, too.
# Usage: sdl_box_ends_test.sh PROGRAM SOURCEDIR
set -u
exe=$1
src=$2
here=$(cd "$(dirname "$0")" && pwd)
MAVO_NAME=sdl-box-ends
. "$here/lib.sh"
mavo_init
mavo_start_xvfb 1024x768x24
work=$MAVO_TMP/media
mkdir -p "$work" && cp -r "$src/assets/media/." "$work/" || mavo_die "cannot copy the media"

# The children of PID's main thread, one a line.
children() { tr ' ' '\n' <"/proc/$1/task/$1/children" 2>/dev/null | grep -v '^$'; }

for sig in TERM INT HUP; do
    mavo_run_native "$work" "$exe"
    pid=$MAVO_LAST_PID
    box=""
    for _ in $(seq 1 150); do
        box=$(children "$pid" | head -1)
        [ -n "$box" ] && break
        sleep 0.2
    done
    [ -n "$box" ] || mavo_die "SIG$sig: the start-up notice never showed (no process of the box)"
    kill -"$sig" "$pid"
    for _ in $(seq 1 50); do
        kill -0 "$pid" 2>/dev/null || kill -0 "$box" 2>/dev/null || break
        sleep 0.2
    done
    if kill -0 "$box" 2>/dev/null; then
        kill -KILL "$box" 2>/dev/null
        mavo_die "SIG$sig: the box's process $box outlived the installer"
    fi
    kill -0 "$pid" 2>/dev/null && mavo_die "SIG$sig: the installer did not end"
    wait "$pid" 2>/dev/null
    mavo_log "SIG$sig: the installer and its box ($box) ended"
done
exit 0
