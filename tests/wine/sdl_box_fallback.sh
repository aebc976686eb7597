#!/bin/sh
# The SDL device where no message box can be shown (no display at all): the
# installer's start-up notice goes to standard error, saying that it could
# not be shown and what answer it was given, and the run goes on (here to
# the missing font of an empty folder).
set -u
exe=$1
work=$2
rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1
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
    'mavo: it was answered OK, its default button, as if Enter had been pressed' \
    "Runtime error 2: open 'vn.bin'"; do
    grep -qF -- "$want" err.txt || fail "no line '$want' on standard error"
done
[ "$rc" -eq 2 ] || fail "exit code $rc, wanted 2"
exit 0
