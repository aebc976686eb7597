#!/usr/bin/env bash
# The platform's deployment calls on Windows, under Wine, through
# deploy_probe.exe: the rights the process has, a run of itself "as
# administrator", the machine's shell folders, the machine's and the
# user's registry hive (read back with wine's own reg), a rename at the
# next start, the named locks between processes, and the file layer's
# answers for a file another program holds (hold_file.exe) and a free one.
#
# Usage: deploy_platform_test.sh --bin DIR [--shots DIR]
#   DIR: the win32 build's tests/wine (deploy_probe.exe, hold_file.exe)
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
MAVO_NAME=wine-deploy-platform
. "$here/lib.sh"
mavo_bin_options "$@"
mavo_need_programs deploy_probe hold_file

mavo_init
mavo_start_xvfb 1024x768x24
mavo_start_wine
drive_c=$WINEPREFIX/drive_c
p=$drive_c/probe
mkdir -p "$p"
cp "$bin"/deploy_probe.exe "$bin"/hold_file.exe "$p"/ || mavo_die "cannot copy the programs"

# probe ARGS...: runs deploy_probe.exe to its end; its output, CR LF
# taken off, in $out, its exit code in $rc.
probe() {
    mavo_run_wine "$p" "$p/deploy_probe.exe" "$@"
    mavo_wait_exit "$MAVO_LAST_PID" 60
    rc=$?
    out=$(tr -d '\r' <"$MAVO_LAST_OUT")
    mavo_log "deploy_probe $*: $(tr '\n' ';' <<<"$out")"
}
# has LINE: the last probe printed LINE.
has() { grep -qxF -- "$1" <<<"$out" || mavo_die "deploy_probe ${2:-} printed no line '$1'; it printed: $out"; }
# reg_query KEY: wine's reg query of KEY, CR taken off, in $reg.
reg_query() { reg=$(cd "$p" && timeout 60 wine reg query "$@" 2>&1 | tr -d '\r'); }

# The default prefix's user is an administrator, not LocalSystem; a run
# "as administrator" asks nothing under Wine and hands back the code.
probe rights
has "administrator yes"
has "localsystem no"
probe elevate 7
has "ran, exit 7"

# The machine's folders as the shell names them; a 64-bit prefix gives a
# 32-bit program the x86 Program Files.
program_files='C:\Program Files'
[ -d "$drive_c/Program Files (x86)" ] && program_files='C:\Program Files (x86)'
probe folders
while IFS= read -r line; do
    [ -n "$line" ] && has "$line" folders
done <<EOF2
commondesktop C:\\users\\Public\\Desktop
commonprograms C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs
commonappdata C:\\ProgramData
programfilesx86 $program_files
EOF2

# Each hive: written, read back and deleted through the platform, and a
# key left behind is in that hive alone, as reg sees it.
while IFS='|' read -r hive root other; do
    [ -z "$hive" ] && continue
    probe registry "$hive" 'Software\MAVO probe\Entry'
    [ "$rc" = 0 ] || mavo_die "the $hive hive: $out"
    has "hive $hive"
    has "string Học Toán"
    has "number 1"
    has "deleted yes, exists no"
    probe keep "$hive" "Software\\MAVO probe\\$hive"
    reg_query "$root\\Software\\MAVO probe\\$hive" /v NoModify
    [[ $reg == *"NoModify"*"REG_DWORD"*"0x1"* ]] || mavo_die "reg finds no NoModify below $root: $reg"
    reg_query "$other\\Software\\MAVO probe\\$hive"
    [[ $reg == *"NoModify"* ]] && mavo_die "the $hive key is in $other too: $reg"
done <<'CASES'
machine|HKLM|HKCU
user|HKCU|HKLM
CASES

# A rename at the next start is what Windows keeps for it.
printf 'new\r\n' >"$p/from.txt"
printf 'old\r\n' >"$p/to.txt"
probe restart 'C:\probe\from.txt' 'C:\probe\to.txt'
has "recorded yes"
reg_query 'HKLM\System\CurrentControlSet\Control\Session Manager' /v PendingFileRenameOperations
[[ $reg == *'\??\C:\probe\from.txt'*'\??\C:\probe\to.txt'* ]] ||
    mavo_die "no pending rename of from.txt to to.txt: $reg"

# Named locks: one process holds a name in its scope; another process is
# refused it there, not in the other scope; once the first has ended the
# name is free again.
mavo_run_wine "$p" "$p/deploy_probe.exe" lock MAVO.setup local 'C:\probe\release-lock'
holder=$MAVO_LAST_PID holder_out=$MAVO_LAST_OUT
mavo_wait_log "$holder_out" '^taken, again taken' 60 "$holder"
mavo_run_wine "$p" "$p/deploy_probe.exe" lock MAVO.machine global 'C:\probe\release-lock'
global_holder=$MAVO_LAST_PID
mavo_wait_log "$MAVO_LAST_OUT" '^taken' 60 "$global_holder"
: >"$p/release-now"
while IFS='|' read -r name scope expected; do
    [ -z "$name" ] && continue
    probe lock "$name" "$scope" 'C:\probe\release-now'
    [ "$out" = "$expected" ] || mavo_die "lock $name $scope: '$out', not '$expected'"
done <<'CASES'
MAVO.setup|local|busy
MAVO.machine|global|busy
MAVO.setup|global|taken, again taken
CASES
: >"$p/release-lock"
mavo_wait_exit "$holder" 60
mavo_wait_exit "$global_holder" 60
probe lock MAVO.setup local 'C:\probe\release-now'
[ "$out" = "taken, again taken" ] || mavo_die "the lock stayed taken after its holder ended: $out"

# The file layer: a free file reads, appends, is replaced and removed; one
# that another program holds without sharing is "in use" (32) for each,
# the move onto it too, and stays as it was.
printf 'data\r\n' >"$p/Tệp.txt"
probe files 'C:\probe\Tệp.txt'
for op in read append replace remove; do has "$op ok" files; done
[ -e "$p/Tệp.txt" ] && mavo_die "the free file was not removed"
printf 'data\r\n' >"$p/Tệp.txt"
printf 'new\r\n' >"$p/new.txt"
mavo_run_wine "$p" "$p/hold_file.exe" 'C:\probe\Tệp.txt' 'C:\probe\release-file'
hold=$MAVO_LAST_PID
mavo_wait_log "$MAVO_LAST_OUT" '^held' 60 "$hold"
probe move 'C:\probe\new.txt' 'C:\probe\Tệp.txt'
mavo_log "the system's own answer to a move onto the held file: $out"
probe files 'C:\probe\Tệp.txt'
for op in read append replace remove; do
    grep -qE "^$op 32 ." <<<"$out" || mavo_die "$op of a held file is not 'in use' (32): $out"
done
[ "$(cat "$p/Tệp.txt")" = "$(printf 'data\r\n')" ] || mavo_die "the held file changed"
: >"$p/release-file"
mavo_wait_exit "$hold" 60
echo "wine-deploy-platform: rights, elevation, folders, hives, restart rename, locks, files in use: passed"
