#!/usr/bin/env bash
# A whole install of install media by the real Setup.exe under Wine, on a
# virtual display of its own, driven by keys as a person would press them
# (xdotool); then the installed mavo.exe is started and photographed.
#
#   demo-product/wine_install.sh MEDIA DRIVE_C SHOTS [PRODUCT]
#
# C: of the installer is DRIVE_C (Windows' own folders are linked into it
# for the run); the product lands in its default folder there. PRODUCT is
# the product file the media were made with (default
# demo-product/product.toml): its window title is waited for, and its
# shortcut's program started once installed. The screenshots (each page
# as it was answered, and the program) go to SHOTS. Exit code: Setup.exe's.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
media=$(cd "$1" && pwd) || exit 2
drive=$(cd "$2" && pwd) || exit 2
mkdir -p "$3" && shots=$(cd "$3" && pwd) || exit 2
product=${4:-$root/demo-product/product.toml}
title=$("$here/product_value.py" "$product" pages.title) || exit 2
folder=$("$here/product_value.py" "$product" defaults.folder) || exit 2
program=$("$here/product_value.py" "$product" shortcut.program | tr '\\' /) || exit 2
dest=$drive/$(printf '%s' "${folder:3}" | tr '\\' /)
dest=${dest%/}
exe=$media/Setup.exe
[ -f "$exe" ] || { echo "wine_install: no Setup.exe in $media" >&2; exit 2; }

MAVO_NAME=wine-install
MAVO_SHOTS=$shots
. "$root/tests/wine/lib.sh"
mavo_init
mavo_start_xvfb 1024x768x24
mavo_start_wine

# C: keeps Windows' own folders by links into the drive folder.
linked=()
for sys in windows users ProgramData "Program Files" "Program Files (x86)"; do
    [ -e "$WINEPREFIX/drive_c/$sys" ] || continue
    [ -e "$drive/$sys" ] && continue
    ln -s "$WINEPREFIX/drive_c/$sys" "$drive/$sys" && linked+=("$drive/$sys")
done
trap 'rc=$?; for l in "${linked[@]}"; do [ -L "$l" ] && rm -f "$l"; done; (exit $rc); mavo_cleanup' EXIT
rm -f "$WINEPREFIX/dosdevices/c:"
ln -s "$drive" "$WINEPREFIX/dosdevices/c:"

# A key held for a tenth of a second: the installer reads the keys that
# are down when it polls.
press() {
    mavo_xdo keydown "$1"
    sleep 0.1
    mavo_xdo keyup "$1"
}
pace=${MAVO_WINE_PACE:-2}
step() {  # step NAME KEY...: wait for the page, photograph it, answer it
    local name=$1
    shift
    sleep "$pace"
    mavo_shot "$name"
    for k in "$@"; do
        press "$k"
        sleep 0.5
    done
}

mavo_log "running $exe in $media"
mavo_run_wine "$media" "$exe"
pid=$MAVO_LAST_PID
box=$(mavo_wait_window "Setup" 90) || exit 1
mavo_focus "$box"
mavo_key Return
win=$(mavo_wait_window "$title" 30) || exit 1
mavo_focus "$win"
mavo_move 700 580
step wine-graphics-check Return
step wine-welcome Return
step wine-licence Return
step wine-user-details Return Return Return
step wine-shortcut-question Return
# The copy page shows each of its four pictures for ten seconds at least.
for i in 1 2 3 4; do
    sleep 9
    mavo_shot "wine-copy-files-$i"
done
step wine-installed Return
for i in $(seq 1 60); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 1
done
if kill -0 "$pid" 2>/dev/null; then
    mavo_log "Setup.exe has not ended; stopping it"
    kill "$pid" 2>/dev/null
    rc=1
else
    wait "$pid"
    rc=$?
fi
mavo_log "Setup.exe ended with exit code $rc"

# The demo's own mavo.exe has a window named MAVO to photograph.
if [ -f "$dest/$program" ] && [ "$(basename "$program")" = mavo.exe ]; then
    mavo_run_wine "$dest" "$dest/$program"
    mavo_wait_window "MAVO" 60 >/dev/null || exit 1
    sleep 2
    mavo_shot wine-mavo-exe
    kill "$MAVO_LAST_PID" 2>/dev/null
fi
exit "$rc"
