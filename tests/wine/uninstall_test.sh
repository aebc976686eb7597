#!/usr/bin/env bash
# The real Setup.exe and its uninstaller under Wine: an install by keys
# leaves the product in Wine's list of installed apps ("wine uninstaller
# --list"); the uninstaller, started by its entry and answered by keys,
# and again with /S after a second install, leaves nothing of the product
# but a file the test changed and one it added.
#
# Usage: uninstall_test.sh --exe SETUP.EXE --source DIR --pack MAVO-PACK [--shots DIR]
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
exe="" source="" shots="" pack=""
while [ $# -gt 0 ]; do
    case $1 in
    --exe) exe=$2; shift 2 ;;
    --source) source=$2; shift 2 ;;
    --shots) shots=$2; shift 2 ;;
    --pack) pack=$2; shift 2 ;;
    *) echo "uninstall_test.sh: unknown argument $1" >&2; exit 2 ;;
    esac
done
MAVO_NAME=uninstall
[ -n "$shots" ] && MAVO_SHOTS=$shots
. "$here/lib.sh"
[ -f "$exe" ] || mavo_die "no Setup.exe at $exe: build the win32 preset first"
[ -x "$pack" ] || mavo_die "no mavo-pack at $pack: build the native preset first"
exe=$(cd "$(dirname "$exe")" && pwd)/$(basename "$exe")

mavo_init
mavo_start_xvfb 1024x768x24
mavo_start_wine

media=$MAVO_TMP/media
mavo_two_file_media "$media" "$pack" "$source" 20000 50
cp "$exe" "$media/Setup.exe" || mavo_die "cannot copy Setup.exe"
drive_c=$WINEPREFIX/drive_c

install() {  # install SHOT: the whole install by keys, exit 0
    mavo_run_wine "$media" Setup.exe
    mavo_install_by_keys "$MAVO_LAST_PID" "$1"
    local rc=$?
    [ "$rc" = 0 ] || mavo_die "$1: Setup.exe ended with $rc: $(tail -5 "$MAVO_LAST_OUT")"
}

# What is left of the product: the files below C:\mavo, the links, the
# uninstall folder and its entry, one a line.
leftovers() {
    (cd "$drive_c" && find mavo -type f 2>/dev/null | sort)
    product_links
    find "$drive_c/users" -type d -name MAVO 2>/dev/null
    wine uninstaller --list 2>/dev/null | tr -d '\r' | grep -i 'MAVO'
}

# The product's links, each once (the user's folders are reached through
# several links of the prefix).
product_links() { find -L "$drive_c/users" -iname MAVO.lnk -exec realpath {} + 2>/dev/null | sort -u; }

listed() { wine uninstaller --list 2>/dev/null | tr -d '\r' | grep '|||MAVO$' >/dev/null; }

install uninstall-install
record=$(find "$drive_c/users" -path '*/MAVO/install.rec' 2>/dev/null | head -1)
[ -n "$record" ] || mavo_die "no install.rec below $drive_c/users"
[ -f "$(dirname "$record")/Uninstall.exe" ] || mavo_die "no Uninstall.exe beside $record"
links=$(product_links | wc -l)
[ "$links" = 2 ] || mavo_die "not two MAVO.lnk (desktop, Start menu) below $drive_c/users: $links"
[ "$(grep -c '^link ' "$record")" = 2 ] || mavo_die "the record does not name both links: $(cat "$record")"
listed || mavo_die "wine uninstaller --list does not show MAVO: $(wine uninstaller --list 2>&1 | head -5)"
mavo_log "installed; the list of installed apps shows MAVO; the record is $record"

# The user's own changes: one file changed, one added.
printf 'my notes\r\n' >>"$drive_c/mavo/data.dat"
printf 'mine\r\n' >"$drive_c/mavo/notes.txt"

# By its entry, answered by keys: Yes to the question, Ok to the end box.
MAVO_LAST_OUT=$MAVO_TMP/remove.out
(exec wine uninstaller --remove MAVO) >"$MAVO_LAST_OUT" 2>&1 &
remover=$!
MAVO_PIDS+=("$remover")
win=$(mavo_wait_window "MAVO version Demo" 60) || exit 1
mavo_focus "$win"
sleep 2
mavo_shot uninstall-question >/dev/null
mavo_press Return 3
mavo_shot uninstall-end >/dev/null
mavo_press Return
mavo_wait_exit "$remover" 60 >/dev/null
sleep 3  # the copy in the temporary folder deletes Uninstall.exe once it has ended
left=$(leftovers)
want=$(printf 'mavo/data.dat\nmavo/notes.txt')
[ "$left" = "$want" ] || mavo_die "by keys: left behind: $left"
mavo_log "by keys: only the changed and the added file are left"

# Again (the install puts data.dat back as it was), changed again, then
# removed silently by the quiet command line of the entry.
install uninstall-again
listed || mavo_die "the second install is not in the list"
cmp -s "$drive_c/mavo/data.dat" "$MAVO_TMP/data.dat.orig" || mavo_die "the second install did not put data.dat back"
printf 'my notes again\r\n' >>"$drive_c/mavo/data.dat"
uninstaller=$(find "$drive_c/users" -path '*/MAVO/Uninstall.exe' | head -1)
mavo_run_wine "$(dirname "$uninstaller")" Uninstall.exe /S
mavo_wait_exit "$MAVO_LAST_PID" 60
rc=$?
[ "$rc" = 0 ] || mavo_die "/S: Uninstall.exe ended with $rc: $(tail -5 "$MAVO_LAST_OUT")"
sleep 3
left=$(leftovers)
[ "$left" = "$want" ] || mavo_die "/S: left behind: $left"
mavo_log "/S: exit 0, only the changed and the added file are left"
echo "uninstall: 3 passed, 0 failed"
