# Shell library for driving real windows: a private Xvfb, a private Wine
# prefix, programs run under Wine or natively, input through xdotool and
# screenshots through ImageMagick's import. Source it from bash:
#
#   . tests/wine/lib.sh
#   mavo_init                      # temp folder, cleanup on exit
#   mavo_start_xvfb 1024x768x24    # or: mavo_use_display (visible $DISPLAY first)
#   mavo_start_wine                # only for Windows programs
#   mavo_run_wine DIR prog.exe ARGS...   /   mavo_run_native DIR prog ARGS...
#   mavo_wait_log FILE REGEX SECONDS
#   mavo_click X Y; mavo_key a Left Return; mavo_type text
#   mavo_shot NAME                 # $MAVO_SHOTS/NAME.png
#
# Every wait has a time-out; a missing tool, display or Wine ends the script
# with a message that says what is missing and a non-zero exit code. On a
# machine that cannot run 32-bit x86 programs at all, mavo_start_wine ends
# the script with 77, which the tests take as a skip.

MAVO_TMP=""
MAVO_XVFB_PID=""
MAVO_PIDS=()
MAVO_WINE_STARTED=0
MAVO_LAST_PID=""
MAVO_LAST_OUT=""
MAVO_SHOTS=${MAVO_SHOTS:-$PWD/screenshots}
MAVO_NAME=${MAVO_NAME:-$(basename "$0" .sh)}

mavo_log() { echo "[$MAVO_NAME] $*" >&2; }

# mavo_bin_options "$@": the options of a test of the harness's own
# programs, --bin DIR (the win32 build's tests/wine, into bin) and
# --shots DIR; mavo_need_programs NAME...: each NAME.exe is there.
mavo_bin_options() {
    bin=""
    while [ $# -gt 0 ]; do
        case $1 in
        --bin) bin=$2; shift 2 ;;
        --shots) MAVO_SHOTS=$2; shift 2 ;;
        *) echo "$(basename "$0"): unknown argument $1" >&2; exit 2 ;;
        esac
    done
}
mavo_need_programs() {
    local p
    for p; do [ -f "$bin/$p.exe" ] || mavo_die "no $p.exe in '$bin': build the win32 preset first"; done
}

mavo_die() {
    echo "[$MAVO_NAME] FAIL: $*" >&2
    # A script may keep what shows the failure (MAVO_ON_FAIL names its
    # function); it runs once, also from a subshell.
    if [ -n "${MAVO_ON_FAIL:-}" ]; then
        local hook=$MAVO_ON_FAIL
        MAVO_ON_FAIL=""
        "$hook" >&2
    fi
    exit 1
}

# mavo_need COMMAND PACKAGE: fails unless COMMAND is on the path.
mavo_need() {
    command -v "$1" >/dev/null 2>&1 ||
        mavo_die "'$1' is missing: install the Debian package '$2' (see docs/windows.md)"
}

mavo_cleanup() {
    local rc=$?
    set +e
    local pid
    for pid in "${MAVO_PIDS[@]}"; do
        kill "$pid" 2>/dev/null
    done
    if [ "$MAVO_WINE_STARTED" = 1 ]; then
        timeout 20 wineserver -k >/dev/null 2>&1
        timeout 20 wineserver -w >/dev/null 2>&1
    fi
    for pid in "${MAVO_PIDS[@]}"; do
        wait "$pid" 2>/dev/null
    done
    if [ -n "$MAVO_XVFB_PID" ]; then
        kill "$MAVO_XVFB_PID" 2>/dev/null
        wait "$MAVO_XVFB_PID" 2>/dev/null
    fi
    if [ -n "$MAVO_TMP" ] && [ -z "${MAVO_KEEP_TMP:-}" ]; then
        rm -rf "$MAVO_TMP"
    fi
    exit "$rc"
}

mavo_init() {
    MAVO_TMP=$(mktemp -d "${TMPDIR:-/tmp}/mavo-window.XXXXXX") || mavo_die "cannot make a temporary folder"
    trap mavo_cleanup EXIT
    trap 'exit 130' INT TERM
    mkdir -p "$MAVO_SHOTS" || mavo_die "cannot make the screenshot folder $MAVO_SHOTS"
}

# A virtual X display of our own, on a display number the server picks
# itself (-displayfd), so that parallel runs never collide.
mavo_start_xvfb() {
    local screen=${1:-1024x768x24}
    mavo_need Xvfb xvfb
    mavo_need xdotool xdotool
    mavo_need import imagemagick
    mavo_need xwininfo x11-utils
    local fdfile=$MAVO_TMP/xvfb-display
    : >"$fdfile"
    # MAVO_XVFB_OPTS: more options for the server. -r: no key repeat, so
    # that a key whose release comes late on a loaded machine is still one
    # press and not several.
    # shellcheck disable=SC2086
    Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset -r ${MAVO_XVFB_OPTS:-} 3>"$fdfile" >"$MAVO_TMP/xvfb.log" 2>&1 &
    MAVO_XVFB_PID=$!
    local i
    for i in $(seq 1 100); do
        if [ -s "$fdfile" ]; then break; fi
        kill -0 "$MAVO_XVFB_PID" 2>/dev/null || break
        sleep 0.1
    done
    [ -s "$fdfile" ] || mavo_die "Xvfb did not start: $(tail -3 "$MAVO_TMP/xvfb.log" 2>/dev/null)"
    export DISPLAY=:$(tr -d '[:space:]' <"$fdfile")
    timeout 10 xdotool getdisplaygeometry >/dev/null 2>&1 || mavo_die "the Xvfb display $DISPLAY does not answer"
    mavo_log "Xvfb $screen on $DISPLAY"
}

# The visible display when there is one that answers, else our own Xvfb.
mavo_use_display() {
    mavo_need xdotool xdotool
    if [ -n "${DISPLAY:-}" ] && timeout 10 xdotool getdisplaygeometry >/dev/null 2>&1; then
        mavo_log "using the display $DISPLAY"
        return 0
    fi
    mavo_log "no display answers${DISPLAY:+ at $DISPLAY}; starting a virtual one"
    mavo_start_xvfb "${1:-1024x768x24}"
}

# A fresh Wine prefix in the temporary folder. Debian's wine runs 32-bit
# programs through wine32 in the default prefix.
mavo_start_wine() {
    mavo_need wine wine
    mavo_need wineboot wine
    mavo_need wineserver wine
    if [ -d /usr/lib/wine ] && [ ! -x /usr/lib/wine/wine ]; then
        mavo_die "wine32 is missing: dpkg --add-architecture i386 && apt-get update && apt-get install wine32:i386"
    fi
    # Some kernels (and virtual machines) refuse 32-bit x86 programs
    # altogether; nothing Windows can run there, which is a skip, not a
    # failure of ours.
    local probe
    probe=$(/usr/lib/wine/wine --version 2>&1 || true)
    if [ -x /usr/lib/wine/wine ] && [[ $probe == *"Exec format error"* ]]; then
        echo "[$MAVO_NAME] SKIP: this machine does not run 32-bit x86 programs (Exec format error), so Wine cannot run the Windows build" >&2
        exit 77
    fi
    export WINEPREFIX=$MAVO_TMP/prefix
    # The prefix's user folders (Desktop, Documents, ...) are links into
    # $HOME: a home of its own, so that no shortcut lands in the real one.
    case $HOME in "$MAVO_TMP"/*) ;; *) export HOME=$MAVO_TMP/home ;; esac
    mkdir -p "$HOME" || mavo_die "cannot make the Wine user's home $HOME"
    export WINEDEBUG=-all
    # No Mono or Gecko installers asking questions on the virtual screen.
    export WINEDLLOVERRIDES="mscoree,mshtml="
    MAVO_WINE_STARTED=1
    timeout 180 wineboot --init >"$MAVO_TMP/wineboot.log" 2>&1 ||
        mavo_die "wineboot --init failed or took longer than 3 minutes: $(tail -3 "$MAVO_TMP/wineboot.log")"
    timeout 60 wineserver -w || mavo_die "the Wine server did not settle after wineboot"
    mavo_log "Wine prefix ready ($(wine --version 2>/dev/null))"
}

# mavo_run_wine DIR EXE ARGS...: starts EXE under Wine in DIR. The last
# started program's pid is MAVO_LAST_PID, its output in MAVO_LAST_OUT.
mavo_run_wine() {
    local dir=$1
    shift
    case $1 in
    /*) [ -f "$1" ] ;;
    *) [ -f "$dir/$1" ] ;;
    esac || mavo_die "the Windows program $1 does not exist (build the win32 preset first)"
    MAVO_LAST_OUT=$MAVO_TMP/run-${#MAVO_PIDS[@]}.out
    (cd "$dir" && exec wine "$@") >"$MAVO_LAST_OUT" 2>&1 &
    MAVO_LAST_PID=$!
    MAVO_PIDS+=("$MAVO_LAST_PID")
}

# mavo_run_native DIR PROGRAM ARGS...
mavo_run_native() {
    local dir=$1
    shift
    [ -x "$1" ] || mavo_die "the program $1 does not exist"
    local prog=$1
    shift
    case $prog in /*) ;; *) prog=$PWD/$prog ;; esac
    set -- "$prog" "$@"
    MAVO_LAST_OUT=$MAVO_TMP/run-${#MAVO_PIDS[@]}.out
    (cd "$dir" && exec "$@") >"$MAVO_LAST_OUT" 2>&1 &
    MAVO_LAST_PID=$!
    MAVO_PIDS+=("$MAVO_LAST_PID")
}

# mavo_wait_exit PID SECONDS: its exit code, or a failure after the time-out.
mavo_wait_exit() {
    local pid=$1 secs=$2 i
    for i in $(seq 1 $((secs * 10))); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$pid" 2>/dev/null && mavo_die "the program (pid $pid) did not end within $secs s"
    wait "$pid"
}

# mavo_wait_log FILE REGEX SECONDS [PID]: waits for a line matching REGEX;
# fails early when PID has ended without writing it.
mavo_wait_log() {
    local file=$1 regex=$2 secs=$3 pid=${4:-} i
    for i in $(seq 1 $((secs * 10))); do
        if [ -f "$file" ] && grep -Eq -- "$regex" "$file"; then return 0; fi
        if [ -n "$pid" ] && ! kill -0 "$pid" 2>/dev/null; then
            sleep 0.2
            grep -Eq -- "$regex" "$file" 2>/dev/null && return 0
            mavo_die "the program ended before '$regex' appeared in $(basename "$file"); its output: $(tail -5 "${MAVO_LAST_OUT:-/dev/null}" 2>/dev/null)"
        fi
        sleep 0.1
    done
    mavo_die "no line matching '$regex' in $(basename "$file") within $secs s; last lines: $(tail -3 "$file" 2>/dev/null)"
}

# mavo_wait_window TITLE SECONDS: the id of the mapped top-level window so
# named. Read from xwininfo: xdotool's search misses windows whose WM_NAME
# is stored as UTF-8 (SDL's message boxes).
mavo_wait_window() {
    local title=$1 secs=$2 i id
    mavo_need xwininfo x11-utils
    for i in $(seq 1 $((secs * 5))); do
        for id in $(timeout 10 xwininfo -root -children 2>/dev/null |
            awk -v t="\"$title\"" 'index($0, t) { print $1 }'); do
            if timeout 10 xwininfo -id "$id" 2>/dev/null | grep 'Map State: IsViewable' >/dev/null; then
                echo "$id"
                return 0
            fi
        done
        sleep 0.2
    done
    mavo_die "no visible window named '$title' within $secs s"
}

mavo_xdo() {
    timeout 10 xdotool "$@" || mavo_die "xdotool $* failed"
}

mavo_move() {
    mavo_xdo mousemove "$1" "$2"
    sleep 0.1
}
mavo_click() {
    mavo_move "$1" "$2"
    mavo_xdo click 1
}
mavo_key() { mavo_xdo key --delay 30 "$@"; }
mavo_type() { mavo_xdo type --delay 30 "$1"; }
mavo_focus() { mavo_xdo windowfocus --sync "$1"; }

# mavo_shot NAME: the whole screen as $MAVO_SHOTS/NAME.png.
mavo_shot() {
    local out=$MAVO_SHOTS/$1.png
    timeout 20 import -window root "$out" 2>"$MAVO_TMP/import.err" ||
        mavo_die "screenshot $1 failed: $(cat "$MAVO_TMP/import.err")"
    mavo_log "screenshot $out"
}

# mavo_press KEY [PAUSE]: a key held long enough for the installer's
# polling loop to see it, then PAUSE seconds (1.5) for the page to follow.
mavo_press() {
    mavo_xdo keydown "$1"
    sleep 0.2
    mavo_xdo keyup "$1"
    sleep "${2:-1.5}"
}

# mavo_two_file_media DIR PACK SOURCE BYTES LINES: the shipped pictures,
# font and table in DIR with a payload of two packed files, main.exe
# (BYTES of random text) and data.dat (LINES lines); the originals are
# kept as $MAVO_TMP/main.exe.orig and data.dat.orig.
mavo_two_file_media() {
    local dir=$1 pack=$2 source=$3
    mkdir -p "$dir"
    cp "$source"/assets/media/* "$dir"/ || mavo_die "cannot copy the media"
    head -c "$4" /dev/urandom | base64 >"$dir/main.exe"
    printf 'MAVO data\r\n%.0s' $(seq 1 "$5") >"$dir/data.dat"
    (cd "$dir" && "$pack" pack main.exe data.dat >/dev/null) || mavo_die "mavo-pack failed"
    mv "$dir/main.exe" "$MAVO_TMP/main.exe.orig" && mv "$dir/data.dat" "$MAVO_TMP/data.dat.orig" ||
        mavo_die "cannot keep the payload's originals"
    printf '[Setup]\r\nMAVO\r\nmain.exZ\r\ndata.daZ\r\n[end]\r\n' >"$dir/setup.inf"
}

# mavo_install_by_keys PID SHOT [every]: from the start-up notice of the
# installer PID to its end, every page answered with Enter (the
# defaults); a screenshot SHOT-done before the result box is answered,
# and with "every" one of each page too. Returns the installer's exit code.
# The window's title is MAVO_SETUP_TITLE (the demo's by default).
mavo_install_by_keys() {
    local pid=$1 shot=$2 every=${3:-}
    local box win
    box=$(mavo_wait_window "Setup" 60) || exit 1
    mavo_focus "$box"
    mavo_key Return
    win=$(mavo_wait_window "${MAVO_SETUP_TITLE:-MAVO version Demo}" 60) || exit 1
    mavo_focus "$win"
    sleep 2
    [ -n "$every" ] && mavo_shot "$shot-check" >/dev/null
    mavo_press Return  # the graphics check
    mavo_press Return  # welcome: Next
    [ -n "$every" ] && mavo_shot "$shot-licence" >/dev/null
    mavo_press Return  # licence: Ok
    [ -n "$every" ] && mavo_shot "$shot-details" >/dev/null
    mavo_press Return; mavo_press Return; mavo_press Return  # name, place, folder: Next
    [ -n "$every" ] && mavo_shot "$shot-shortcut" >/dev/null
    mavo_press Return 4  # the shortcut: Yes; then the copying
    mavo_shot "$shot-done" >/dev/null
    mavo_press Return  # the result box
    mavo_wait_exit "$pid" 60
}

# Runs as deployment tools start them: deploy_launch.exe (the win32
# build's tests/wine) with the whole command line, no shell between.
#
#   mavo_start_harness BIN         # C:\harness with deploy_launch.exe: $MAVO_HARNESS
#   mavo_launch 'LINE'             # to its end: $out (CR taken off), $code
#   mavo_launch_bg 'LINE'; ...; mavo_finish PID [SECONDS]
#   mavo_silent_ends CODE WHAT     # no window, no display change, exit CODE
#   mavo_reg_query KEY ARGS...     # $reg; mavo_reg_value KEY NAME
#   mavo_unix 'C:\a\b'             # $WINEPREFIX/drive_c/a/b
# Wine hands Linux 8 bits of an exit code: the whole one is read from
# deploy_launch's "exit N" line.
MAVO_HARNESS=""

mavo_start_harness() {
    [ -f "$1/deploy_launch.exe" ] || mavo_die "no deploy_launch.exe in '$1': build the win32 preset first"
    MAVO_HARNESS=$WINEPREFIX/drive_c/harness
    mkdir -p "$MAVO_HARNESS" && cp "$1/deploy_launch.exe" "$MAVO_HARNESS"/ || mavo_die "cannot copy the harness"
}

mavo_unix() { local p=${1#[Cc]:\\}; echo "$WINEPREFIX/drive_c/${p//\\//}"; }

mavo_launch_bg() { mavo_run_wine "$MAVO_HARNESS" "$MAVO_HARNESS/deploy_launch.exe" --watch -- "$1"; }
mavo_finish() {
    mavo_wait_exit "$1" "${2:-90}" >/dev/null
    out=$(tr -d '\r' <"$MAVO_LAST_OUT")
    code=$(sed -n 's/^exit \([0-9]*\)$/\1/p' <<<"$out" | tail -1)
}
mavo_launch() {
    mavo_launch_bg "$1"
    mavo_finish "$MAVO_LAST_PID"
    mavo_log "$1: $(tr '\n' ';' <<<"$out")"
}
mavo_silent_ends() {
    [ "$code" = "$1" ] || mavo_die "$2: exit '$code', wanted $1; deploy_launch printed: $out"
    grep -qxF 'windows: none' <<<"$out" || mavo_die "$2: a window or a display change: $out"
    ! grep -q '^display ' <<<"$out" || mavo_die "$2: the display was switched: $out"
}

# The 32-bit view, as a 32-bit Setup.exe writes it; its exit code returned.
mavo_reg_query() {
    local rc
    reg=$(cd "$MAVO_HARNESS" && timeout 60 wine reg query "$@" /reg:32 2>&1)
    rc=$?
    reg=$(tr -d '\r' <<<"$reg")
    return $rc
}
# A REG_SZ value with every letter (reg query prints the console's code
# page; an export is UTF-16).
mavo_reg_value() {
    rm -f "$MAVO_HARNESS/value.reg"
    (cd "$MAVO_HARNESS" && timeout 60 wine reg export "$1" 'C:\harness\value.reg' /y /reg:32) >/dev/null 2>&1 ||
        mavo_die "wine reg export $1 failed"
    iconv -f UTF-16LE -t UTF-8 "$MAVO_HARNESS/value.reg" | tr -d '\r' |
        sed -n "s/^\"$2\"=\"\\(.*\\)\"\$/\\1/p" | sed 's/\\"/"/g; s/\\\\/\\/g'
}
