#!/usr/bin/env bash
# Setup.exe and Uninstall.exe under Wine as deployment tools start them:
# each run through deploy_launch.exe --watch with its whole command line,
# the exit code read from its "exit N" line (Wine hands Linux 8 bits).
#
#   per user    /S /NAME= /PLACE= /LOG= /D=<a folder with spaces and
#               Vietnamese letters>: exit 0, no window; the files against
#               the payload, userinfo.inp's bytes, both links (lnkinfo),
#               the HKCU entry (wine reg), the log line by line
#   removal     the entry's QuietUninstallString: exit 0, nothing left
#   bad lines   exit 87, nothing installed, the log says why
#   /?          a box, answered: exit 0
#   interactive the graphics check left to time out: 1602; meanwhile a
#               silent run of the same product: 1618
#   per machine /S /ALLUSERS: Program Files, the HKLM entry, Wine's list
#               of installed apps, the common links, nothing of the user's
#   in use      mavo.exe held open: exit 3010, the rename pending; after
#               wineboot -r the new mavo.exe in place; then removed
#   run-time error (media without setup.inf, silent): 1603, reported on
#               standard error and in the log
#
# One Xvfb and one Wine prefix for every case.
#
# Usage: deploy_install_test.sh --exe SETUP.EXE --bin DIR --media MAVO-MEDIA [--shots DIR]
#   DIR: the win32 build's tests/wine (deploy_launch.exe, hold_file.exe)
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
exe="" bin="" tool=""
while [ $# -gt 0 ]; do
    case $1 in
    --exe) exe=$2; shift 2 ;;
    --bin) bin=$2; shift 2 ;;
    --media) tool=$2; shift 2 ;;
    --shots) MAVO_SHOTS=$2; shift 2 ;;
    *) echo "deploy_install_test.sh: unknown argument $1" >&2; exit 2 ;;
    esac
done
MAVO_NAME=wine-deploy-install
. "$here/lib.sh"
[ -f "$exe" ] || mavo_die "no Setup.exe at $exe: build the win32 preset first"
[ -x "$tool" ] || mavo_die "no mavo-media at $tool: build the native preset first"
for p in deploy_launch hold_file; do
    [ -f "$bin/$p.exe" ] || mavo_die "no $p.exe in '$bin': build the win32 preset first"
done
mavo_need lnkinfo liblnk-utils
mavo_need iconv libc-bin
mavo_need python3 python3

mavo_init
start=$SECONDS

# The payload, in the order of the media's list (packed names sorted by
# bytes). A second payload differs only in mavo.exe.
payload=$MAVO_TMP/payload
files=("Hướng dẫn.txt" "bài học/bài 1.dat" "mavo.exe" "mavo.ico")
mkdir -p "$payload/bài học"
printf 'Đọc tôi trước\r\n' >"$payload/Hướng dẫn.txt"
printf 'bài 1\r\n%.0s' $(seq 1 300) >"$payload/bài học/bài 1.dat"
head -c 100000 /dev/urandom >"$payload/mavo.exe"
head -c 3000 /dev/urandom >"$payload/mavo.ico"
cp -a "$payload" "$MAVO_TMP/payload2"
head -c 100000 /dev/urandom >"$MAVO_TMP/payload2/mavo.exe"

mavo_start_xvfb 1024x768x24
mavo_start_wine
drive_c=$WINEPREFIX/drive_c
user=$(id -un)
profile=$drive_c/users/$user
for m in media:payload media2:payload2; do
    "$tool" --payload "$MAVO_TMP/${m#*:}" --out "$drive_c/${m%%:*}" --setup "$exe" >"$MAVO_TMP/media.log" 2>&1 ||
        mavo_die "mavo-media failed: $(tail -5 "$MAVO_TMP/media.log")"
done
# Media that end in a run-time error: the install list is gone.
cp -a "$drive_c/media" "$drive_c/broken" && rm "$drive_c/broken/setup.inf" || mavo_die "cannot make the broken media"
mavo_start_harness "$bin"
h=$MAVO_HARNESS
cp "$bin"/hold_file.exe "$h"/ || mavo_die "cannot copy the harness"

# What a later case does not build on is noted and the run goes on, so
# that one run shows every fault; the script fails at its end.
flaws=()
flaw() {
    mavo_log "FAIL (going on): $*"
    flaws+=("$*")
}

# On a failure, the logs of the runs so far.
show_logs() {
    local f
    for f in "$drive_c"/*.log; do
        [ -f "$f" ] && { echo "--- C:\\$(basename "$f")"; tr -d '\r' <"$f" | tail -20; }
    done
}
MAVO_ON_FAIL=show_logs

program_files='C:\Program Files'
[ -d "$drive_c/Program Files (x86)" ] && program_files='C:\Program Files (x86)'
uninstall_key='Software\Microsoft\Windows\CurrentVersion\Uninstall\MAVO'

# link_is LINK TARGET FOLDER: lnkinfo reads TARGET and FOLDER from LINK.
link_is() {
    [ -f "$1" ] || mavo_die "no link $1"
    local info
    info=$(lnkinfo "$1" 2>&1)
    grep -qxF "	Local path			: $2" <<<"$info" ||
        mavo_die "$1 does not point at $2: $(grep -E 'path|directory' <<<"$info")"
    grep -qxF "	Working directory		: $3" <<<"$info" ||
        mavo_die "$1 does not start in $3: $(grep -E 'path|directory' <<<"$info")"
}

# crc FILE: zlib's CRC-32, as the log writes it.
crc() { python3 -c 'import sys, zlib; print("%08X" % zlib.crc32(open(sys.argv[1], "rb").read()))' "$1"; }
# file_line WINDOWS_PATH LOCAL_FILE: the log's line for a file or a link.
file_line() { echo "$1 $(stat -c %s "$2") bytes, CRC-32 $(crc "$2")"; }

# installed_whole FOLDER PAYLOAD: the folder holds the payload byte for
# byte and userinfo.inp, nothing else.
installed_whole() {
    local d
    d=$(diff -r -x userinfo.inp "$2" "$1" 2>&1) || mavo_die "the install in $1 is not the payload: $d"
    [ -f "$1/userinfo.inp" ] || mavo_die "no userinfo.inp in $1"
}

# log_lines FILE: FILE checked as UTF-8 with a CR LF after every line,
# its lines (CR taken off) in $log.
log_lines() {
    [ -f "$1" ] || mavo_die "no log $1"
    iconv -f UTF-8 -t UTF-8 "$1" >/dev/null 2>&1 || mavo_die "$1 is not UTF-8"
    local lf crlf cr
    lf=$(tr -cd '\n' <"$1" | wc -c)
    cr=$(tr -cd '\r' <"$1" | wc -c)
    crlf=$(grep -c $'\r$' "$1")
    [ "$lf" -gt 0 ] && [ "$lf" = "$crlf" ] && [ "$cr" = "$lf" ] && [ "$(tail -c 1 "$1" | od -An -tx1)" = " 0a" ] ||
        mavo_die "$1: not one CR LF after every line ($lf LF, $cr CR, $crlf lines ending in CR)"
    log=$(tr -d '\r' <"$1")
}
has_line() { grep -qxF -- "$1" <<<"$log" || mavo_die "${2:-the log} has no line '$1'; it holds: $log"; }

# product_links DIR: every MAVO.lnk below DIR, each once (the prefix's
# folders are reached through links).
product_links() { find -L "$@" -iname MAVO.lnk -exec realpath {} + 2>/dev/null | sort -u; }

# remove_quietly ROOT WHAT: the QuietUninstallString of ROOT's entry run;
# exit 0, and then the entry is gone. The folders and links the caller
# checks.
remove_quietly() {
    mavo_reg_query "$1\\$uninstall_key" /v QuietUninstallString || mavo_die "$2: no QuietUninstallString: $reg"
    local quiet
    quiet=$(sed -n 's/^ *QuietUninstallString *REG_SZ *//p' <<<"$reg")
    [[ $quiet == '"'*'\Uninstall.exe" /S' ]] || mavo_die "$2: QuietUninstallString is '$quiet'"
    local uninstaller=${quiet#\"}
    uninstaller=$(mavo_unix "${uninstaller%\" /S}")
    [ -f "$uninstaller" ] || mavo_die "$2: no $uninstaller"
    mavo_launch "$quiet"
    mavo_silent_ends 0 "$2: $quiet"
    mavo_reg_query "$1\\$uninstall_key" && mavo_die "$2: the entry stayed: $reg"
    [ -e "$(dirname "$uninstaller")/install.rec" ] && flaw "$2: the record stayed"
    # A copy of the uninstaller deletes it just after it ended.
    local i
    for i in $(seq 1 50); do
        [ -e "$(dirname "$uninstaller")" ] || break
        sleep 0.2
    done
    [ -e "$(dirname "$uninstaller")" ] && flaw "$2: the uninstaller's folder stayed: $(ls -A "$(dirname "$uninstaller")")"
    mavo_log "$2: '$quiet' ended"
}

# --- Per user, with a name, a place and a folder of spaces and tones ----
folder='C:\Trường học\Toán lớp 1'
line='/S /NAME="Nguyễn Văn An" /PLACE=Huế /LOG=C:\deploy.log /D='$folder
mavo_launch "\"C:\\media\\Setup.exe\" $line"
[ "$out" = "windows: none
exit 0" ] || mavo_die "per user: deploy_launch printed: $out"
dest=$(mavo_unix "$folder")
installed_whole "$dest" "$payload"
# The name and the place in the font's bytes (ễ D4, ă A0, ế D5).
want=$(printf '[User]\r\nNguy\xd4n V\xa0n An\r\nHu\xd5\r\n[end]\r\n' | od -An -tx1)
got=$(od -An -tx1 <"$dest/userinfo.inp")
[ "$got" = "$want" ] || mavo_die "per user: userinfo.inp holds $got"
desktop_link="C:\\users\\$user\\Desktop\\MAVO.lnk"
menu_link="C:\\users\\$user\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs\\MAVO.lnk"
for l in "$desktop_link" "$menu_link"; do link_is "$(mavo_unix "$l")" "$folder\\mavo.exe" "$folder"; done
[ "$(product_links "$drive_c/users" "$HOME" | wc -l)" = 2 ] ||
    mavo_die "per user: not exactly the two links: $(product_links "$drive_c/users" "$HOME")"
appdata="C:\\users\\$user\\AppData\\Local\\MAVO"
mavo_reg_query "HKCU\\$uninstall_key" || mavo_die "per user: no HKCU entry: $reg"
for v in 'DisplayName    REG_SZ    MAVO' 'DisplayVersion    REG_SZ    1.0.0.0' \
    "UninstallString    REG_SZ    \"$appdata\\Uninstall.exe\"" \
    "QuietUninstallString    REG_SZ    \"$appdata\\Uninstall.exe\" /S"; do
    grep -qxF "    $v" <<<"$reg" || mavo_die "per user: the entry has no '$v': $reg"
done
[ "$(mavo_reg_value "HKCU\\$uninstall_key" InstallLocation)" = "$folder" ] ||
    mavo_die "per user: InstallLocation is '$(mavo_reg_value "HKCU\\$uninstall_key" InstallLocation)'"
mavo_reg_query "HKLM\\$uninstall_key" && mavo_die "per user: an HKLM entry: $reg"
[ -f "$(mavo_unix "$appdata")/install.rec" ] && [ -f "$(mavo_unix "$appdata")/Uninstall.exe" ] ||
    mavo_die "per user: no record or Uninstall.exe in $appdata"
# The log: the run's lines in order (the shortcut question, which a silent
# run answers itself, aside).
log_lines "$drive_c/deploy.log"
expected=("MAVO Setup 1.0.0.0" "command line: $line" "product: MAVO 1.0.0.0 (key MAVO)"
    "scope: per-user; folder: $folder" "entry: HKCU\\$uninstall_key" "record: $appdata\\install.rec"
    "file: $(file_line "$folder\\userinfo.inp" "$dest/userinfo.inp")"
    "link: $(file_line "$desktop_link" "$(mavo_unix "$desktop_link")")"
    "link: $(file_line "$menu_link" "$(mavo_unix "$menu_link")")")
for f in "${files[@]}"; do expected+=("file: $(file_line "$folder\\${f//\//\\}" "$payload/$f")"); done
expected+=("end: exit code 0")
got=$(grep -v '^box (silent, not shown) ' <<<"$log")
[ "$got" = "$(printf '%s\n' "${expected[@]}")" ] || mavo_die "per user: the log holds
$log
instead of
$(printf '%s\n' "${expected[@]}")"
grep -qE '^box \(silent, not shown\) " Create a shortcut" ".*" -> Yes$' <<<"$log" ||
    mavo_die "per user: the log does not note the shortcut question's answer: $log"
mavo_log "per user: exit 0, no window; files, userinfo.inp, links, HKCU entry and log as they should be"

remove_quietly HKCU "per user"
[ -e "$dest" ] && flaw "per user: $dest stayed: $(find "$dest")"
[ -z "$(product_links "$drive_c/users" "$HOME")" ] || flaw "per user: links stayed: $(product_links "$drive_c/users" "$HOME")"

# --- Bad command lines: 87, nothing installed, the log says why ---------
n=0
while IFS= read -r bad; do
    [ -z "$bad" ] && continue
    n=$((n + 1))
    mavo_launch "\"C:\\media\\Setup.exe\" /LOG=C:\\bad-$n.log $bad"
    mavo_silent_ends 87 "'$bad'"
    log_lines "$drive_c/bad-$n.log"
    grep -q '^bad command line: ' <<<"$log" || mavo_die "'$bad': the log does not say why: $log"
    has_line "end: exit code 87" "the log of '$bad'"
    [ -e "$drive_c/mavo" ] || [ -e "$(mavo_unix "$program_files")/mavo" ] || [ -e "$drive_c/elsewhere" ] || [ -e "$h/elsewhere" ] &&
        mavo_die "'$bad': something was installed"
    mavo_reg_query "HKCU\\$uninstall_key" && mavo_die "'$bad': an entry was made"
done <<'CASES'
/S /BOGUS
/S /ALLUSERS /CURRENTUSER
/S /NAME=An /NAME=Binh
/S /NAME=Ấn
/S /D=elsewhere
CASES
mavo_log "bad command lines: 87 each, nothing installed, the log names the problem"

# --- /?: a box, answered ---------------------------------------------------
mavo_launch_bg '"C:\media\Setup.exe" /?'
pid=$MAVO_LAST_PID
box=$(mavo_wait_window "Setup" 60) || exit 1
mavo_shot deploy-help >/dev/null
mavo_focus "$box"
mavo_key Return
mavo_finish "$pid" 60
[ "$out" = 'window "Setup" #32770
exit 0' ] || mavo_die "/?: deploy_launch printed: $out"
mavo_log "/?: the box seen, answered, exit 0"

# --- Interactive, left at the graphics check: 1602; meanwhile 1618 -------
mavo_launch_bg '"C:\media\Setup.exe"'
pid=$MAVO_LAST_PID interactive_out=$MAVO_LAST_OUT
box=$(mavo_wait_window "Setup" 60) || exit 1
mavo_focus "$box"
mavo_key Return
mavo_wait_log "$interactive_out" '^window "MAVO version Demo"' 60 "$pid"
mavo_launch '"C:\media\Setup.exe" /S /LOG=C:\second.log'
mavo_silent_ends 1618 "a second run"
log_lines "$drive_c/second.log"
has_line "end: exit code 1618" "the second run's log"
# The time-out's notice, after about 15 s.
box=$(mavo_wait_window "Setup" 60) || exit 1
mavo_shot deploy-timeout >/dev/null
mavo_focus "$box"
mavo_key Return
MAVO_LAST_OUT=$interactive_out
mavo_finish "$pid" 60
[ "$code" = 1602 ] || mavo_die "the graphics check's time-out: exit '$code', wanted 1602: $out"
[ -e "$drive_c/mavo" ] && mavo_die "the time-out installed something"
mavo_reg_query "HKCU\\$uninstall_key" && mavo_die "the time-out or the second run made an entry: $reg"
mavo_log "interactive: the time-out ends with 1602; a silent run meanwhile with 1618"

# --- Per machine ---------------------------------------------------------
mavo_launch '"C:\media\Setup.exe" /S /ALLUSERS /LOG=C:\machine.log'
mavo_silent_ends 0 "per machine"
mfolder="$program_files\\mavo"
mdest=$(mavo_unix "$mfolder")
installed_whole "$mdest" "$payload"
mavo_reg_query "HKLM\\$uninstall_key" || mavo_die "per machine: no HKLM entry: $reg"
grep -qxF "    QuietUninstallString    REG_SZ    \"C:\\ProgramData\\MAVO\\Uninstall.exe\" /S" <<<"$reg" ||
    mavo_die "per machine: the entry's QuietUninstallString: $reg"
grep -qxF "    InstallLocation    REG_SZ    $mfolder" <<<"$reg" || mavo_die "per machine: the entry's InstallLocation: $reg"
listed=$(cd "$h" && timeout 60 wine uninstaller --list 2>/dev/null | tr -d '\r')
grep -qxF 'MAVO|||MAVO' <<<"$listed" || mavo_die "per machine: wine uninstaller --list shows: $listed"
common_desktop='C:\users\Public\Desktop\MAVO.lnk'
common_programs='C:\ProgramData\Microsoft\Windows\Start Menu\Programs\MAVO.lnk'
for l in "$common_desktop" "$common_programs"; do link_is "$(mavo_unix "$l")" "$mfolder\\mavo.exe" "$mfolder"; done
[ -f "$drive_c/ProgramData/MAVO/install.rec" ] || mavo_die "per machine: no C:\\ProgramData\\MAVO\\install.rec"
# Nothing of the user's.
mavo_reg_query "HKCU\\$uninstall_key" && mavo_die "per machine: an HKCU entry: $reg"
[ -e "$profile/AppData/Local/MAVO" ] && mavo_die "per machine: $profile/AppData/Local/MAVO was made"
[ -z "$(product_links "$profile" "$HOME")" ] || mavo_die "per machine: links in the user's profile: $(product_links "$profile" "$HOME")"
log_lines "$drive_c/machine.log"
for l in "scope: per-machine; folder: $mfolder" "entry: HKLM\\$uninstall_key" 'record: C:\ProgramData\MAVO\install.rec' \
    "link: $(file_line "$common_desktop" "$(mavo_unix "$common_desktop")")" \
    "link: $(file_line "$common_programs" "$(mavo_unix "$common_programs")")" "end: exit code 0"; do
    has_line "$l" "the per-machine log"
done
mavo_log "per machine: Program Files, HKLM entry, listed, common links, nothing of the user's"

# --- A file in use: put in place at the next start -----------------------
mavo_run_wine "$h" "$h/hold_file.exe" "$mfolder\\mavo.exe" 'C:\harness\release'
holder=$MAVO_LAST_PID
mavo_wait_log "$MAVO_LAST_OUT" '^held' 60 "$holder"
mavo_launch '"C:\media2\Setup.exe" /S /ALLUSERS /LOG=C:\inuse.log'
mavo_silent_ends 3010 "in use"
mavo_reg_query 'HKLM\System\CurrentControlSet\Control\Session Manager' /v PendingFileRenameOperations ||
    mavo_die "in use: no pending renames: $reg"
# The value's strings, one a line: pairs of a source and a target ("!"
# before it: replace it); other programs' pairs may be there too.
pending=$(sed -n 's/^ *PendingFileRenameOperations *REG_MULTI_SZ *//p' <<<"$reg" | sed 's/\\0/\n/g')
temp=$(grep -A1 -xE '\\\?\?\\.*\\~mv[0-9]{5}\.tmp' <<<"$pending" |
    grep -B1 -xF -e "!\\??\\$mfolder\\mavo.exe" -e "\\??\\$mfolder\\mavo.exe" | head -1)
temp=${temp#\\??\\}
[[ $temp == "$mfolder\\~mv"*.tmp ]] || mavo_die "in use: no pending rename of a temporary in $mfolder onto mavo.exe: $reg"
cmp -s "$(mavo_unix "$temp")" "$MAVO_TMP/payload2/mavo.exe" || mavo_die "in use: the temporary $temp is not the new mavo.exe"
cmp -s "$mdest/mavo.exe" "$payload/mavo.exe" || mavo_die "in use: the held mavo.exe changed"
log_lines "$drive_c/inuse.log"
grep -qF "in use: $mfolder\\mavo.exe" <<<"$log" || mavo_die "in use: the log does not name mavo.exe: $log"
has_line "end: exit code 3010" "the in-use log"
: >"$h/release"
mavo_wait_exit "$holder" 60 || mavo_die "hold_file.exe ended with $?"
timeout 120 wineboot -r >"$MAVO_TMP/restart.log" 2>&1 || mavo_die "wineboot -r failed: $(tail -3 "$MAVO_TMP/restart.log")"
timeout 60 wineserver -w
cmp -s "$mdest/mavo.exe" "$MAVO_TMP/payload2/mavo.exe" || mavo_die "in use: after the restart mavo.exe is not the new one"
[ -e "$(mavo_unix "$temp")" ] && mavo_die "in use: $temp stayed after the restart"
installed_whole "$mdest" "$MAVO_TMP/payload2"
mavo_log "in use: exit 3010, $temp pending; after wineboot -r the new mavo.exe is in place"

recorded=$(grep -aF 'mavo\mavo.exe' "$drive_c/ProgramData/MAVO/install.rec")
remove_quietly HKLM "per machine"
[ -e "$mdest" ] && flaw "per machine: $mdest stayed: $(find "$mdest"); the record had '$recorded', mavo.exe is $(crc "$MAVO_TMP/payload2/mavo.exe")"
for l in "$common_desktop" "$common_programs"; do
    [ -e "$(mavo_unix "$l")" ] && flaw "per machine: $l stayed"
done
listed=$(cd "$h" && timeout 60 wine uninstaller --list 2>/dev/null | tr -d '\r')
grep -qF 'MAVO' <<<"$listed" && flaw "per machine: still listed: $listed"

# --- A run-time error, silent: 1603 and its report ----------------------
mavo_launch '"C:\broken\Setup.exe" /S /LOG=C:\broken.log /D=C:\broken-dest'
mavo_silent_ends 1603 "a run-time error"
report="Runtime error 2: open 'setup.inf': file not found"
grep -qxF "$report" <<<"$out" || mavo_die "a run-time error: no '$report' on standard error: $out"
log_lines "$drive_c/broken.log"
has_line "end: exit code 1603" "the run-time error's log"
grep -qxF "$report" <<<"$log" || flaw "a run-time error: no '$report' in the log: $log"
mavo_log "a run-time error: 1603, reported on standard error"

[ ${#flaws[@]} = 0 ] || mavo_die "$(printf '%s\n' "${flaws[@]}")"

echo "wine-deploy-install: per user, removal, bad command lines, per machine, in use, /?, 1602, 1618, 1603: passed in $((SECONDS - start)) s"
