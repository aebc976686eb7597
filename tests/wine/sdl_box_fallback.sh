#!/bin/sh
# The SDL device where no message box can be shown (no display at all): the
# installer's start-up notice goes to standard error, saying that it could
# not be shown and what answer it was given, and the run goes on (to where
# it ends without a window; only the start-up notice is checked here).
# Usage: sdl_box_fallback.sh PROGRAM WORKDIR SOURCEDIR
set -u
exe=$1
work=$2
src=$3
rm -rf "$work" && mkdir -p "$work" || exit 1
# What the start-up reads before the notice: the shipped media where they
# exist, else plain stand-ins of the widgets' stock pictures.
if [ -d "$src/assets/media" ]; then
    cp -r "$src/assets/media/." "$work/" || exit 1
else
    for pic in butt.img:3818 butt1.img:3450 butt-def.img:3450 mini.img:512; do
        head -c "${pic#*:}" /dev/zero >"$work/${pic%%:*}" || exit 1
    done
fi
cd "$work" || exit 1
env -u DISPLAY -u WAYLAND_DISPLAY "$exe" >out.txt 2>err.txt
rc=$?
fail() {
    echo "sdl_box_fallback: $1" >&2
    cat err.txt >&2
    exit 1
}
for want in 'mavo: a message box could not be shown (' 'mavo:   title:   Setup' \
    'mavo:   text:    Setup will diagnose your graphic card....' \
    'mavo:            Setup se kiem tra Card man hinh cua ban' 'mavo:   buttons: OK' \
    'mavo: it was answered OK, its default button, as if Enter had been pressed'; do
    grep -qF -- "$want" err.txt || fail "no line '$want' on standard error"
done
[ "$rc" -lt 128 ] || fail "ended by a signal (exit code $rc)"
exit 0
