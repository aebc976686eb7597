#!/usr/bin/env bash
# frame_compare on small made-up screenshots: what it counts as equal, what
# it explains and what it reports, and where it finds a push button.
# Usage: frame_compare_test.sh FRAME_COMPARE
set -uo pipefail
tool=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/frame-compare.XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT
fails=0

# make NAME 'python statements on img[y][x] = (r, g, b)': an 820 x 620 PPM,
# grey (200, 200, 200) unless the statements paint it.
make() {
    python3 - "$work/$1.ppm" "$2" <<'EOF'
import sys
w, h = 820, 620
img = [[(200, 200, 200)] * w for _ in range(h)]
exec(sys.argv[2])
with open(sys.argv[1], "wb") as f:
    f.write(b"P6\n%d %d\n255\n" % (w, h))
    for row in img:
        f.write(bytes(c for p in row for c in p))
EOF
}

# expect RC REGEX ARGS...: frame_compare ARGS ends with RC and prints REGEX.
expect() {
    local want=$1 regex=$2
    shift 2
    local out rc
    out=$("$tool" "$@" 2>&1)
    rc=$?
    if [ "$rc" != "$want" ] || ! grep -Eq -- "$regex" <<<"$out"; then
        echo "FAIL: frame_compare $*: exit $rc (wanted $want), printed: $out (wanted /$regex/)"
        fails=$((fails + 1))
    fi
}

make base ''
# The bits that widening to 24 bits fills in do not count.
make widened 'img[10][10] = (207, 203, 207)'
# One pixel really differs (red's top bits).
make one 'img[5][7] = (0, 200, 200)'
# A caret line: one column, 15 pixels; then 16 pixels; then two columns.
make caret 'for y in range(140, 155): img[y][344] = (0, 0, 0)'
make caret16 'for y in range(140, 156): img[y][344] = (0, 0, 0)'
make caret2 'for y in range(140, 150): img[y][344] = img[y][352] = (0, 0, 0)'
# The countdown's digits, and a difference outside the frame.
make digits 'for y in range(321, 337):
    for x in range(359, 375): img[y][x] = (0, 0, 0)'
make outside 'img[610][810] = (0, 0, 0)'

expect 0 '^0 pixels differ$' diff "$work/widened.ppm" "$work/base.ppm"
expect 1 '^1 pixels differ in \(7,5\)-\(7,5\); 1 unexplained in \(7,5\)-\(7,5\)$' diff "$work/one.ppm" "$work/base.ppm"
expect 0 "15 the caret's blink at \(344,140\)-\(344,154\)" diff "$work/caret.ppm" "$work/base.ppm" --caret 340,138,520,160
expect 1 '16 unexplained' diff "$work/caret16.ppm" "$work/base.ppm" --caret 340,138,520,160
expect 1 '20 unexplained' diff "$work/caret2.ppm" "$work/base.ppm" --caret 340,138,520,160
expect 1 '15 unexplained' diff "$work/caret.ppm" "$work/base.ppm"
expect 0 "256 the countdown's second at \(359,321\)-\(374,336\)" \
    diff "$work/digits.ppm" "$work/base.ppm" --allow "359,321,390,336,the_countdown's_second"
expect 1 '256 unexplained' diff "$work/digits.ppm" "$work/base.ppm" --allow 0,0,10,10,elsewhere
expect 0 '^0 pixels differ$' diff "$work/outside.ppm" "$work/base.ppm"
expect 1 '^1 pixels differ' diff "$work/one.ppm" "$work/base.ppm" --region 0,0,20,20
expect 0 '^0 pixels differ$' diff "$work/one.ppm" "$work/base.ppm" --region 100,100,200,200
"$tool" diff "$work/one.ppm" "$work/base.ppm" --out "$work/diff.ppm" >/dev/null
python3 - "$work/diff.ppm" <<'EOF' || { echo "FAIL: the difference picture does not mark the pixel"; fails=$((fails + 1)); }
import sys
d = open(sys.argv[1], "rb").read()
head = b"P6\n820 620\n255\n"
assert d.startswith(head)
px = d[len(head):]
at = (5 * 820 + 7) * 3
assert px[at:at + 3] == b"\xff\x00\xff", px[at:at + 3]
assert px[0:3] == b"\xc8\xc8\xc8"
EOF
expect 2 'usage' diff "$work/base.ppm" "$work/missing.ppm"
expect 2 'usage' diff "$work/base.ppm" "$work/base.ppm" --region 0,0,900,10

# The frame scaled onto a larger screen by ImageMagick: at a whole scale
# with -sample (exact blocks), at 1.8 with -resize through filters a
# presenter may use, centred on black. frame800 is an 800 x 600 frame with
# boxes, a one-pixel checkerboard and a thin line; noline800 lacks the
# line, caret800 has a caret line more.
python3 - "$work/frame800.ppm" "$work/noline800.ppm" "$work/caret800.ppm" <<'EOF'
import sys
w, h = 800, 600
def frame(line=True, caret=False):
    img = [[(0, 168, 168)] * w for _ in range(h)]
    for y in range(100, 200):
        for x in range(100, 300): img[y][x] = (248, 0, 0)
    for y in range(300, 400):
        for x in range(400, 600): img[y][x] = (255, 255, 255) if (x + y) % 2 else (0, 0, 0)
    if line:
        for y in range(50, 550): img[y][700] = (0, 0, 0)
    if caret:
        for y in range(140, 155): img[y][344] = (0, 0, 0)
    img[0][0], img[599][799] = (255, 255, 0), (255, 0, 255)
    return img
for path, img in zip(sys.argv[1:], (frame(), frame(line=False), frame(caret=True))):
    with open(path, "wb") as f:
        f.write(b"P6\n%d %d\n255\n" % (w, h))
        for row in img:
            f.write(bytes(c for p in row for c in p))
EOF
# place NAME SRC SCREEN OFFSET IM_ARGS...: SRC scaled by IM_ARGS onto a
# black SCREEN at OFFSET.
place() {
    local name=$1 src=$2 screen=$3 off=$4
    shift 4
    convert -size "$screen" xc:black \( "$work/$src.ppm" "$@" \) -geometry "$off" -composite \
        -depth 8 "ppm:$work/$name.ppm"
}
place x2 frame800 1600x1200 +0+0 -sample 200%
place x2-shifted frame800 1600x1200 +1+0 -sample 200%
place x2-smooth frame800 1600x1200 +0+0 -filter Triangle -resize 200%
place x18 frame800 1920x1080 +240+0 -filter Triangle -resize 1440x1080
place x18-point frame800 1920x1080 +240+0 -filter Point -resize 1440x1080
place x18-box frame800 1920x1080 +240+0 -filter Box -resize 1440x1080
place x18-shifted frame800 1920x1080 +242+0 -filter Triangle -resize 1440x1080
place x18-noline noline800 1920x1080 +240+0 -filter Triangle -resize 1440x1080
place x18-caret caret800 1920x1080 +240+0 -filter Triangle -resize 1440x1080
# One screen pixel changed: inside the block of frame pixel (30, 20); a
# margin pixel all but black.
python3 - "$work/x2.ppm" "$work/x2-block.ppm" "$work/x18.ppm" "$work/x18-margin.ppm" <<'EOF'
import sys
def edit(path, out, x, y, rgb):
    d = bytearray(open(path, "rb").read())
    w, h = map(int, d.split(b"\n")[1].split())
    at = len(d) - (w * h - (y * w + x)) * 3
    d[at:at + 3] = bytes(rgb)
    open(out, "wb").write(d)
edit(sys.argv[1], sys.argv[2], 2 * 30 + 1, 2 * 20, (0, 0, 0))
edit(sys.argv[3], sys.argv[4], 10, 500, (1, 0, 0))
EOF
expect 0 '^0 pixels differ$' diff "$work/x2.ppm" "$work/frame800.ppm" --at 0,0,1600,1200
expect 1 '^1 pixels differ in \(30,20\)-\(30,20\); 1 unexplained' diff "$work/x2-block.ppm" "$work/frame800.ppm" --at 0,0,1600,1200
expect 1 'unexplained' diff "$work/x2-shifted.ppm" "$work/frame800.ppm" --at 0,0,1600,1200
expect 1 'unexplained' diff "$work/x2-smooth.ppm" "$work/frame800.ppm" --at 0,0,1600,1200
expect 1 '^500 pixels differ in \(700,50\)-\(700,549\); 500 unexplained' diff "$work/x2.ppm" "$work/noline800.ppm" --at 0,0,1600,1200
for filter in "" -point -box; do
    expect 0 '^0 pixels differ$' diff "$work/x18$filter.ppm" "$work/frame800.ppm" --at 240,0,1440,1080
done
expect 1 'unexplained' diff "$work/x18-shifted.ppm" "$work/frame800.ppm" --at 240,0,1440,1080
expect 1 'unexplained in \((699|700),[0-9]+\)-\((700|701),[0-9]+\)$' diff "$work/x18-noline.ppm" "$work/frame800.ppm" --at 240,0,1440,1080
expect 1 'unexplained in \((699|700),[0-9]+\)-\((700|701),[0-9]+\)$' diff "$work/x18.ppm" "$work/noline800.ppm" --at 240,0,1440,1080
expect 0 "the caret's blink at \(34[345],1[34][0-9]\)-\(34[345],15[0-9]\)$" \
    diff "$work/x18-caret.ppm" "$work/frame800.ppm" --at 240,0,1440,1080 --caret 340,138,520,160
expect 1 '^0 pixels differ; 1 margin pixels not black in \(10,500\)-\(10,500\)$' \
    diff "$work/x18-margin.ppm" "$work/frame800.ppm" --at 240,0,1440,1080
expect 0 '^0 pixels differ$' diff "$work/x18-margin.ppm" "$work/frame800.ppm" --at 240,0,1440,1080 --region 0,0,799,599
"$tool" diff "$work/x18-noline.ppm" "$work/frame800.ppm" --at 240,0,1440,1080 --out "$work/diff18.ppm" >/dev/null
python3 - "$work/diff18.ppm" <<'EOF' || { echo "FAIL: the scaled difference picture does not mark the line"; fails=$((fails + 1)); }
import sys
d = open(sys.argv[1], "rb").read()
head = b"P6\n1920 1080\n255\n"
assert d.startswith(head)
px = d[len(head):]
row = 540 * 1920
marked = [x for x in range(1920) if px[(row + x) * 3:(row + x) * 3 + 3] == b"\xff\x00\xff"]
assert marked and min(marked) >= 240 + 1258 and max(marked) <= 240 + 1264, marked
EOF
expect 2 'usage' diff "$work/x18.ppm" "$work/frame800.ppm" --at 600,0,1440,1080
expect 2 'usage' diff "$work/x18.ppm" "$work/frame800.ppm" --at 0,0,700,600

# A Windows push button: light face, dark shadow along its bottom and right.
make button 'for x in range(300, 361): img[440][x] = (106, 106, 106)
for y in range(417, 441): img[y][360] = (106, 106, 106)
for x in range(320, 330): img[430][x] = (0, 0, 0)'
expect 0 '^330 428$' button "$work/button.ppm" 250 380 450 460
expect 1 'no push button' button "$work/base.ppm" 250 380 450 460
# A themed default button: a blue outline whose corners are rounded off,
# a dotted focus rectangle and its text inside.
make themed 'for x in range(302, 359): img[417][x] = img[440][x] = (48, 150, 250)
for y in range(419, 439): img[y][300] = img[y][360] = (48, 150, 250)
for x in range(306, 355, 2): img[420][x] = img[437][x] = (0, 0, 0)
for x in range(320, 330): img[430][x] = (0, 0, 0)'
expect 0 '^330 42[89]$' button "$work/themed.ppm" 250 380 450 460

if [ $fails = 0 ]; then echo "frame_compare: all cases hold"; else echo "frame_compare: $fails cases failed"; fi
[ $fails = 0 ]
