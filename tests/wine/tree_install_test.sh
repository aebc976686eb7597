#!/usr/bin/env bash
# The real Setup.exe under Wine installs a payload tree three folders deep
# with Vietnamese letters in its file and folder names, made into media by
# mavo-media: every file in its folder below C:\mavo under its own name,
# byte for byte, through the wide-character calls.
#
# Usage: tree_install_test.sh --exe SETUP.EXE --media MAVO-MEDIA [--shots DIR]
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
exe="" shots="" tool=""
while [ $# -gt 0 ]; do
    case $1 in
    --exe) exe=$2; shift 2 ;;
    --media) tool=$2; shift 2 ;;
    --shots) shots=$2; shift 2 ;;
    *) echo "tree_install_test.sh: unknown argument $1" >&2; exit 2 ;;
    esac
done
MAVO_NAME=tree-install
[ -n "$shots" ] && MAVO_SHOTS=$shots
. "$here/lib.sh"
[ -f "$exe" ] || mavo_die "no Setup.exe at $exe: build the win32 preset first"
[ -x "$tool" ] || mavo_die "no mavo-media at $tool"

mavo_init
payload=$MAVO_TMP/payload
mkdir -p "$payload/bài học/chương 2/phụ lục" "$payload/docs" || mavo_die "cannot make the payload"
# mavo.exe, listed last, holds nearly all the bytes: the slide show then has
# no picture to wait for before the end.
head -c 400000 /dev/urandom >"$payload/mavo.exe"
printf 'Đọc tôi trước\r\n' >"$payload/Hướng dẫn.txt"
: >"$payload/empty.dat"
head -c 500 /dev/urandom | base64 >"$payload/docs/readme.txt"
head -c 2000 /dev/urandom >"$payload/bài học/bài 1.dat"
printf 'chương 2\r\n%.0s' $(seq 1 100) >"$payload/bài học/chương 2/bài 2.dat"
printf 'ước lượng\r\n' >"$payload/bài học/chương 2/phụ lục/Ước lượng.txt"
head -c 3000 /dev/urandom >"$payload/bài học/chương 2/phụ lục/Ấn bản.txt"
"$tool" --payload "$payload" --out "$MAVO_TMP/media" --setup "$exe" >"$MAVO_TMP/media.log" 2>&1 ||
    mavo_die "mavo-media failed: $(tail -5 "$MAVO_TMP/media.log")"

mavo_start_xvfb 1024x768x24
mavo_start_wine
drive_c=$WINEPREFIX/drive_c
rm -rf "$drive_c/mavo"
mavo_run_wine "$MAVO_TMP/media" "$MAVO_TMP/media/Setup.exe"
mavo_install_by_keys "$MAVO_LAST_PID" tree-install
rc=$?
[ "$rc" = 0 ] || mavo_die "Setup.exe ended with $rc; its output: $(tail -5 "$MAVO_LAST_OUT")"
diff -r --exclude=userinfo.inp "$payload" "$drive_c/mavo" >"$MAVO_TMP/diff.txt" 2>&1 ||
    mavo_die "the installed tree is not the payload: $(head -20 "$MAVO_TMP/diff.txt")"
[ -f "$drive_c/mavo/userinfo.inp" ] || mavo_die "no userinfo.inp in C:\\mavo"
echo "tree-install: 1 passed, 0 failed"
