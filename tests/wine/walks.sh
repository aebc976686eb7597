#!/usr/bin/env bash
# A user's walks through the real Setup.exe under Wine, each checked frame
# for frame against the simulator and then on disk.
#
# Every walk is written once, as steps (walk_*). It runs first in mavo-sim,
# as a script of the same input, and saves the frames the simulator
# presents at each point; then under Wine, where the same steps move the
# mouse and press keys with xdotool on our own Xvfb. At each point the walk
# waits (with a time-out) until the screen shows the simulator's frame, then
# prints how many pixels differ and why. The waits are the only timing:
# a walk holds a button or key until the installer has seen it, or for
# the length of a press (0.4 s) where nothing shows it.
#
# The screen (--screen, default 1024x768x24) may be any size of at least
# 800 x 600. On exactly 800 x 600 the installer switches to its own mode
# and the frame is the screen; on any other the frame is presented centred
# at s = min(W / 800, H / 600), black around it: the walk moves the mouse
# to the centre of each frame pixel's block there, and the frames are
# compared through that placement (exact blocks at a whole s, the
# smoothed picture within its neighbours' colours otherwise).
#
# Usage: walks.sh --exe SETUP.EXE --mavo MAVO.EXE --sim MAVO-SIM --media MAVO-MEDIA
#                 --compare FRAME_COMPARE --source DIR [--shots DIR]
#                 [--screen WxHxD] [--walk NAME]... [--repeat N] [--redirect-desktop]
# Walks: install, welcome-cancel, check-timeout, cancel-copy (all by default).
# After the install walk the installed mavo.exe is started, then the
# desktop link and the Start-menu link, each of which must bring up its
# window. --redirect-desktop moves the Wine user's desktop, through the
# registry (User Shell Folders), to a folder with Vietnamese letters, as
# a cloud backup or a policy does; the simulator's shell says the same.
# Frames: SHOTS/walks/NAME/NN-point-{sim,wine}.png (SHOTS/walks-WxH/... on
# a screen other than the default); on a failure also -diff.png and Wine's
# output (the log names them).
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
exe="" mavo="" sim="" media_tool="" compare="" source="" shots="" repeat=1 redirect=0
DefaultScreen=1024x768x24
screen=$DefaultScreen
walks=()
while [ $# -gt 0 ]; do
    case $1 in
    --exe) exe=$2; shift 2 ;;
    --mavo) mavo=$2; shift 2 ;;
    --sim) sim=$2; shift 2 ;;
    --media) media_tool=$2; shift 2 ;;
    --compare) compare=$2; shift 2 ;;
    --source) source=$2; shift 2 ;;
    --shots) shots=$2; shift 2 ;;
    --walk) walks+=("$2"); shift 2 ;;
    --screen) screen=$2; shift 2 ;;
    --repeat) repeat=$2; shift 2 ;;
    --redirect-desktop) redirect=1; shift ;;
    -h | --help) sed -n '2,34p' "$0"; exit 0 ;;
    *) echo "walks.sh: unknown argument $1" >&2; exit 2 ;;
    esac
done
[ ${#walks[@]} -gt 0 ] || walks=(install welcome-cancel check-timeout cancel-copy)
MAVO_NAME=walks
[ -n "$shots" ] && MAVO_SHOTS=$shots
. "$here/lib.sh"
for f in "$exe" "$mavo"; do
    [ -f "$f" ] || mavo_die "no Windows program at '$f': build the win32 preset first"
done
for f in "$sim" "$media_tool" "$compare"; do
    [ -x "$f" ] || mavo_die "no program at '$f': build the native preset first"
done
[ -f "$source/assets/media/vn.bin" ] || mavo_die "--source must be the source tree"
mavo_need python3 python3
mavo_need convert imagemagick
case $repeat in [1-9] | [1-9][0-9]) ;; *) mavo_die "--repeat wants 1 to 99" ;; esac
[[ $screen =~ ^([0-9]{3,5})x([0-9]{3,5})x(16|24|32)$ ]] && [ "${BASH_REMATCH[1]}" -ge 800 ] &&
    [ "${BASH_REMATCH[2]}" -ge 600 ] || mavo_die "--screen wants WxHxD of at least 800x600, D 16, 24 or 32: '$screen'"
ScreenW=${BASH_REMATCH[1]} ScreenH=${BASH_REMATCH[2]}

# Where the frame is on the screen: FrameX, FrameY, FrameW x FrameH. The
# side that fills the screen is exact, the other rounded, the rest split
# evenly (the odd pixel after the frame).
if [ "$ScreenW" = 800 ] && [ "$ScreenH" = 600 ]; then
    FrameW=800 FrameH=600
elif [ $((ScreenW * 600)) -le $((ScreenH * 800)) ]; then
    FrameW=$ScreenW FrameH=$(((ScreenW * 600 + 400) / 800))
else
    FrameH=$ScreenH FrameW=$(((ScreenH * 800 + 300) / 600))
fi
FrameX=$(((ScreenW - FrameW) / 2)) FrameY=$(((ScreenH - FrameH) / 2))
At="--at $FrameX,$FrameY,$FrameW,$FrameH"
Shots=walks
[ "$screen" = "$DefaultScreen" ] || Shots=walks-${ScreenW}x$ScreenH

# to_screen X Y: SX, SY := the screen pixel at the centre of frame pixel
# (X, Y)'s block.
SX=0 SY=0
to_screen() {
    SX=$((FrameX + (2 * $1 + 1) * FrameW / 1600))
    SY=$((FrameY + (2 * $2 + 1) * FrameH / 1200))
}
# move_to X Y: the pointer to frame pixel (X, Y).
move_to() {
    to_screen "$1" "$2"
    mavo_xdo mousemove "$SX" "$SY"
}

Hold=0.4        # how long a finger holds a mouse button
PointTime=60    # the longest wait for a frame, in seconds

mavo_init
export HOME=$MAVO_TMP/home
mkdir -p "$HOME/Desktop"
mavo_start_xvfb "$screen"
mavo_start_wine
drive_c=$WINEPREFIX/drive_c
user=$(id -un)
desktop=$drive_c/users/$user/Desktop
[ -d "$desktop" ] || mavo_die "the Wine user has no desktop folder at $desktop"
# The desktop's folder below C:\users\USER, for the simulator's shell too.
DesktopName=Desktop
if [ "$redirect" = 1 ]; then
    DesktopName="Màn hình nền"
    desktop=$drive_c/users/$user/$DesktopName
    mkdir -p "$desktop" || mavo_die "cannot make the redirected desktop $desktop"
    # A .reg file in UTF-16, so that the letters reach the registry
    # whatever the locale; Setup.exe then asks the shell where the desktop is.
    printf 'Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders]\r\n"Desktop"="C:\\\\users\\\\%s\\\\%s"\r\n' "$user" "$DesktopName" |
        iconv -f UTF-8 -t UTF-16 >"$MAVO_TMP/desktop.reg" || mavo_die "cannot write the registry file"
    timeout 60 wine regedit /S "$(winepath -w "$MAVO_TMP/desktop.reg")" >/dev/null 2>&1 &&
        timeout 60 wineserver -w || mavo_die "cannot redirect the desktop in the registry"
    timeout 30 wine reg query 'HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\User Shell Folders' /v Desktop 2>/dev/null |
        grep -q 'users' || mavo_die "the registry does not hold the redirected desktop"
    mavo_log "the desktop is redirected to C:\\users\\$user\\$DesktopName"
fi

# ---- media: the demo product, and a large file for the cancel ----
payload=$MAVO_TMP/payload
mkdir -p "$payload" "$MAVO_TMP/payload-big"
cp "$mavo" "$payload/mavo.exe" && cp "$source/demo-product/mavo.ico" "$source/demo-product/readme.txt" "$payload/" &&
    python3 "$source/demo-product/make_lessons.py" "$payload" >/dev/null ||
    mavo_die "cannot make the demo payload"
"$media_tool" --payload "$payload" --out "$MAVO_TMP/media" --setup "$exe" >"$MAVO_TMP/media.log" 2>&1 ||
    mavo_die "mavo-media failed: $(tail -3 "$MAVO_TMP/media.log")"
# big.dat comes first in the list; readme.txt after it must never arrive.
python3 - "$MAVO_TMP/payload-big/big.dat" <<'EOF' || mavo_die "cannot make the large file"
import random, sys
r = random.Random(12)
words = [bytes(r.choice(b"abcdefghijklmnopqrstuvwxyz") for _ in range(r.randint(2, 9))) for _ in range(4000)]
out = bytearray()
while len(out) < 8 * 1024 * 1024:
    out += b" ".join(r.choice(words) for _ in range(12)) + b"%d\r\n" % r.getrandbits(30)
open(sys.argv[1], "wb").write(out)
EOF
cp "$source/demo-product/readme.txt" "$MAVO_TMP/payload-big/"
"$media_tool" --payload "$MAVO_TMP/payload-big" --out "$MAVO_TMP/media-big" --setup "$exe" >"$MAVO_TMP/media.log" 2>&1 ||
    mavo_die "mavo-media failed on the large file: $(tail -3 "$MAVO_TMP/media.log")"

# ---- the two ways of running a step ----
Mode=""       # sim or wine
Script=""     # the simulator's script being written
Walk=""       # this walk's name
Dir=""        # its frames
Point=0       # number of the latest point of the walk

# next_point WHAT: Name := the next point's name, NN-WHAT.
Name=""
next_point() { Point=$((Point + 1)); Name=$(printf '%02d-%s' "$Point" "$1"); }

# The screen as a PPM.
grab() { timeout 20 import -window root -depth 8 "ppm:$1" 2>/dev/null; }

# keep_failure: what a failure leaves for the log.
keep_failure() {
    [ "$Mode" = wine ] || return 0
    local i=0 f
    for f in "$MAVO_TMP"/run-*.out; do
        [ -f "$f" ] || continue
        cp "$f" "$Dir/wine-output-$i.txt"
        echo "[walks] Wine's output: $Dir/wine-output-$i.txt"
        i=$((i + 1))
    done
    grab "$MAVO_TMP/last.ppm" && convert "$MAVO_TMP/last.ppm" "$Dir/failure-screen.png" &&
        echo "[walks] the screen at the failure: $Dir/failure-screen.png"
}
MAVO_ON_FAIL=keep_failure

# compare_now NAME ARGS...: the screen against the simulator's frame NAME.
compare_now() {
    local name=$1
    shift
    grab "$MAVO_TMP/now.ppm" || return 2
    compare_last "$name" "$@"
}
compare_last() {  # compare_last NAME ARGS...: the same with the last screenshot
    local name=$1
    shift
    # shellcheck disable=SC2086
    "$compare" diff "$MAVO_TMP/now.ppm" "$Dir/$name-sim.ppm" $At "$@"
}

# wait_frame NAME SECONDS [JIGGLE_X JIGGLE_Y] -- COMPARE_ARGS...: until the
# screen shows the simulator's frame NAME. With a position the pointer is
# moved off it by a pixel and back now and then, as a hand does: a page
# that presents only when the pointer moves shows itself then.
wait_frame() {
    local name=$1 secs=$2 jx="" jy=""
    shift 2
    if [ "${1:-}" != -- ]; then jx=$1 jy=$2; shift 2; fi
    [ "${1:-}" = -- ] && shift
    local end=$((SECONDS + secs)) polls=0
    while [ $SECONDS -lt $end ]; do
        if [ -n "$jx" ] && [ $((polls % 6)) = 0 ]; then
            move_to $((jx + 1)) "$jy"
            sleep 0.05
            move_to "$jx" "$jy"
        fi
        compare_now "$name" --quiet "$@"
        case $? in
        0)
            convert "$MAVO_TMP/now.ppm" "$Dir/$name-wine.png"
            echo "[walks] $Walk $name: $(compare_last "$name" "$@")"
            return 0
            ;;
        1) ;;
        *) mavo_die "$Walk: cannot compare the screen with $Dir/$name-sim.ppm" ;;
        esac
        polls=$((polls + 1))
        sleep 0.1
    done
    compare_now "$name" --out "$MAVO_TMP/diff.ppm" "$@" >"$MAVO_TMP/diff.txt"
    convert "$MAVO_TMP/now.ppm" "$Dir/$name-wine.png"
    convert "$MAVO_TMP/diff.ppm" "$Dir/$name-diff.png"
    mavo_die "$Walk: the screen did not show the simulator's frame $name within $secs s: $(cat "$MAVO_TMP/diff.txt"); see $Dir/$name-wine.png, $name-sim.png and $name-diff.png (magenta: unexplained)"
}

# wait_change NAME REGION SECONDS: until the screen's REGION no longer
# shows what the simulator's frame NAME shows there.
wait_change() {
    local name=$1 region=$2 end=$((SECONDS + $3))
    while [ $SECONDS -lt $end ]; do
        compare_now "$name" --quiet --region "$region"
        case $? in
        0) sleep 0.1 ;;
        1) return 0 ;;
        *) mavo_die "$Walk: cannot compare the screen with $Dir/$name-sim.ppm" ;;
        esac
    done
    mavo_die "$Walk: the region $region still showed $name after $3 s"
}

# Regions that may differ, and why.
Countdown="--allow 359,321,390,336,the_countdown's_second"
Carets="--caret 340,138,520,160 --caret 340,178,520,200 --caret 340,218,520,240"

# ---- steps ----

# The Windows notice before the desktop (the graphics check's time-out
# notice too): its OK button, clicked.
notice_ok() {
    next_point "${1:-notice}"
    local name=$Name
    if [ "$Mode" = sim ]; then
        echo "answer ok" >>"$Script"
        return
    fi
    local id
    id=$(mavo_wait_window "Setup" "$PointTime") || exit 1
    local geo x y w h
    geo=$(timeout 10 xwininfo -id "$id") || mavo_die "no geometry for the notice"
    x=$(echo "$geo" | awk '/Absolute upper-left X/ { print $4 }')
    y=$(echo "$geo" | awk '/Absolute upper-left Y/ { print $4 }')
    w=$(echo "$geo" | awk '/Width:/ { print $2 }')
    h=$(echo "$geo" | awk '/Height:/ { print $2 }')
    local ok="" end=$((SECONDS + 20))
    while [ -z "$ok" ] && [ $SECONDS -lt $end ]; do
        grab "$MAVO_TMP/now.ppm"
        ok=$("$compare" button "$MAVO_TMP/now.ppm" "$x" "$y" $((x + w - 1)) $((y + h - 1)) 2>/dev/null)
        [ -n "$ok" ] || sleep 0.2
    done
    [ -n "$ok" ] || mavo_die "$Walk: no OK button in the notice at ${x},${y} ${w}x${h}"
    convert "$MAVO_TMP/now.ppm" -crop "${w}x${h}+${x}+${y}" +repage "$Dir/$name-wine.png"
    set -- $ok
    mavo_xdo mousemove "$1" "$2"
    mavo_xdo mousedown 1
    sleep 0.1
    mavo_xdo mouseup 1
    local i
    for i in $(seq 1 100); do
        timeout 10 xwininfo -id "$id" 2>/dev/null | grep 'IsViewable' >/dev/null || break
        sleep 0.1
    done
    timeout 10 xwininfo -id "$id" 2>/dev/null | grep 'IsViewable' >/dev/null &&
        mavo_die "$Walk: the notice did not close after a click on its OK at $1,$2"
    echo "[walks] $Walk $name: OK clicked at $1,$2"
}

await() {  # await page NAME | await box TITLE: the simulator's sync points
    [ "$Mode" = sim ] && echo "await $*" >>"$Script"
    return 0
}

# point NAME X Y [SECONDS] [COMPARE_ARGS...]: the pointer moved to (X, Y);
# the frame there is the simulator's.
point() {
    local name x=$2 y=$3 secs=$PointTime
    next_point "$1"
    name=$Name
    shift 3
    case ${1:-} in [0-9]*) secs=$1; shift ;; esac
    if [ "$Mode" = sim ]; then
        printf 'move %d %d\nwait 50\nmove %d %d\nwait 300\nshot %s\n' $((x + 1)) "$y" "$x" "$y" "$name" >>"$Script"
        return
    fi
    move_to "$x" "$y"
    wait_frame "$name" "$secs" "$x" "$y" -- "$@"
}

# still NAME [COMPARE_ARGS...]: the pointer left where it is; the frame
# that comes is the simulator's.
still() {
    next_point "$1"
    local name=$Name
    shift
    if [ "$Mode" = sim ]; then
        printf 'wait 300\nshot %s\n' "$name" >>"$Script"
        return
    fi
    wait_frame "$name" "$PointTime" -- "$@"
}

# press X Y: the left button held on (X, Y) for a press, then released.
press() {
    if [ "$Mode" = sim ]; then
        printf 'down %d %d\nwait 400\nup %d %d\n' "$1" "$2" "$1" "$2" >>"$Script"
        return
    fi
    move_to "$1" "$2"
    mavo_xdo mousedown 1
    sleep "$Hold"
    mavo_xdo mouseup 1
}

# key NAME [COMPARE_ARGS...]: a key pressed in a text field and held
# until the field shows what the simulator showed after it.
key() {
    local k=$1 name
    shift
    next_point "key-$k"
    name=$Name
    if [ "$Mode" = sim ]; then
        printf 'key %s\nwait 150\nshot %s\n' "$k" "$name" >>"$Script"
        return
    fi
    local xk=$k
    case $k in
    Back) xk=BackSpace ;;
    Space) xk=space ;;
    Enter) xk=Return ;;
    esac
    mavo_xdo keydown "$xk"
    wait_frame "$name" 20 -- "$@"
    mavo_xdo keyup "$xk"
}

typed() {  # typed TEXT [COMPARE_ARGS...]: key by key
    local text=$1 i c
    shift
    for ((i = 0; i < ${#text}; i++)); do
        c=${text:i:1}
        [ "$c" = " " ] && c=Space
        key "$c" "$@"
    done
}

# ---- the walks ----
# Buttons: graphics check OK (310,290)-(384,315); welcome Cancel
# (300,280)-(374,305) and Next (400,280)-(474,305); licence OK
# (380,460)-(454,485); user details Next (400,260)-(474,285); the shortcut
# box at (100,140): Yes (235,200), No (355,200); a result box at
# (200,200): OK (395,260) with one line, (395,280) with two; copy page
# Cancel (530,520)-(604,545).

to_details() {  # the start-up notice to the user details page
    notice_ok
    await page GraphicsCheckPage
    point check 600 420 $Countdown
    point check-ok 347 302 $Countdown
    press 347 302
    await page WelcomePage
    point welcome-next 437 292
    press 437 292
    await page LicencePage
    point licence-ok 417 472
    press 417 472
    await page UserDetailsPage
}

walk_install() {
    to_details
    point details 600 400 $Carets
    # The name: the default taken away, a new one typed in Telex.
    local i
    for i in $(seq 1 13); do key Back $Carets; done
    typed "Lee Thij Hoaf" $Carets
    # The folder: a click at the end of its text, C:\mavo made C:\Games.
    press 500 230
    point folder 560 400 $Carets
    for i in 1 2 3 4; do key Back $Carets; done
    typed "Games" $Carets
    point details-next 437 272 $Carets
    press 437 272
    await box " Create a shortcut"
    point shortcut-yes 272 212 $Carets
    press 272 212
    await page CopyFilesPage
    await box "Installation successful"
    point success-ok 432 292 240
    press 432 292
}

walk_welcome_cancel() {
    notice_ok
    await page GraphicsCheckPage
    point check 600 420 $Countdown
    point check-ok 347 302 $Countdown
    press 347 302
    await page WelcomePage
    point welcome-cancel 337 292
    press 337 292
}

walk_check_timeout() {
    notice_ok
    await page GraphicsCheckPage
    point check 600 420 $Countdown
    # Nobody answers; after 15 s the graphics stop and the notice says why.
    notice_ok timeout-notice
}

walk_cancel_copy() {
    to_details
    point details-next 437 272 $Carets
    press 437 272
    await box " Create a shortcut"
    point shortcut-box 250 150 $Carets
    # The box dragged by its title bar, 100 pixels right and down.
    if [ "$Mode" = sim ]; then
        printf 'down 250 150\nwait 100\n' >>"$Script"
    else
        move_to 250 150
        mavo_xdo mousedown 1
        # The drag takes its grip from where the pointer is when the
        # installer sees the press: no move before it has (a scaled
        # presentation makes it see later).
        sleep "$Hold"
    fi
    point drag-start 250 150 $Carets
    point dragging 350 250 $Carets
    if [ "$Mode" = sim ]; then
        printf 'up 350 250\n' >>"$Script"
    else
        mavo_xdo mouseup 1
    fi
    still dropped $Carets
    point dragged-no 492 312 $Carets
    press 492 312
    # Cancel held from the first moments of the copy: the large file is
    # finished all the same, then the copying stops.
    if [ "$Mode" = sim ]; then
        printf 'wait 100\ndown 567 532\nawait box Setup error\n' >>"$Script"
    else
        wait_change "$(printf '%02d' "$Point")-dragged-no" 220,262,650,284 30
        move_to 567 532
        mavo_xdo mousedown 1
    fi
    next_point cancel-held
    local name=$Name
    if [ "$Mode" = sim ]; then
        printf 'wait 300\nshot %s\nup 567 532\n' "$name" >>"$Script"
    else
        wait_frame "$name" 120 --
        mavo_xdo mouseup 1
    fi
    point error-ok 432 272
    press 432 272
}

# ---- checks on disk ----
check_walk() {  # check_walk WALK ROOT_OF_C DESKTOP
    python3 "$here/check_install.py" "$1" "$2" "$3" "$payload" "$MAVO_TMP/payload-big" ||
        mavo_die "$Walk: the files on disk are not what the walk should leave (above)"
}

# product_window HOW WHAT SHOT: the installed mavo.exe started by HOW (run:
# the program WHAT itself; link: the shell link WHAT, as the shell starts
# it) shows the typed name, and ends on Escape; the screen in SHOT.png.
product_window() {
    local how=$1 what=$2 shot=$3
    if [ "$how" = run ]; then
        mavo_run_wine "$drive_c/Games" "$what"
    else
        # start.exe opens the link as Explorer would: its target, in its
        # start-in folder.
        MAVO_LAST_OUT=$MAVO_TMP/run-${#MAVO_PIDS[@]}.out
        (cd "$MAVO_TMP" && exec wine start /wait /unix "$what") >"$MAVO_LAST_OUT" 2>&1 &
        MAVO_LAST_PID=$!
        MAVO_PIDS+=("$MAVO_LAST_PID")
    fi
    local pid=$MAVO_LAST_PID id
    id=$(mavo_wait_window "MAVO" "$PointTime") || exit 1
    local end=$((SECONDS + 30)) ok=0 line=""
    while [ $SECONDS -lt $end ]; do
        grab "$MAVO_TMP/product.ppm"
        if line=$(python3 "$here/check_install.py" product "$MAVO_TMP/product.ppm" "$source/assets/media/vn.bin"); then
            ok=1
            break
        fi
        sleep 0.3
    done
    convert "$MAVO_TMP/product.ppm" "$Dir/$shot.png"
    [ $ok = 1 ] || mavo_die "$Walk: mavo.exe ($how $what) does not show the typed name: $line; see $Dir/$shot.png"
    echo "[walks] $Walk mavo.exe ($how $(basename "$what")): $line"
    mavo_focus "$id"
    mavo_key Escape
    mavo_wait_exit "$pid" 30 || mavo_die "$Walk: mavo.exe ($how $what) ended with $?"
}

check_product() {
    product_window run "$drive_c/Games/mavo.exe" product-wine
    # The links the installer made, started as a user starts them.
    product_window link "$desktop/MAVO.lnk" product-from-desktop-link
    local menu
    menu=$(find "$drive_c/users/$user" -path '*Start Menu/Programs/MAVO.lnk' 2>/dev/null | head -1)
    [ -n "$menu" ] || mavo_die "$Walk: no MAVO.lnk in the Start menu's Programs below $drive_c/users/$user"
    product_window link "$menu" product-from-start-menu-link
}

# ---- running a walk ----
run_walk() {  # run_walk NAME ROUND
    Walk=$1
    local fn=walk_${1//-/_} media=$MAVO_TMP/media
    [ "$1" = cancel-copy ] && media=$MAVO_TMP/media-big
    Dir=$MAVO_SHOTS/$Shots/$1
    rm -rf "$Dir"
    mkdir -p "$Dir"

    # Only the whole install ends with 0; every other walk is cancelled
    # (1602, of which a Linux exit status keeps 1602 & 255 = 66).
    local want=1602
    [ "$Walk" = install ] && want=0
    # The simulator first: the frames to expect.
    Mode=sim Script=$Dir/walk.script Point=0
    : >"$Script"
    $fn
    local simc=$MAVO_TMP/sim-C
    rm -rf "$simc"
    mkdir -p "$simc/users/walk/$DesktopName"
    "$sim" --cwd "$media" --drive "C=$simc" --env 'USERPROFILE=C:\users\walk' --shots "$Dir" \
        --shell-folder "desktop=C:\\users\\walk\\$DesktopName" \
        --script "$Script" --quiet >"$Dir/sim-events.txt" 2>"$Dir/sim-errors.txt"
    local rc=$?
    [ $rc = $((want & 255)) ] || mavo_die "$Walk: mavo-sim ended with $rc, wanted $((want & 255)): $(tail -3 "$Dir/sim-errors.txt")"
    local f
    for f in "$Dir"/[0-9]*.png; do
        convert "$f" -depth 8 "ppm:${f%.png}-sim.ppm" && mv "$f" "${f%.png}-sim.png" ||
            mavo_die "cannot convert $f"
    done
    check_walk "$Walk" "$simc" "$simc/users/walk/$DesktopName" || exit 1
    local want_event=""
    case $Walk in
    install) want_event='^msgbox "Installation successful" ' ;;
    welcome-cancel) want_event='^page WelcomePage' ;;
    check-timeout) want_event='^box "Setup" "Sorry ! setup can.t continous' ;;
    cancel-copy) want_event='^msgbox "Setup error" ' ;;
    esac
    grep -q -- "$want_event" "$Dir/sim-events.txt" && [ "$(tail -n 1 "$Dir/sim-events.txt")" = "exit $want" ] ||
        mavo_die "$Walk: the simulator's events lack '$want_event' or the end 'exit $want' (see $Dir/sim-events.txt)"

    # Then Wine, on a clean C:: no earlier install either, whose record and
    # entry would make the details page offer its folder.
    rm -rf "$drive_c/mavo" "$drive_c/Games" "$desktop/MAVO.lnk" "$drive_c/users/$user/AppData/Local/MAVO"
    find "$drive_c/users/$user" -path '*Start Menu/Programs/MAVO.lnk' -delete 2>/dev/null
    timeout 60 wine reg delete 'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\MAVO' /f >/dev/null 2>&1
    Mode=wine Point=0
    move_to 700 500
    mavo_run_wine "$media" "$media/Setup.exe"
    local pid=$MAVO_LAST_PID
    $fn
    mavo_wait_exit "$pid" "$PointTime"
    rc=$?
    [ $rc = $((want & 255)) ] || mavo_die "$Walk: Setup.exe ended with exit code $rc, wanted $((want & 255)) ($want)"
    check_walk "$Walk" "$drive_c" "$desktop" || exit 1
    [ "$Walk" = install ] && check_product
    rm -f "$Dir"/*.ppm
    mavo_log "$Walk: PASS (round $2)"
}

start=$SECONDS
for round in $(seq 1 "$repeat"); do
    for w in "${walks[@]}"; do
        declare -F "walk_${w//-/_}" >/dev/null || mavo_die "no walk named $w"
        run_walk "$w" "$round"
    done
done
mavo_log "all walks passed ($repeat round(s) of ${#walks[@]}) in $((SECONDS - start)) s"
