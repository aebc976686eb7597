#!/usr/bin/env bash
# Setup.exe made another product's by mavo-media's resource editor, under
# Wine: the edited program starts, its window bears the product's title,
# and it ends as the built one does (the graphics check left to time out:
# cancelled, 1602). A damaged product block is damaged media: a box,
# failed (1603), and no window of the installer. Wine hands Linux the
# codes' low 8 bits, 66 and 67.
#
# Usage: product_title_test.sh --exe SETUP.EXE --edit PRODUCT_SETUP --source DIR [--shots DIR]
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
exe="" edit="" source="" shots=""
while [ $# -gt 0 ]; do
    case $1 in
    --exe) exe=$2; shift 2 ;;
    --edit) edit=$2; shift 2 ;;
    --source) source=$2; shift 2 ;;
    --shots) shots=$2; shift 2 ;;
    *) echo "product_title_test.sh: unknown argument $1" >&2; exit 2 ;;
    esac
done
MAVO_NAME=product-title
[ -n "$shots" ] && MAVO_SHOTS=$shots
. "$here/lib.sh"
[ -f "$exe" ] || mavo_die "no Setup.exe at $exe: build the win32 preset first"

mavo_init
mavo_start_xvfb 1024x768x24
mavo_start_wine

title="Hoc Toan 2 - ban thu"
media=$MAVO_TMP/media
mkdir -p "$media"
cp "$source"/assets/media/* "$media"/ || mavo_die "cannot copy the media"
"$edit" "$exe" "$media/Setup.exe" "$title" || mavo_die "cannot edit Setup.exe"

mavo_run_wine "$media" Setup.exe
pid=$MAVO_LAST_PID
box=$(mavo_wait_window "Setup" 60) || exit 1
mavo_focus "$box"
mavo_key Return
win=$(mavo_wait_window "$title" 60) || exit 1
mavo_shot product-title-window >/dev/null
sleep 3
box=$(mavo_wait_window "Setup" 60) || exit 1
mavo_focus "$box"
mavo_key Return
mavo_wait_exit "$pid" 60
rc=$?
# The graphics check's time-out cancels the run: 1602 & 255.
[ "$rc" = 66 ] || mavo_die "the edited Setup.exe ended with $rc, wanted 66 (1602); its output: $(tail -5 "$MAVO_LAST_OUT")"
mavo_log "the edited Setup.exe showed \"$title\" and ended with 66 (1602, the time-out)"

"$edit" "$exe" "$media/Setup.exe" "$title" --damaged || mavo_die "cannot edit Setup.exe"
mavo_run_wine "$media" Setup.exe
pid=$MAVO_LAST_PID
box=$(mavo_wait_window "Setup" 60) || exit 1
mavo_shot product-title-damaged >/dev/null
mavo_focus "$box"
mavo_key Return
mavo_wait_exit "$pid" 60
rc=$?
# A fatal box fails the run: 1603 & 255.
[ "$rc" = 67 ] || mavo_die "the damaged Setup.exe ended with $rc, wanted 67 (1603); its output: $(tail -5 "$MAVO_LAST_OUT")"
if timeout 10 xwininfo -root -children 2>/dev/null | grep "\"$title\"" >/dev/null; then
    mavo_die "the damaged Setup.exe opened its window"
fi
mavo_log "the damaged product block ended the run at its box, exit 67 (1603)"
echo "product-title: 2 passed, 0 failed"
