#!/usr/bin/env bash
# CPU used while the installer waits for the user: Setup.exe under Wine
# and the SDL build, each on a virtual display of its own, driven by keys
# to the graphics check (over at most 7 s: it ends after 15), to the
# welcome page, to the user details page (the caret blinking) and
# then minimised; on each, the CPU time of every process involved over
# the same span, read from /proc, as a share of one core. Under Wine that
# is every process of the Wine prefix (Setup.exe, wineserver, the
# services Wine starts); for the SDL build the program and its children.
# The X server's share is printed beside it, not counted. A benchmark,
# not a test.
#
# Usage: tests/wine/idle_bench.sh [--seconds N] [--screen WxHxD] [--win32 DIR] [--native DIR]
#                                 [--only wine|sdl]
#   N: how long each page is measured (default 30); the virtual screen
#   (default 1024x768x24); DIR: the build folders (default build/win32
#   and build/native)
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
seconds=30
screen=1024x768x24
win32=$root/build/win32
native=$root/build/native
only=""
while [ $# -gt 0 ]; do
    case $1 in
    --seconds) seconds=$2; shift 2 ;;
    --screen) screen=$2; shift 2 ;;
    --win32) win32=$2; shift 2 ;;
    --native) native=$2; shift 2 ;;
    --only) only=$2; shift 2 ;;
    -h | --help) sed -n '2,19p' "$0"; exit 0 ;;
    *) echo "idle_bench.sh: unknown argument $1" >&2; exit 2 ;;
    esac
done
case $seconds in [1-9] | [1-9][0-9] | [1-9][0-9][0-9]) ;; *) echo "idle_bench.sh: --seconds wants 1 to 999" >&2; exit 2 ;; esac
MAVO_NAME=idle-bench
MAVO_SHOTS=${TMPDIR:-/tmp}
. "$here/lib.sh"
mavo_need python3 python3
mavo_init
mavo_start_xvfb "$screen"
hz=$(getconf CLK_TCK)
status=0

# CPU time (clock ticks) of each process, one "pid ticks" a line: utime
# and stime of /proc/PID/stat, after the command name, which may hold spaces.
ticks_of() {
    local pid
    for pid in "$@"; do
        [ -r "/proc/$pid/stat" ] || continue
        awk -v pid="$pid" '{ sub(/^.*\) /, ""); print pid, $12 + $13 }' "/proc/$pid/stat" 2>/dev/null
    done
}

# The processes whose environment names the Wine prefix.
prefix_pids() {
    local p
    for p in /proc/[0-9]*; do
        { tr '\0' '\n' <"$p/environ"; } 2>/dev/null | grep -xF "WINEPREFIX=$WINEPREFIX" >/dev/null && echo "${p#/proc/}"
    done
}

# A process and all its descendants.
tree_pids() {
    ps -e -o pid=,ppid= | awk -v top="$1" '
        { parent[$1] = $2 }
        END { for (p in parent) { q = p; while (q != "" && q != top && q in parent && q != parent[q]) q = parent[q]; if (q == top) print p } }'
}

# measure LABEL LISTER: the CPU share of the processes LISTER prints, over
# $seconds; processes that start meanwhile count from their start. Setup.exe
# and wineserver are named apart; Xvfb beside the sum.
measure() {
    local label=$1 lister=$2 before after
    before=$($lister | sort -u)
    local before_ticks x_before
    before_ticks=$(ticks_of $before)
    x_before=$(ticks_of "$MAVO_XVFB_PID")
    sleep "$seconds"
    after=$( ($lister; echo "$before") | sort -u)
    local after_ticks x_after
    after_ticks=$(ticks_of $after)
    x_after=$(ticks_of "$MAVO_XVFB_PID")
    python3 - "$label" "$seconds" "$hz" "$before_ticks" "$after_ticks" "$x_before" "$x_after" <<'EOF'
import sys
label, secs, hz = sys.argv[1], float(sys.argv[2]), float(sys.argv[3])
def table(text):
    t = {}
    for line in text.splitlines():
        pid, ticks = line.split()
        t[pid] = int(ticks)
    return t
b, a, xb, xa = (table(x) for x in sys.argv[4:8])
names = {}
for pid in a:
    try:
        names[pid] = open("/proc/%s/comm" % pid).read().strip()
    except OSError:
        names[pid] = "?"
parts = {}
for pid, t in a.items():
    used = t - b.get(pid, 0)
    name = names[pid]
    key = "Setup.exe" if name.lower().startswith("setup") else "wineserver" if name.startswith("wineserver") else name if name == "mavo-setup" else "others"
    parts[key] = parts.get(key, 0) + used
share = lambda ticks: 100.0 * ticks / hz / secs
total = sum(parts.values())
x = sum(xa.get(p, 0) - xb.get(p, 0) for p in xa)
detail = ", ".join("%s %.2f %%" % (k, share(v)) for k, v in sorted(parts.items()))
print("%-34s %6.2f %% of a core over %d s (%s; Xvfb %.2f %%)" % (label + ":", share(total), secs, detail, share(x)))
EOF
}

payload=$MAVO_TMP/payload
mkdir -p "$payload"
printf 'MZ a stand-in of the product\r\n' >"$payload/mavo.exe"
media_tool=$native/tools/mavo-media/mavo-media
[ -x "$media_tool" ] || mavo_die "no mavo-media at $media_tool: build the native preset first"

# Answers the start-up notice: the graphics check, its countdown running.
to_check() {
    local box win
    box=$(mavo_wait_window "Setup" 90) || exit 1
    mavo_focus "$box"
    mavo_key Return
    win=$(mavo_wait_window "MAVO version Demo" 60) || exit 1
    mavo_focus "$win"
    mavo_move 700 580
    sleep 2
}

# The graphics check ends by itself 15 s after it began: it is measured
# over at most 7 s of them, so that it is still there to be answered on a
# loaded machine.
measure_check() {
    local keep=$seconds
    [ "$seconds" -gt 7 ] && seconds=7
    measure "$1" "$2"
    seconds=$keep
}

# Answers the graphics check: the welcome page.
to_welcome() {
    mavo_key Return
    sleep 3
}

# From the welcome page over the licence to the user details page.
to_details() {
    mavo_key Return
    sleep 2
    mavo_key Return
    sleep 3
}

if [ "$only" != sdl ]; then
    exe=$win32/Setup.exe
    helper=$win32/tests/wine/show_window.exe
    if [ -f "$exe" ] && [ -f "$helper" ]; then
        mavo_start_wine
        "$media_tool" --payload "$payload" --out "$MAVO_TMP/media-wine" --setup "$exe" >"$MAVO_TMP/media.log" 2>&1 ||
            mavo_die "mavo-media failed: $(tail -3 "$MAVO_TMP/media.log")"
        export HOME=$MAVO_TMP/home
        mkdir -p "$HOME"
        # Wine's own start-up settles before anything is counted.
        sleep 5
        mavo_run_wine "$MAVO_TMP/media-wine" ./Setup.exe
        setup=$MAVO_LAST_PID
        to_check
        measure_check "Setup.exe under Wine, graphics check" prefix_pids
        to_welcome
        measure "Setup.exe under Wine, welcome" prefix_pids
        to_details
        measure "Setup.exe under Wine, user details" prefix_pids
        (cd "$MAVO_TMP" && wine "$helper" minimise) || mavo_die "show_window.exe found no installer window"
        sleep 3
        measure "Setup.exe under Wine, minimised" prefix_pids
        (cd "$MAVO_TMP" && wine "$helper" restore)
        kill "$setup" 2>/dev/null
        timeout 20 wineserver -k >/dev/null 2>&1
    else
        echo "Setup.exe under Wine: $exe or $helper is not built (the win32 preset)" >&2
        status=1
    fi
fi

if [ "$only" != wine ]; then
    prog=$native/platform/standin/sdl/mavo-setup
    if [ -x "$prog" ]; then
        "$media_tool" --payload "$payload" --out "$MAVO_TMP/media-sdl" >"$MAVO_TMP/media.log" 2>&1 ||
            mavo_die "mavo-media failed: $(tail -3 "$MAVO_TMP/media.log")"
        mkdir -p "$MAVO_TMP/drive-c"
        export MAVO_DRIVE_C=$MAVO_TMP/drive-c
        mavo_run_native "$MAVO_TMP/media-sdl" "$prog"
        sdl=$MAVO_LAST_PID
        sdl_pids() { tree_pids "$sdl"; }
        to_check
        measure_check "SDL build, graphics check" sdl_pids
        to_welcome
        measure "SDL build, welcome" sdl_pids
        to_details
        measure "SDL build, user details" sdl_pids
        # No window manager on the virtual display: unmapping the window
        # is what SDL takes for a minimise.
        win=$(mavo_wait_window "MAVO version Demo" 10) || exit 1
        mavo_xdo windowunmap "$win"
        sleep 3
        measure "SDL build, minimised" sdl_pids
        kill "$sdl" 2>/dev/null
    else
        echo "SDL build: $prog is not built" >&2
        status=1
    fi
fi
exit $status
