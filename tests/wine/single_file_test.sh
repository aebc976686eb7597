#!/usr/bin/env bash
# The single file (mavo-media --single-file) under Wine, alone in a
# download folder under a name of its own: installed by keys and with /S,
# every payload file byte for byte (a Vietnamese tree and an incompressible
# file that is stored), %TEMP% as it was before, Uninstall.exe the size of
# the program and not of its payload, the removal clean; then damaged
# copies (cut short, a byte changed in a packed file and in the media's
# directory, another product's media appended or swapped in) each end in
# the damaged box or the incomplete end with exit code 1603 (67 as Wine
# hands Linux its low 8 bits), nothing wrong installed.
#
# Usage: single_file_test.sh --exe SETUP.EXE --media MAVO-MEDIA [--shots DIR]
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
exe="" shots="" tool=""
while [ $# -gt 0 ]; do
    case $1 in
    --exe) exe=$2; shift 2 ;;
    --media) tool=$2; shift 2 ;;
    --shots) shots=$2; shift 2 ;;
    *) echo "single_file_test.sh: unknown argument $1" >&2; exit 2 ;;
    esac
done
MAVO_NAME=single-file
[ -n "$shots" ] && MAVO_SHOTS=$shots
. "$here/lib.sh"
[ -f "$exe" ] || mavo_die "no Setup.exe at $exe: build the win32 preset first"
[ -x "$tool" ] || mavo_die "no mavo-media at $tool"
exe=$(cd "$(dirname "$exe")" && pwd)/$(basename "$exe")

mavo_init
payload=$MAVO_TMP/payload
mkdir -p "$payload/bài học/chương 2" || mavo_die "cannot make the payload"
head -c 3000000 /dev/urandom >"$payload/mavo.exe"   # incompressible: stored
printf 'Đọc tôi trước\r\n' >"$payload/Hướng dẫn.txt"
printf 'bài 1\r\n%.0s' $(seq 1 400) >"$payload/bài học/bài 1.dat"
head -c 5000 /dev/urandom | base64 >"$payload/bài học/chương 2/Ấn bản.txt"
"$tool" --payload "$payload" --setup "$exe" --single-file "$MAVO_TMP/MAVO-Setup.exe" >"$MAVO_TMP/media.log" 2>&1 ||
    mavo_die "mavo-media failed: $(tail -5 "$MAVO_TMP/media.log")"
# Another product's single file, for the swaps.
other=$MAVO_TMP/other-payload
mkdir -p "$other" && head -c 4000 /dev/urandom | base64 >"$other/mavo.exe"
"$tool" --payload "$other" --setup "$exe" --single-file "$MAVO_TMP/Other-Setup.exe" >"$MAVO_TMP/other.log" 2>&1 ||
    mavo_die "mavo-media failed on the other payload: $(tail -5 "$MAVO_TMP/other.log")"

mavo_start_xvfb 1024x768x24
mavo_start_wine
drive_c=$WINEPREFIX/drive_c
download=$drive_c/users/Public/Downloads
mkdir -p "$download"
# What the temporary folders hold. An install must leave them as they
# were. A removal's copy of the uninstaller that deletes it (~mvN.exe, gone
# at the next start of the system, as for folder media) is not counted.
temp_state() { find "$drive_c/users" -ipath '*/temp/*' ! -name '~mv*.exe' 2>/dev/null | sort; }

# fresh NAME: the download folder holds the single file alone, as NAME.
fresh() {
    rm -rf "$download" && mkdir -p "$download" && cp "$MAVO_TMP/MAVO-Setup.exe" "$download/$1" ||
        mavo_die "cannot put the single file into the download folder"
}

whole() {  # whole WHAT: the payload in C:\mavo, byte for byte
    diff -r --exclude=userinfo.inp "$payload" "$drive_c/mavo" >"$MAVO_TMP/diff.txt" 2>&1 ||
        mavo_die "$1: the installed tree is not the payload: $(head -20 "$MAVO_TMP/diff.txt")"
}

uninstaller() { find "$drive_c/users" -path '*/MAVO/Uninstall.exe' 2>/dev/null | head -1; }

removed_clean() {  # removed_clean WHAT: the silent removal leaves nothing
    local u
    u=$(uninstaller)
    [ -n "$u" ] || mavo_die "$1: no Uninstall.exe"
    mavo_run_wine "$(dirname "$u")" Uninstall.exe /S
    mavo_wait_exit "$MAVO_LAST_PID" 60
    local rc=$?
    [ "$rc" = 0 ] || mavo_die "$1: Uninstall.exe /S ended with $rc: $(tail -5 "$MAVO_LAST_OUT")"
    sleep 3  # the copy in the temporary folder deletes Uninstall.exe once it has ended
    [ ! -e "$drive_c/mavo" ] || mavo_die "$1: C:\\mavo is still there: $(find "$drive_c/mavo" | head)"
    [ -z "$(find "$drive_c/users" -type d -name MAVO 2>/dev/null)" ] || mavo_die "$1: the uninstall folder is still there"
}

before=$(temp_state)

# By keys.
fresh MAVO-Setup.exe
mavo_run_wine "$download" MAVO-Setup.exe
mavo_install_by_keys "$MAVO_LAST_PID" single-file
rc=$?
[ "$rc" = 0 ] || mavo_die "by keys: the single file ended with $rc; its output: $(tail -5 "$MAVO_LAST_OUT")"
whole "by keys"
[ "$(ls -A "$download")" = MAVO-Setup.exe ] || mavo_die "by keys: the download folder holds more: $(ls -A "$download")"
u=$(uninstaller)
[ -n "$u" ] || mavo_die "by keys: no Uninstall.exe"
usize=$(stat -c %s "$u") ssize=$(stat -c %s "$MAVO_TMP/MAVO-Setup.exe") esize=$(stat -c %s "$exe")
# The program alone: the built Setup.exe with its seal and the media's
# record, far from the payload's 3 MB.
[ "$usize" -le $((esize + 65536)) ] && [ "$usize" -lt $((ssize - 3000000)) ] ||
    mavo_die "Uninstall.exe has $usize bytes: the single file has $ssize, the program $esize"
[ "$(temp_state)" = "$before" ] || mavo_die "by keys: %TEMP% changed: $(diff <(echo "$before") <(temp_state) | head)"
mavo_log "by keys: exit 0, every file whole, Uninstall.exe $usize bytes (single file $ssize), %TEMP% as before"
removed_clean "by keys"
mavo_log "by keys: removed with /S, nothing left"

# Silent, from a download folder that holds only the single file.
fresh MAVO-Setup.exe
before=$(temp_state)
mavo_run_wine "$download" MAVO-Setup.exe /S
mavo_wait_exit "$MAVO_LAST_PID" 120
rc=$?
[ "$rc" = 0 ] || mavo_die "/S: the single file ended with $rc; its output: $(tail -5 "$MAVO_LAST_OUT")"
whole "/S"
[ "$(temp_state)" = "$before" ] || mavo_die "/S: %TEMP% changed: $(diff <(echo "$before") <(temp_state) | head)"
removed_clean "/S"
mavo_log "/S: exit 0, every file whole, %TEMP% as before, removed clean"

# The damage table: each copy runs silently with a log, and must end with
# exit code 1603 and the log's words for its end, nothing wrong installed.
damage() {  # damage HOW FILE
    python3 - "$1" "$2" "$MAVO_TMP/Other-Setup.exe" <<'PY'
import struct, sys
how, path, other = sys.argv[1:4]
b = bytearray(open(path, 'rb').read())
o = open(other, 'rb').read()

def archive(x):
    """(start, end) of the media inside a single file: after the last
    section, up to the certificate table or the end."""
    pe = struct.unpack_from('<I', x, 0x3c)[0]
    n, opt_size = struct.unpack_from('<H', x, pe + 6)[0], struct.unpack_from('<H', x, pe + 20)[0]
    table = pe + 24 + opt_size
    start = max(struct.unpack_from('<II', x, table + 40 * i + 16)[0] + struct.unpack_from('<II', x, table + 40 * i + 16)[1]
                for i in range(n))
    return start, len(x)

start, end = archive(b)
if how == 'cut':
    b = b[:end - 1000]
elif how == 'stream':   # a byte in the middle of the stored mavo.exe
    b[start + (end - start) // 2] ^= 0x20
elif how == 'directory':  # a byte of the directory, just before the trailer
    b[end - 64 - 20] ^= 0x01
elif how == 'appended':
    os_, oe = archive(o)
    b += o[os_:oe]
elif how == 'swapped':
    os_, oe = archive(o)
    b = b[:start] + o[os_:oe]
open(path, 'wb').write(bytes(b))
PY
}

run_damaged() {  # run_damaged HOW WORDS
    fresh MAVO-Setup.exe
    rm -rf "$drive_c/mavo"
    damage "$1" "$download/MAVO-Setup.exe" || mavo_die "$1: cannot damage the copy"
    mavo_run_wine "$download" MAVO-Setup.exe /S '/LOG=C:\single.log'
    mavo_wait_exit "$MAVO_LAST_PID" 120
    local rc=$?
    [ "$rc" = 67 ] || mavo_die "$1: ended with $rc, wanted 1603 (67); its output: $(tail -5 "$MAVO_LAST_OUT")"
    grep -q "$2" "$drive_c/single.log" || mavo_die "$1: the log does not say \"$2\": $(tail -5 "$drive_c/single.log")"
    # Nothing wrong: whatever is installed is the payload's own bytes.
    if [ -d "$drive_c/mavo" ]; then
        (cd "$drive_c/mavo" && find . -type f ! -name userinfo.inp) | while read -r f; do
            cmp -s "$drive_c/mavo/$f" "$payload/$f" || mavo_die "$1: $f installed wrong"
        done
    fi
    [ ! -e "$drive_c/mavo/mavo.exe" ] || [ "$1" != stream ] || mavo_die "$1: the damaged mavo.exe was installed"
    mavo_log "$1: exit 1603, \"$2\" in the log, nothing wrong installed"
}
run_damaged cut "file damaged: Setup.exe"
run_damaged stream "file damaged: mavo.exZ"
run_damaged directory "file damaged: Setup.exe"
run_damaged appended "file damaged: Setup.exe"
run_damaged swapped "file damaged: Setup.exe"
echo "single-file: 7 passed, 0 failed"
