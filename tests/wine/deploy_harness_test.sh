#!/usr/bin/env bash
# The deployment harness under Wine: deploy_launch.exe hands back a
# program's exit code, sees the windows of the program and of what it
# starts (and none where there are none), ends a program that outlives
# --timeout; hold_file.exe holds a file so that neither a delete nor a
# copy over it gets through, and lets go when its release file appears.
#
# Usage: deploy_harness_test.sh --bin DIR [--shots DIR]
#   DIR: the win32 build's tests/wine (deploy_launch.exe, hold_file.exe,
#   open_window.exe)
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
MAVO_NAME=wine-deploy-harness
. "$here/lib.sh"
mavo_bin_options "$@"
mavo_need_programs deploy_launch hold_file open_window

mavo_init
mavo_start_xvfb 1024x768x24
mavo_start_wine
drive_c=$WINEPREFIX/drive_c
h=$drive_c/harness
mkdir -p "$h"
cp "$bin"/deploy_launch.exe "$bin"/hold_file.exe "$bin"/open_window.exe "$h"/ || mavo_die "cannot copy the programs"

# launch ARGS...: deploy_launch.exe in the background; its output is
# $MAVO_LAST_OUT, its pid $MAVO_LAST_PID.
launch() { mavo_run_wine "$h" "$h/deploy_launch.exe" "$@"; }

# expect_output TEXT: the last launch printed exactly TEXT (wine's CR LF
# line ends taken off).
expect_output() {
    local got
    got=$(tr -d '\r' <"$MAVO_LAST_OUT")
    [ "$got" = "$1" ] || mavo_die "deploy_launch printed
$got
instead of
$1"
}

# Programs that show nothing: the exit code, also one beyond a byte
# (which only the printed line carries: wine hands Linux 1603 & 255).
while IFS='|' read -r options command output; do
    [ -z "$command" ] && continue
    # shellcheck disable=SC2086
    launch $options -- "$command"
    mavo_wait_exit "$MAVO_LAST_PID" 60
    expect_output "$(printf '%b' "$output")"
    mavo_log "'$command' ($options): $(tr '\r\n' '  ' <"$MAVO_LAST_OUT")"
done <<'CASES'
|cmd /c exit 1603|exit 1603
--watch|cmd /c exit 0|windows: none\nexit 0
--watch|cmd /c exit 3|windows: none\nexit 3
CASES

# Programs that show a window, started directly and through cmd (a
# process below the program): the window is reported once, then the code.
n=0
while IFS='|' read -r command title code; do
    [ -z "$command" ] && continue
    n=$((n + 1))
    release="C:\\harness\\release-$n"
    launch --watch -- "$command $title $release $code"
    mavo_wait_log "$MAVO_LAST_OUT" "^window \"$title\" MavoOpenWindow" 60 "$MAVO_LAST_PID"
    : >"$h/release-$n"
    mavo_wait_exit "$MAVO_LAST_PID" 60
    expect_output "window \"$title\" MavoOpenWindow
exit $code"
    mavo_log "'$command': the window seen, exit $code"
done <<'CASES'
C:\harness\open_window.exe|Direct|5
cmd /c C:\harness\open_window.exe|Below|6
CASES

# A program that outlives --timeout is ended.
launch --timeout 1 -- "C:\\harness\\open_window.exe Stays C:\\harness\\never"
mavo_wait_exit "$MAVO_LAST_PID" 60
rc=$?
expect_output "timeout"
[ "$rc" = 124 ] || mavo_die "deploy_launch ended with $rc after a time-out, not 124"

# hold_file: while it holds, a delete leaves the file and a copy over it
# fails; once the release file appears it ends with 0 and the file can go.
printf 'held bytes\r\n' >"$h/Học.txt"
printf 'other bytes\r\n' >"$h/other.txt"
mavo_run_wine "$h" "$h/hold_file.exe" 'C:\harness\Học.txt' 'C:\harness\release-hold'
hold_pid=$MAVO_LAST_PID hold_out=$MAVO_LAST_OUT
mavo_wait_log "$hold_out" '^held' 60 "$hold_pid"
# Wine's del says "Sharing violation." and exits 0: the file is what tells.
(cd "$h" && timeout 60 wine cmd /c del 'C:\harness\Học.txt') >"$MAVO_TMP/del.out" 2>&1
[ -f "$h/Học.txt" ] || mavo_die "cmd /c del removed a file that hold_file held"
(cd "$h" && timeout 60 wine cmd /c copy /y 'C:\harness\other.txt' 'C:\harness\Học.txt') >"$MAVO_TMP/copy.out" 2>&1 &&
    mavo_die "cmd /c copy over a held file succeeded: $(cat "$MAVO_TMP/copy.out")"
[ "$(cat "$h/Học.txt")" = "$(printf 'held bytes\r\n')" ] || mavo_die "the held file changed"
mavo_log "held: del left it ($(tr -d '\r' <"$MAVO_TMP/del.out" | head -1)), copy failed"
: >"$h/release-hold"
mavo_wait_exit "$hold_pid" 60 || mavo_die "hold_file.exe ended with $? after its release"
(cd "$h" && timeout 60 wine cmd /c del 'C:\harness\Học.txt') >"$MAVO_TMP/del.out" 2>&1
[ -f "$h/Học.txt" ] && mavo_die "the file stayed after hold_file let go: $(cat "$MAVO_TMP/del.out")"
echo "wine-deploy-harness: exit codes, windows, time-out, a held file: passed"
