#!/usr/bin/env bash
# The shell link writer and the shell's folders on Windows, under Wine:
# link_probe.exe, started from another folder, writes its log beside
# itself, reports the shell's folders, and writes a link into
# C:\Người dùng (through the wide-character calls) to C:\Café\mavo.exe;
# the link, started as the shell starts links, brings up mavo.exe.
#
# Usage: link_test.sh --probe LINK_PROBE.EXE --mavo MAVO.EXE [--shots DIR]
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
probe="" mavo=""
while [ $# -gt 0 ]; do
    case $1 in
    --probe) probe=$2; shift 2 ;;
    --mavo) mavo=$2; shift 2 ;;
    --shots) MAVO_SHOTS=$2; shift 2 ;;
    *) echo "link_test.sh: unknown argument $1" >&2; exit 2 ;;
    esac
done
MAVO_NAME=wine-links
. "$here/lib.sh"
for f in "$probe" "$mavo"; do
    [ -f "$f" ] || mavo_die "no Windows program at '$f': build the win32 preset first"
done

mavo_init
mavo_start_xvfb 1024x768x24
mavo_start_wine
drive_c=$WINEPREFIX/drive_c
user=$(id -un)
mkdir -p "$MAVO_TMP/probe" "$MAVO_TMP/elsewhere" "$drive_c/Người dùng" "$drive_c/Café"
cp "$probe" "$MAVO_TMP/probe/link_probe.exe"
cp "$mavo" "$drive_c/Café/mavo.exe"
printf '[User]\r\nAn\r\nHa Noi\r\n[end]\r\n' >"$drive_c/Café/userinfo.inp"

mavo_run_wine "$MAVO_TMP/elsewhere" "$MAVO_TMP/probe/link_probe.exe"
mavo_wait_exit "$MAVO_LAST_PID" 60
rc=$?
log=$MAVO_TMP/probe/link_probe.log
[ -f "$log" ] || mavo_die "no link_probe.log beside the probe (exit $rc): it did not enter its own folder"
cat "$log" >&2
[ "$rc" = 0 ] || mavo_die "link_probe.exe ended with $rc"
[ -z "$(ls -A "$MAVO_TMP/elsewhere")" ] || mavo_die "the probe wrote into the folder it was started from"
expect() {  # expect LINE: the log holds LINE exactly
    grep -qxF -- "$1" "$log" || mavo_die "the log lacks the line '$1'"
}
expect "desktop C:\\users\\$user\\Desktop"
expect "programs C:\\users\\$user\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs"
expect "localappdata C:\\users\\$user\\AppData\\Local"
expect "code page has it: 43 3A 5C 43 61 66 E9 5C 6D 61 76 6F 2E 65 78 65"
expect "vietnamese in the code page: no"
expect "link written"
expect "file names utf8 after: 0"

link="$drive_c/Người dùng/MAVO.lnk"
[ -f "$link" ] || mavo_die "no link at $link"
if command -v lnkinfo >/dev/null 2>&1; then
    lnkinfo "$link" 2>&1 | grep -E 'Local path[[:space:]]*: C:\\Café\\mavo\.exe$' >/dev/null ||
        mavo_die "lnkinfo does not find the target in $link: $(lnkinfo "$link" 2>&1 | tail -6)"
fi
MAVO_LAST_OUT=$MAVO_TMP/start.out
(cd "$MAVO_TMP" && exec wine start /wait /unix "$link") >"$MAVO_LAST_OUT" 2>&1 &
pid=$!
MAVO_PIDS+=("$pid")
win=$(mavo_wait_window "MAVO" 60) || exit 1
mavo_shot wine-link-started >/dev/null
mavo_focus "$win"
mavo_key Escape
mavo_wait_exit "$pid" 30 || mavo_die "mavo.exe, started by the link, ended with $?"
echo "wine-links: the shell's folders, the link written through the wide calls, started: passed"
