#!/usr/bin/env bash
# The silent install's speed under Wine against NSIS and xcopy, measured in
# one run: one Wine prefix, one Xvfb, the same payloads for every installer.
#
#   files  5,000 text files of 20 KiB (~102 MB)
#   big    3 files of 100 MiB of random bytes (~315 MB)
#   mixed  1 GiB in 2,000 files, text and random bytes
#
# Each payload (bench/install_speed_payload.py, fixed seeds) becomes our
# media (mavo-media --setup build/win32/Setup.exe) and two NSIS installers
# (Debian's makensis, SetCompressor /SOLID lzma and zlib), and is copied
# into the prefix as C:\payload. Every install is started by
# deploy_launch.exe with its whole command line and timed from the start of
# `wine` to its end (wall time), RUNS rounds of the four in turn, the target
# removed (and our record and entry) and the disk synced before each:
#
#   C:\media\Setup.exe /S /D=C:\bench\ours
#   C:\nsis\lzma.exe /S /D=C:\bench\nsis      C:\nsis\zlib.exe /S /D=C:\bench\nsis
#   xcopy.exe /E /I /Q C:\payload C:\bench\xcopy
#
# and each installed tree is compared with the payload (diff -r). The
# table gives the best time, the median and the worst, and the ratios
# ours/NSIS-lzma, ours/NSIS-zlib and ours/xcopy of the best times.
#
# Then the per-file cost (strace -f -c): our silent install of 500 and of
# 1 text file, the wine processes' tree (deploy_launch, Setup.exe, Wine's
# own services) and the wineserver counted apart; the same for an earlier
# Setup.exe when build/win32-before/Setup.exe exists (or --before FILE).
#
#   bench/install_speed_wine.sh [--runs N] [--only files|big|mixed|strace] [--before SETUP.EXE]
#                               [--lzma-max-mb MB]
#
# makensis packs solid LZMA at well under 1 MB/s here (102 MB of text took
# 4 minutes): --lzma-max-mb leaves out the LZMA installer of larger
# payloads, which the table then shows as skipped.
#
# Needs the win32 and native presets built. makensis (nsis) and strace are
# installed with apt-get when missing and running as root; otherwise that
# step is skipped with a message. The scratch data lies in build/ and is
# removed at the end. A benchmark, not a test: ./check does not run it.
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
runs=3
only=""
lzma_max=""
before=$root/build/win32-before/Setup.exe
win32=$root/build/win32
native=$root/build/native
while [ $# -gt 0 ]; do
    case $1 in
    --runs) runs=$2; shift 2 ;;
    --only) only=$2; shift 2 ;;
    --before) before=$2; shift 2 ;;
    --lzma-max-mb) lzma_max=$2; shift 2 ;;
    -h | --help) sed -n '2,41p' "$0"; exit 0 ;;
    *) echo "install_speed_wine.sh: unknown argument $1" >&2; exit 2 ;;
    esac
done
case $only in "" | files | big | mixed | strace) ;; *) echo "install_speed_wine.sh: --only files|big|mixed|strace" >&2; exit 2 ;; esac
[[ $runs =~ ^[1-9][0-9]*$ ]] || { echo "install_speed_wine.sh: --runs takes a number" >&2; exit 2; }

MAVO_NAME=install-speed
MAVO_SHOTS=$root/build
. "$root/tests/wine/lib.sh"
setup=$win32/Setup.exe
tool=$native/tools/mavo-media/mavo-media
[ -f "$setup" ] || mavo_die "no $setup: cmake --build --preset win32"
[ -f "$win32/tests/wine/deploy_launch.exe" ] || mavo_die "no deploy_launch.exe in $win32/tests/wine: build the win32 preset"
[ -x "$tool" ] || mavo_die "no $tool: cmake --build --preset native"
mavo_need python3 python3

# have COMMAND PACKAGE: the command, installed with apt-get as root.
have() {
    command -v "$1" >/dev/null 2>&1 && return 0
    if [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null 2>&1; then
        mavo_log "installing $2 (apt-get install -y $2)"
        DEBIAN_FRONTEND=noninteractive apt-get install -y "$2" >"$root/build/apt-$2.log" 2>&1 ||
            mavo_log "apt-get install $2 failed: $(tail -2 "$root/build/apt-$2.log")"
        rm -f "$root/build/apt-$2.log"
        command -v "$1" >/dev/null 2>&1 && return 0
    fi
    return 1
}
nsis=1
if [ "$only" != strace ] && ! have makensis nsis; then
    nsis=0
    mavo_log "SKIP NSIS: makensis is missing and cannot be installed here (not root, or apt-get failed): apt-get install nsis"
fi

# The scratch data (prefix, payloads, media) in build/, not /tmp.
TMPDIR=$root/build mavo_init
mavo_start_xvfb 1024x768x24
mavo_start_wine
wineserver -p
# Wine's own services started once, outside the timed runs; no output of
# theirs may hold a pipe of ours.
(cd "$MAVO_TMP" && wine cmd /c rem) >/dev/null 2>&1
drive_c=$WINEPREFIX/drive_c
mavo_start_harness "$win32/tests/wine"
user=$(id -un)
wine_version=$(wine --version 2>/dev/null)
uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\MAVO'
wrong=()

now() { date +%s.%N; }
# stats T...: min median max.
stats() { printf '%s\n' "$@" | sort -g | awk '{ t[NR] = $1 } END { printf "%.3f %.3f %.3f", t[1], (NR % 2 ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2), t[NR] }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else printf "-" }'; }

# launch LINE: LINE started by deploy_launch.exe; $secs, $code, $out.
launch() {
    sync
    local t0 t1
    t0=$(now)
    (cd "$MAVO_HARNESS" && wine deploy_launch.exe --timeout 3600 -- "$1") >"$MAVO_TMP/launch.out" 2>&1
    t1=$(now)
    out=$(tr -d '\r' <"$MAVO_TMP/launch.out")
    code=$(sed -n 's/^exit \([0-9]*\)$/\1/p' <<<"$out" | tail -1)
    secs=$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.3f", b - a }')
}

# clean: no target, and none of our record, entry and links.
clean() {
    rm -rf "$drive_c/bench"
    find "$drive_c/users" -maxdepth 4 -type d -path '*/AppData/Local/MAVO' -exec rm -rf {} + 2>/dev/null
    find -L "$drive_c/users" "$HOME" -iname MAVO.lnk -print0 2>/dev/null | xargs -0 rm -f
    (cd "$MAVO_HARNESS" && wine reg delete "$uninstall_key" /f /reg:32) >/dev/null 2>&1
    mkdir -p "$drive_c/bench"
}

# check WHAT DIR PAYLOAD [ours]: DIR holds PAYLOAD byte for byte (and,
# for ours, userinfo.inp besides).
check() {
    local d
    if [ "${4:-}" = ours ]; then
        d=$(diff -r -x userinfo.inp "$3" "$2" 2>&1) && [ -f "$2/userinfo.inp" ] || d="${d:-no userinfo.inp}"
    else
        d=$(diff -r "$3" "$2" 2>&1) || true
    fi
    if [ -n "$d" ]; then
        mavo_log "WRONG INSTALL: $1: $(head -5 <<<"$d")"
        wrong+=("$1")
        return 1
    fi
}

# nsis_build COMPRESSOR PAYLOAD OUT: an installer of PAYLOAD.
nsis_build() {
    local nsi=$MAVO_TMP/$1.nsi
    local comp="SetCompressor zlib"
    [ "$1" = lzma ] && comp="SetCompressor /SOLID lzma"
    cat >"$nsi" <<EOF
$comp
Name "Bench"
OutFile "$3"
InstallDir "C:\\bench\\nsis"
RequestExecutionLevel user
Section
  SetOutPath "\$INSTDIR"
  File /r "$2/*"
SectionEnd
EOF
    TMPDIR=$MAVO_TMP makensis -V2 "$nsi" >"$MAVO_TMP/makensis-$1.log" 2>&1 || mavo_die "makensis $1 failed: $(tail -5 "$MAVO_TMP/makensis-$1.log")"
}

# timed_step COMMAND...: its wall time in $secs.
timed_step() {
    local t0
    t0=$(now)
    "$@"
    secs=$(awk -v a="$t0" -v b="$(now)" 'BEGIN { printf "%.1f", b - a }')
}

table=()
# bench NAME: the four installs of payload NAME, RUNS rounds.
bench() {
    local name=$1 p=$drive_c/payload
    rm -rf "$p" "$drive_c/media" "$drive_c/nsis"
    mkdir -p "$drive_c/nsis"
    mavo_log "$name: making the payload"
    python3 "$here/install_speed_payload.py" "$name" "$p" || mavo_die "the payload $name was not made"
    local files bytes
    files=$(find "$p" -type f | wc -l)
    bytes=$(find "$p" -type f -printf '%s\n' | awk '{ s += $1 } END { print s }')
    timed_step "$tool" --payload "$p" --out "$drive_c/media" --setup "$setup" >"$MAVO_TMP/media.log" 2>&1 ||
        mavo_die "mavo-media failed: $(tail -5 "$MAVO_TMP/media.log")"
    local build="mavo-media ${secs} s"
    local kinds=(ours) comps=()
    if [ $nsis = 1 ]; then
        comps=(lzma zlib)
        if [ -n "$lzma_max" ] && [ "$bytes" -gt $((lzma_max * 1000000)) ]; then
            comps=(zlib)
            mavo_log "$name: NSIS lzma left out (above --lzma-max-mb $lzma_max)"
        fi
        # Both at once, each on its own core; their times are not compared.
        local c pids=()
        for c in "${comps[@]}"; do
            (timed_step nsis_build $c "$p" "$drive_c/nsis/$c.exe" && echo "$secs" >"$MAVO_TMP/build-$c") &
            pids+=($!)
        done
        for c in "${pids[@]}"; do wait "$c" || mavo_die "an NSIS build failed"; done
        for c in "${comps[@]}"; do build+=", makensis $c $(cat "$MAVO_TMP/build-$c") s"; done
        kinds+=("${comps[@]}")
    fi
    kinds+=(xcopy)
    local msize="$(du -sb "$drive_c/media" | cut -f1)"
    local sizes="media $msize bytes" c
    for c in "${comps[@]}"; do sizes+=", $c.exe $(stat -c %s "$drive_c/nsis/$c.exe") bytes"; done
    mavo_log "$name: $files files, $bytes bytes; built: $build; $sizes"
    sizes_all+=("$name: $files files, $bytes bytes; $sizes; built in: $build")
    find "$drive_c/media" "$drive_c/nsis" "$p" -type f -exec cat {} + >/dev/null

    declare -A t=()
    local r k line dir
    for r in $(seq 1 "$runs"); do
        for k in "${kinds[@]}"; do
            clean
            case $k in
            ours) line='C:\media\Setup.exe /S /D=C:\bench\ours' dir=$drive_c/bench/ours ;;
            lzma | zlib) line="C:\\nsis\\$k.exe /S /D=C:\\bench\\nsis" dir=$drive_c/bench/nsis ;;
            xcopy) line='C:\windows\system32\xcopy.exe /E /I /Q C:\payload C:\bench\xcopy' dir=$drive_c/bench/xcopy ;;
            esac
            launch "$line"
            [ "$code" = 0 ] || { mavo_log "WRONG INSTALL: $name $k run $r: exit '$code': $(tail -3 <<<"$out")"; wrong+=("$name $k"); }
            check "$name $k run $r" "$dir" "$p" "$k"
            t[$k]+=" $secs"
            mavo_log "$name $k run $r: $secs s"
        done
    done
    clean
    local -A best=([lzma]=0 [zlib]=0)
    for k in "${kinds[@]}"; do
        # shellcheck disable=SC2086
        read -r mn md mx <<<"$(stats ${t[$k]})"
        best[$k]=$mn
        table+=("$(printf '%-6s %-6s %8.3f %8.3f %8.3f' "$name" "$k" "$mn" "$md" "$mx")")
    done
    local rl rz
    rl=$(ratio "${best[ours]}" "${best[lzma]}") rz=$(ratio "${best[ours]}" "${best[zlib]}")
    ratios+=("$(printf '%-6s %6s %10s %10s %10s %10s' "$name" "$files" "$((bytes / 1000000))" "$rl" "$rz" "$(ratio "${best[ours]}" "${best[xcopy]}")")")
    rm -rf "$p" "$drive_c/media" "$drive_c/nsis"
}

# The cost of starting a program through deploy_launch, for reference.
start_cost() {
    local s=() r
    for r in $(seq 1 "$runs"); do
        launch 'C:\windows\system32\cmd.exe /c rem'
        s+=("$secs")
    done
    read -r mn md mx <<<"$(stats "${s[@]}")"
    table+=("$(printf '%-6s %-6s %8.3f %8.3f %8.3f' start "cmd" "$mn" "$md" "$mx")")
}

# calls FILE: the total of a strace -c summary (one table for each of the
# 64-bit and 32-bit modes, added).
calls() { awk '$NF == "total" { s += $4 } END { print s + 0 }' "$1"; }

# traced SETUP NAME: our install of payload NAME under strace; the calls
# of the client tree and of the wineserver in $cc and $sc.
traced() {
    local p=$drive_c/payload
    rm -rf "$p" "$drive_c/media"
    python3 "$here/install_speed_payload.py" "$2" "$p" || mavo_die "the payload $2 was not made"
    "$tool" --payload "$p" --out "$drive_c/media" --setup "$1" >"$MAVO_TMP/media.log" 2>&1 ||
        mavo_die "mavo-media failed: $(tail -5 "$MAVO_TMP/media.log")"
    clean
    sync
    timeout 60 wineserver -k >/dev/null 2>&1
    timeout 60 wineserver -w
    strace -f -c -o "$MAVO_TMP/server.strace" wineserver -f -p1 &
    local spid=$!
    sleep 1
    (cd "$MAVO_HARNESS" && strace -f -c -o "$MAVO_TMP/client.strace" \
        wine deploy_launch.exe --timeout 600 -- 'C:\media\Setup.exe /S /D=C:\bench\ours') >"$MAVO_TMP/traced.out" 2>&1
    [ "$(tr -d '\r' <"$MAVO_TMP/traced.out" | sed -n 's/^exit //p' | tail -1)" = 0 ] || { mavo_log "WRONG INSTALL: traced $2: $(tail -3 "$MAVO_TMP/traced.out")"; wrong+=("traced $2"); }
    check "traced $2" "$drive_c/bench/ours" "$p" ours
    local i
    for i in $(seq 1 600); do kill -0 "$spid" 2>/dev/null || break; sleep 0.1; done
    kill -0 "$spid" 2>/dev/null && { timeout 20 wineserver -k; sleep 1; }
    wait "$spid"
    cc=$(calls "$MAVO_TMP/client.strace")
    sc=$(calls "$MAVO_TMP/server.strace")
    wineserver -p
    (cd "$MAVO_TMP" && wine cmd /c rem) >/dev/null 2>&1
    clean
    rm -rf "$p" "$drive_c/media"
}

per_file=()
# syscalls LABEL SETUP: calls per file of SETUP's install of 500 files.
syscalls() {
    local c500 s500 c1 s1
    traced "$2" small
    c500=$cc s500=$sc
    traced "$2" one
    c1=$cc s1=$sc
    per_file+=("$(printf '%-8s %9s %9s %9s %9s %8s %8s %8s %8s' "$1" "$c500" "$s500" "$c1" "$s1" \
        "$(ratio "$c500" 500)" "$(ratio "$s500" 500)" "$(ratio "$((c500 - c1))" 499)" "$(ratio "$((s500 - s1))" 499)")")
    mavo_log "strace $1: client $c500 / $c1, wineserver $s500 / $s1 (500 files / 1 file)"
}

ratios=() sizes_all=()
started=$SECONDS
if [ "$only" != strace ]; then
    start_cost
    for n in files big mixed; do
        [ -z "$only" ] || [ "$only" = "$n" ] || continue
        bench "$n"
    done
fi
if [ -z "$only" ] || [ "$only" = strace ]; then
    if have strace strace; then
        syscalls "Setup" "$setup"
        if [ -f "$before" ]; then
            syscalls "before" "$before"
        else
            mavo_log "no earlier Setup.exe at $before: only this one counted"
        fi
    else
        mavo_log "SKIP the syscall count: strace is missing and cannot be installed here: apt-get install strace"
    fi
fi

echo
echo "Install speed under Wine: $(date -u +%F), $(nproc) cores, $wine_version, $runs run(s) each, $((SECONDS - started)) s in all"
echo "Setup.exe: $setup ($(git -C "$root" rev-parse --short HEAD 2>/dev/null), built $(date -u -r "$setup" '+%F %H:%M'))"
if [ ${#table[@]} -gt 0 ]; then
    echo
    printf '%-6s %-6s %8s %8s %8s\n' payload how "best s" median worst
    printf '%s\n' "${table[@]}"
fi
if [ ${#ratios[@]} -gt 0 ]; then
    echo
    printf '%-6s %6s %10s %10s %10s %10s\n' payload files MB ours/lzma ours/zlib ours/xcopy
    printf '%s\n' "${ratios[@]}"
    echo
    printf '%s\n' "${sizes_all[@]}"
fi
if [ ${#per_file[@]} -gt 0 ]; then
    echo
    echo "syscalls (strace -f -c) of a silent install of 500 files of 20 KiB and of 1; per file: total/500 and (500 - 1)/499"
    printf '%-8s %9s %9s %9s %9s %8s %8s %8s %8s\n' Setup tree-500 srv-500 tree-1 srv-1 tree/f srv/f +tree/f +srv/f
    printf '%s\n' "${per_file[@]}"
fi
if [ ${#wrong[@]} -gt 0 ]; then
    echo
    echo "WRONG INSTALLS (their times mean nothing): ${wrong[*]}"
    exit 1
fi
