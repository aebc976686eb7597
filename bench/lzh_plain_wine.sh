#!/usr/bin/env bash
# The LZH comparison of bench_lzh_plain in the Windows build, under Wine:
# builds bench_lzh_plain_wine.exe in the win32 build folder, makes the text
# input (a tar of /usr/include cut to 8 MiB), runs the program in a
# throwaway Wine prefix below the build folder and prints its ratios,
# plain / ours of the times (above 1: ours is faster). A benchmark, not a
# test.
#
# Usage: bench/lzh_plain_wine.sh [--build DIR] [--cpu N] [--no-build] [RUNS [INPUT]]
#   DIR    the win32 build folder (default build/win32; configured with the
#          win32 preset when it is missing)
#   N      the core to pin the whole run to (taskset), Wine's server too
#   RUNS   runs of each case (default 5); INPUT text, random, same or mixed
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
build=$root/build/win32
cpu=""
make=1
args=()
while [ $# -gt 0 ]; do
    case $1 in
    --build) build=$2; shift 2 ;;
    --cpu) cpu=$2; shift 2 ;;
    --no-build) make=0; shift ;;
    -*) echo "lzh_plain_wine.sh: unknown argument $1" >&2; exit 2 ;;
    *) args+=("$1"); shift ;;
    esac
done
[ ${#args[@]} -le 2 ] || { echo "lzh_plain_wine.sh: at most RUNS and INPUT" >&2; exit 2; }
case ${args[0]:-5} in
'' | *[!0-9]*) echo "lzh_plain_wine.sh: RUNS must be a number, not '${args[0]}'" >&2; exit 2 ;;
esac
case ${args[1]:-text} in
text | random | same | mixed) ;;
*) echo "lzh_plain_wine.sh: INPUT is text, random, same or mixed, not '${args[1]}'" >&2; exit 2 ;;
esac

MAVO_NAME=lzh-plain-wine
if [ $make -eq 1 ]; then
    if [ ! -f "$build/CMakeCache.txt" ]; then
        [ "$build" = "$root/build/win32" ] ||
            { echo "lzh_plain_wine.sh: $build is not a configured build folder" >&2; exit 1; }
        (cd "$root" && cmake --preset win32 >/dev/null) || { echo "lzh_plain_wine.sh: cmake --preset win32 failed" >&2; exit 1; }
    fi
    cmake --build "$build" --target bench_lzh_plain_wine -j4 >/dev/null ||
        { echo "lzh_plain_wine.sh: building bench_lzh_plain_wine failed" >&2; exit 1; }
fi
exe=$build/bench/bench_lzh_plain_wine.exe
[ -f "$exe" ] || { echo "lzh_plain_wine.sh: no $exe (build the win32 preset first)" >&2; exit 1; }

# The prefix and the work folder below the build folder, removed at the
# end; Wine keeps its server's socket in the usual temporary folder.
mkdir -p "$build/bench" || exit 1
MAVO_SHOTS=$build/bench
. "$root/tests/wine/lib.sh"
TMPDIR=$build/bench mavo_init
work=$MAVO_TMP/work
mkdir -p "$work" || mavo_die "cannot make $work"
cp "$exe" "$work/" || mavo_die "cannot copy $exe"

# The same text as bench_lzh_plain's; tar's complaints do not matter, the
# size does.
mavo_need tar tar
tar -cf - -C / usr/include 2>/dev/null | head -c 8388608 >"$work/text.bin"
[ "$(stat -c %s "$work/text.bin")" = 8388608 ] || mavo_die "a tar of /usr/include gives less than 8 MiB here"

pin=()
if [ -n "$cpu" ]; then
    mavo_need taskset util-linux
    pin=(taskset -c "$cpu")
fi
"${pin[@]}" true || mavo_die "cannot pin to core $cpu"
# A console program needs no display. Wine's server ends once the prefix is
# made, so the one the run starts is pinned with the program.
mavo_start_wine
mavo_log "running $(basename "$exe") under Wine${cpu:+ on core $cpu}"
(cd "$work" && "${pin[@]}" timeout 3600 wine ./bench_lzh_plain_wine.exe text.bin "${args[@]}") 2>&1 | sed -u 's/\r$//'
rc=${PIPESTATUS[0]}
[ "$rc" = 0 ] || mavo_die "bench_lzh_plain_wine.exe ended with $rc"
