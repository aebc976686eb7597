#!/usr/bin/env bash
# The real Setup.exe under Wine, from start to end: the start-up notice is
# answered with Enter, the engine starts and stops, and the exit code is
# the one the run must end with: cancelled (1602) when the graphics check
# times out on whole media, failed (1603) after the run-time I/O error of
# a missing font, whose report still names the error's number. A Linux
# exit status keeps the low 8 bits: 66 and 67.
#
# With --pack, also the whole installation with every default answer given
# by key, Setup.exe started from another folder than its own: the payload
# in C:\mavo (two packed files and a stored one), userinfo.inp, the
# desktop and Start-menu links, exit 0.
#
# Usage: setup_run_test.sh --exe SETUP.EXE --source DIR [--pack MAVO-PACK] [--shots DIR]
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
exe="" source="" shots="" pack=""
while [ $# -gt 0 ]; do
    case $1 in
    --exe) exe=$2; shift 2 ;;
    --source) source=$2; shift 2 ;;
    --shots) shots=$2; shift 2 ;;
    --pack) pack=$2; shift 2 ;;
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

# run_case NAME WANT_RC [LOG_REGEX]: Setup.exe in $MAVO_TMP/NAME; on whole
# media (1602 & 255 = 66) the graphics check is left unanswered and its
# time-out notice answered in turn.
run_case() {
    local name=$1 want=$2 regex=${3:-}
    # Setup.exe reads the media beside it.
    cp "$exe" "$MAVO_TMP/$name/Setup.exe" || mavo_die "cannot copy Setup.exe into $name"
    mavo_run_wine "$MAVO_TMP/$name" Setup.exe
    local pid=$MAVO_LAST_PID
    local box
    box=$(mavo_wait_window "Setup" 60) || exit 1
    mavo_shot "setup-$name-notice" >/dev/null
    mavo_focus "$box"
    mavo_key Return
    if [ "$want" = 66 ]; then
        sleep 3
        box=$(mavo_wait_window "Setup" 60) || exit 1
        mavo_shot "setup-$name-timeout" >/dev/null
        mavo_focus "$box"
        mavo_key Return
    fi
    local rc
    mavo_wait_exit "$pid" 60
    rc=$?
    [ "$rc" = "$want" ] || mavo_die "$name: Setup.exe ended with $rc, wanted $want; its output: $(tail -5 "$MAVO_LAST_OUT")"
    if [ -n "$regex" ]; then
        grep -Eq -- "$regex" "$MAVO_LAST_OUT" || mavo_die "$name: no '$regex' in its output: $(tail -5 "$MAVO_LAST_OUT")"
    fi
    mavo_log "$name: exit code $rc, as it should be"
}

mkdir -p "$MAVO_TMP/whole"
cp "$source"/assets/media/* "$MAVO_TMP/whole"/ || mavo_die "cannot copy the media"
run_case whole 66

make_media "$MAVO_TMP/nofont"
rm -f "$MAVO_TMP/nofont/vn.bin"
run_case nofont 67 "Runtime error 2: open 'vn.bin'"

[ -n "$pack" ] || { echo "setup-run: 2 passed, 0 failed"; exit 0; }

# The whole installation: the shipped pictures, font and table, and a
# payload of two packed files and one of random bytes, which mavo-pack
# stores as it is. Setup.exe is started from another folder, as from a
# command prompt elsewhere: it finds the media beside itself.
full=$MAVO_TMP/full
mavo_two_file_media "$full" "$pack" "$source" 200000 500
head -c 3000000 /dev/urandom >"$MAVO_TMP/clip.avi.orig" && cp "$MAVO_TMP/clip.avi.orig" "$full/clip.avi" &&
    (cd "$full" && "$pack" pack clip.avi >/dev/null) && rm "$full/clip.avi" || mavo_die "cannot pack clip.avi"
[ "$(head -c 15 "$full/clip.avZ" | tail -c 6 | od -An -tx1 | tr -d ' ')" = 004d41564f53 ] ||
    mavo_die "clip.avZ is not stored"
printf '[Setup]\r\nMAVO\r\nmain.exZ\r\nclip.avZ\r\ndata.daZ\r\n[end]\r\n' >"$full/setup.inf"
cp "$exe" "$full/Setup.exe" || mavo_die "cannot copy Setup.exe into the media"
mkdir -p "$MAVO_TMP/elsewhere"
drive_c=$WINEPREFIX/drive_c
rm -rf "$drive_c/mavo"
mavo_run_wine "$MAVO_TMP/elsewhere" "$full/Setup.exe"
mavo_install_by_keys "$MAVO_LAST_PID" setup-full every
rc=$?
[ "$rc" = 0 ] || mavo_die "full: Setup.exe ended with $rc; its output: $(tail -5 "$MAVO_LAST_OUT")"
cmp -s "$drive_c/mavo/main.exe" "$MAVO_TMP/main.exe.orig" || mavo_die "full: main.exe not installed whole"
cmp -s "$drive_c/mavo/data.dat" "$MAVO_TMP/data.dat.orig" || mavo_die "full: data.dat not installed whole"
cmp -s "$drive_c/mavo/clip.avi" "$MAVO_TMP/clip.avi.orig" || mavo_die "full: the stored clip.avi not installed whole"
want=$(printf '[User]\r\nNguy\xd4n V\xa0n An\r\nH\xa7 N\xe9i\r\n[end]\r\n' | od -An -tx1)
got=$(od -An -tx1 <"$drive_c/mavo/userinfo.inp" 2>/dev/null)
[ "$want" = "$got" ] || mavo_die "full: userinfo.inp holds $got"
[ -z "$(ls -A "$MAVO_TMP/elsewhere")" ] || mavo_die "full: Setup.exe wrote into the folder it was started from"
links=0
while IFS= read -r link; do
    if command -v lnkinfo >/dev/null 2>&1; then
        lnkinfo "$link" 2>&1 | grep -E 'Local path[[:space:]]*: C:\\mavo\\mavo\.exe$' >/dev/null ||
            mavo_die "full: $link does not point at C:\mavo\mavo.exe: $(lnkinfo "$link" 2>&1 | tail -8)"
    fi
    links=$((links + 1))
done < <(find -L "$drive_c/users" -maxdepth 9 -iname MAVO.lnk -exec realpath {} + 2>/dev/null | sort -u)
[ "$links" = 2 ] || mavo_die "full: $links links named MAVO.lnk below $drive_c/users, wanted the desktop's and the Start menu's"
mavo_log "full: installed from another folder, with userinfo.inp and both links; exit code 0"

echo "setup-run: 3 passed, 0 failed"
