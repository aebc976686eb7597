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
    if [ "$rc" != "$want" ] || ! echo "$out" | grep -Eq -- "$regex"; then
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

# A Windows push button: light face, dark shadow along its bottom and right.
make button 'for x in range(300, 361): img[440][x] = (106, 106, 106)
for y in range(417, 441): img[y][360] = (106, 106, 106)
for x in range(320, 330): img[430][x] = (0, 0, 0)'
expect 0 '^330 428$' button "$work/button.ppm" 250 380 450 460
expect 1 'no push button' button "$work/base.ppm" 250 380 450 460

if [ $fails = 0 ]; then echo "frame_compare: all cases hold"; else echo "frame_compare: $fails cases failed"; fi
[ $fails = 0 ]
