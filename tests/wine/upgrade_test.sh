#!/usr/bin/env bash
# A new version over an earlier one under Wine, every run started as a
# deployment tool starts it (deploy_launch.exe --watch with the whole
# command line). A product of our own, 1.0 installed with /S into
# C:\Truong\HocToan (its parent made), a lesson the teacher changed and
# notes of their own; then:
#
#   upgrade     1.1 (a file changed, one dropped, one added, a new lesson)
#               with /S, and again by keys from a fresh 1.0: the folder,
#               the files against the payload, the teacher's copy, the
#               notes, the record, one entry, by keys the end box's line
#   removal     QuietUninstallString after the upgrade: the user's files
#               alone stay
#   downgrade   1.0 over 1.1: 1638 and nothing changed; /ALLOWDOWNGRADE: 0
#   elsewhere   1.1 with /D=C:\Lop1: the earlier copy gone but the user's
#               files; one entry in C:\Lop1
#   parents     a clean install into C:\Truong\HocToan removed: no C:\Truong
#   links       a subfolder and the whole destination replaced by Unix
#               links to copies elsewhere, and a loop of links: the removal
#               follows none of them, and ends
#
# One Xvfb and one Wine prefix for every case.
#
# Usage: upgrade_test.sh --exe SETUP.EXE --bin DIR --media MAVO-MEDIA --source DIR [--shots DIR]
#   DIR: the win32 build's tests/wine (deploy_launch.exe)
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
exe="" bin="" tool="" source=""
while [ $# -gt 0 ]; do
    case $1 in
    --exe) exe=$2; shift 2 ;;
    --bin) bin=$2; shift 2 ;;
    --media) tool=$2; shift 2 ;;
    --source) source=$2; shift 2 ;;
    --shots) MAVO_SHOTS=$2; shift 2 ;;
    *) echo "upgrade_test.sh: unknown argument $1" >&2; exit 2 ;;
    esac
done
MAVO_NAME=wine-upgrade
. "$here/lib.sh"
[ -f "$exe" ] || mavo_die "no Setup.exe at $exe: build the win32 preset first"
[ -x "$tool" ] || mavo_die "no mavo-media at $tool: build the native preset first"
[ -f "$source/demo-product/product.toml" ] || mavo_die "no demo-product/product.toml in '$source'"
source=$(cd "$source" && pwd)
mavo_need iconv libc-bin
mavo_need sha256sum coreutils

mavo_init
start=$SECONDS

# --- The product at two versions --------------------------------------
# The demo's product file with a key, a name and a version of our own,
# one slide (the copy page then waits for none) and an absolute icon.
product() {
    sed -e '/^\[product\]/,/^\[/s/^name = .*/name = "Học Toán Lớp 1"/' -e 's/^id = "MAVO"$/id = "HocToan"/' \
        -e "s/^version = .*/version = \"$1\"/" -e 's/^title = .*/title = "Hoc Toan Lop 1"/' \
        -e 's/^welcome_name = .*/welcome_name = "Học Toán"/' -e 's/^slides = .*/slides = ["mavo.gif"]/' \
        -e "s/^folder = .*/folder = 'C:\\\\hoctoan'/" -e '/^\[shortcut\]/,/^\[/s/^name = .*/name = "HocToan"/' \
        -e 's/^program = .*/program = "main.exe"/' -e 's/^icon = "mavo.ico"$/icon = "main.ico"/' \
        -e "s|^icon = \"../app.ico\"$|icon = \"$source/assets/app.ico\"|" \
        "$source/demo-product/product.toml" >"$MAVO_TMP/product-$1.toml"
    local v
    for v in 'name = "Học Toán Lớp 1"' 'name = "HocToan"' 'id = "HocToan"' "version = \"$1\"" \
        'slides = ["mavo.gif"]' "folder = 'C:\\hoctoan'" 'program = "main.exe"' "icon = \"$source/assets/app.ico\""; do
        grep -qxF "$v" "$MAVO_TMP/product-$1.toml" || mavo_die "the product file for $1 has no line '$v'"
    done
}
lesson='bài 3.txt'
copy='bài 3 (bản cũ của bạn).txt'
p10=$MAVO_TMP/payload-1.0 p11=$MAVO_TMP/payload-1.1
mkdir -p "$p10/bài học"
head -c 50000 /dev/urandom >"$p10/main.exe"
head -c 2000 /dev/urandom >"$p10/main.ico"
printf 'old data\r\n%.0s' $(seq 1 200) >"$p10/old.dat"
printf 'Bài 3: phép cộng\r\n%.0s' $(seq 1 100) >"$p10/$lesson"
printf 'bài 1\r\n%.0s' $(seq 1 300) >"$p10/bài học/bài 1.dat"
cp -a "$p10" "$p11"
head -c 52000 /dev/urandom >"$p11/main.exe"
rm "$p11/old.dat"
printf 'new data\r\n%.0s' $(seq 1 150) >"$p11/new.dat"
printf 'Bài 3: phép cộng và phép trừ\r\n%.0s' $(seq 1 120) >"$p11/$lesson"
printf 'bài 3, with the teacher'"'"'s notes\r\n' >"$MAVO_TMP/teacher.txt"
printf 'my notes\r\n' >"$MAVO_TMP/notes.txt"

mavo_start_xvfb 1024x768x24
mavo_start_wine
drive_c=$WINEPREFIX/drive_c
user=$(id -un)
for v in 1.0 1.1; do
    product "$v"
    "$tool" --product "$MAVO_TMP/product-$v.toml" --payload "$MAVO_TMP/payload-$v" --out "$drive_c/media-$v" \
        --setup "$exe" >"$MAVO_TMP/media.log" 2>&1 || mavo_die "mavo-media $v failed: $(tail -5 "$MAVO_TMP/media.log")"
done
mavo_start_harness "$bin"
MAVO_SETUP_TITLE="Hoc Toan Lop 1"

# On a failure, the logs of the runs so far.
show_logs() {
    local f
    for f in "$drive_c"/*.log; do
        [ -f "$f" ] && { echo "--- C:\\$(basename "$f")"; tr -d '\r' <"$f" | tail -20; }
    done
}
MAVO_ON_FAIL=show_logs

uninstall_root='Software\Microsoft\Windows\CurrentVersion\Uninstall'
key="HKCU\\$uninstall_root\\HocToan"
folder='C:\Truong\HocToan'
dest=$(mavo_unix "$folder")
appdata=$(mavo_unix "C:\\users\\$user\\AppData\\Local\\HocToan")
record=$appdata/install.rec

# setup VERSION ARGS: that version's Setup.exe with ARGS, to its end.
setup() { mavo_launch "\"C:\\media-$1\\Setup.exe\" $2"; }

# holds DIR PAYLOAD [EXTRA...]: DIR has the payload byte for byte,
# userinfo.inp and the EXTRA files, nothing else.
holds() {
    local dir=$1 payload=$2 f
    shift 2
    local want got
    want=$( (cd "$payload" && find . -type f -printf '%P\n'; echo userinfo.inp; [ $# = 0 ] || printf '%s\n' "$@") | LC_ALL=C sort)
    got=$(cd "$dir" 2>/dev/null && find . ! -type d -printf '%P\n' | LC_ALL=C sort)
    [ "$got" = "$want" ] || mavo_die "$dir holds
$got
instead of
$want"
    while IFS= read -r f; do
        cmp -s "$payload/$f" "$dir/$f" || mavo_die "$dir/$f is not the payload's"
    done < <(cd "$payload" && find . -type f -printf '%P\n')
}

# The teacher's changes, through the prefix's drive.
teach() {
    cp "$MAVO_TMP/teacher.txt" "$dest/$lesson" && cp "$MAVO_TMP/notes.txt" "$dest/notes.txt" ||
        mavo_die "cannot change the lesson"
}

# rec: the record's lines, CR taken off.
rec() {
    [ -f "$record" ] || mavo_die "no record $record"
    tr -d '\r' <"$record"
}

# one_entry VERSION LOCATION: exactly one entry of the product's key,
# with that DisplayVersion and InstallLocation.
one_entry() {
    mavo_reg_query "HKCU\\$uninstall_root" || mavo_die "no Uninstall key: $reg"
    local n
    n=$(grep -ciE '\\Uninstall\\HocToan$' <<<"$reg")
    [ "$n" = 1 ] || mavo_die "$n entries of HocToan: $reg"
    mavo_reg_query "$key" || mavo_die "no entry: $reg"
    grep -qxF "    DisplayVersion    REG_SZ    $1" <<<"$reg" || mavo_die "the entry's DisplayVersion is not $1: $reg"
    local at
    at=$(mavo_reg_value "$key" InstallLocation)
    [ "$at" = "$2" ] || mavo_die "the entry's InstallLocation is '$at', wanted $2"
}

# upgraded HOW LOG: 1.1 in C:\Truong\HocToan over the teacher's 1.0, its
# desktop and Start-menu links, the run's log naming the folder.
upgraded() {
    holds "$dest" "$p11" "$copy" notes.txt
    cmp -s "$dest/$copy" "$MAVO_TMP/teacher.txt" || mavo_die "$1: '$copy' does not hold the teacher's bytes"
    cmp -s "$dest/notes.txt" "$MAVO_TMP/notes.txt" || mavo_die "$1: notes.txt changed"
    local r
    r=$(rec)
    grep -qxF 'version 1.1.0.0' <<<"$r" || mavo_die "$1: the record has no 'version 1.1.0.0': $r"
    grep -qxF "folder $folder" <<<"$r" || mavo_die "$1: the record has no 'folder $folder': $r"
    ! grep -qF 'old.dat' <<<"$r" || mavo_die "$1: the record still names old.dat: $r"
    ! grep -qF '(bản cũ của bạn)' <<<"$r" || mavo_die "$1: the record claims the user's copy: $r"
    ! grep -qF 'notes.txt' <<<"$r" || mavo_die "$1: the record claims notes.txt: $r"
    one_entry 1.1 "$folder"
    [ "$(product_links | wc -l)" = 2 ] || mavo_die "$1: not the two links: $(product_links)"
    local log
    log=$(tr -d '\r' <"$2")
    grep -qxF "scope: per-user; folder: $folder" <<<"$log" || mavo_die "$1: the log names another folder: $log"
    mavo_log "$1: 1.1 in $folder, the teacher's copy and notes kept, old.dat gone, one record and entry"
}

# The product's links, each once (the prefix's folders are reached through links).
product_links() { find -L "$drive_c/users" "$HOME" -iname HocToan.lnk -exec realpath {} + 2>/dev/null | sort -u; }

# remove WHAT: the entry's QuietUninstallString, exit 0; the entry, the
# record, the uninstaller's folder and the links gone.
remove() {
    mavo_reg_query "$key" /v QuietUninstallString || mavo_die "$1: no QuietUninstallString: $reg"
    local quiet i
    quiet=$(sed -n 's/^ *QuietUninstallString *REG_SZ *//p' <<<"$reg")
    [ "$quiet" = "\"C:\\users\\$user\\AppData\\Local\\HocToan\\Uninstall.exe\" /S" ] ||
        mavo_die "$1: QuietUninstallString is '$quiet'"
    mavo_launch_bg "$quiet"
    mavo_finish "$MAVO_LAST_PID" 120
    mavo_log "$1: $quiet: $(tr '\n' ';' <<<"$out")"
    mavo_silent_ends 0 "$1: $quiet"
    mavo_reg_query "$key" && mavo_die "$1: the entry stayed: $reg"
    [ -e "$record" ] && mavo_die "$1: the record stayed"
    # A copy of the uninstaller deletes it just after it ended.
    for i in $(seq 1 50); do
        [ -e "$appdata" ] || break
        sleep 0.2
    done
    [ -e "$appdata" ] && mavo_die "$1: the uninstaller's folder stayed: $(ls -A "$appdata")"
    [ -z "$(product_links)" ] || mavo_die "$1: links stayed: $(product_links)"
}

# listing DIR...: each path below each DIR with its type, size and hash.
listing() {
    local d
    for d in "$@"; do
        echo "== $d"
        (cd "$d" && find . -printf '%y %s %P\n' | LC_ALL=C sort && find . -type f -exec sha256sum {} + | LC_ALL=C sort -k2)
    done
}
# state DIR...: what a run may change: the listing (the record's folder
# among the DIRs) and the entry as exported.
state() {
    listing "$@"
    rm -f "$MAVO_HARNESS/state.reg"
    (cd "$MAVO_HARNESS" && timeout 60 wine reg export "$key" 'C:\harness\state.reg' /y /reg:32) >/dev/null 2>&1 &&
        iconv -f UTF-16LE -t UTF-8 "$MAVO_HARNESS/state.reg"
}

# --- 1.0 into a folder of the user's choice, its parent made ------------
[ -e "$drive_c/Truong" ] && mavo_die "C:\\Truong is there before the install"
setup 1.0 "/S /D=$folder"
mavo_silent_ends 0 "1.0"
holds "$dest" "$p10"
r=$(rec)
for l in 'version 1.0.0.0' "folder $folder" "made $folder" 'made C:\Truong'; do
    grep -qxF "$l" <<<"$r" || mavo_die "1.0: the record has no '$l': $r"
done
one_entry 1.0 "$folder"
teach
mavo_log "1.0: in $folder, C:\\Truong made and recorded; the teacher's changes made"

# --- 1.1 silently, then removed by the quiet command line -----------------
setup 1.1 '/S /LOG=C:\up-silent.log'
mavo_silent_ends 0 "1.1 /S"
upgraded "1.1 /S" "$drive_c/up-silent.log"

remove "removal after the upgrade"
left=$(cd "$drive_c" && find Truong ! -type d | LC_ALL=C sort)
[ "$left" = "$(printf 'Truong/HocToan/%s\n' "$copy" notes.txt | LC_ALL=C sort)" ] ||
    mavo_die "removal after the upgrade: left in C:\\Truong: $left"
mavo_log "removal after the upgrade: exit 0, only the user's copy and notes.txt left"

# --- 1.1 by keys over a fresh 1.0 ----------------------------------------
rm -rf "$drive_c/Truong"
setup 1.0 "/S /D=$folder"
mavo_silent_ends 0 "1.0 again"
holds "$dest" "$p10"
teach
mavo_launch_bg '"C:\media-1.1\Setup.exe" /LOG=C:\up-keys.log'
pid=$MAVO_LAST_PID
mavo_install_by_keys "$pid" upgrade-keys >/dev/null
mavo_finish "$pid"
mavo_log "1.1 by keys: $(tr '\n' ';' <<<"$out")"
[ "$code" = 0 ] || mavo_die "1.1 by keys: exit '$code': $out"
upgraded "1.1 by keys" "$drive_c/up-keys.log"
log=$(tr -d '\r' <"$drive_c/up-keys.log")
box='box "Installation successful" "Cài đặt thành công. / Now enjoy... / Nâng cấp / Upgraded: 1.0 -> 1.1 / Giữ bản cũ / Your copies kept: 1" -> Ok'
grep -qxF "$box" <<<"$log" || mavo_die "1.1 by keys: no line '$box' in the log: $log"

# --- A downgrade: refused silently, allowed by its switch -----------------
before=$(state "$dest" "$appdata")
setup 1.0 '/S'
mavo_silent_ends 1638 "1.0 over 1.1"
after=$(state "$dest" "$appdata")
[ "$after" = "$before" ] || mavo_die "1.0 over 1.1 changed something: $(diff <(echo "$before") <(echo "$after"))"
setup 1.0 '/S /ALLOWDOWNGRADE'
mavo_silent_ends 0 "1.0 /ALLOWDOWNGRADE"
holds "$dest" "$p10" "$copy" notes.txt
one_entry 1.0 "$folder"
mavo_log "downgrade: 1638 and nothing changed; with /ALLOWDOWNGRADE 0 and 1.0 in place"

# --- Another folder: the product moves, the user's files stay --------------
setup 1.1 '/S /D=C:\Lop1'
mavo_silent_ends 0 "1.1 into C:\\Lop1"
holds "$drive_c/Lop1" "$p11"
left=$(cd "$drive_c" && find Truong ! -type d | LC_ALL=C sort)
[ "$left" = "$(printf 'Truong/HocToan/%s\n' "$copy" notes.txt | LC_ALL=C sort)" ] ||
    mavo_die "1.1 into C:\\Lop1: left in C:\\Truong: $left"
one_entry 1.1 'C:\Lop1'
! grep -qF " $folder\\" <<<"$(rec)" || mavo_die "1.1 into C:\\Lop1: the record still names files in $folder: $(rec)"
mavo_log "another folder: 1.1 in C:\\Lop1, only the user's files left in $folder, one entry"
remove "removal from C:\\Lop1"
[ -e "$drive_c/Lop1" ] && mavo_die "removal from C:\\Lop1: it stayed: $(find "$drive_c/Lop1")"

# --- A clean install's parents go with it ----------------------------------
rm -rf "$drive_c/Truong"
setup 1.1 "/S /D=$folder"
mavo_silent_ends 0 "a clean 1.1"
holds "$dest" "$p11"
remove "removal of a clean install"
[ -e "$drive_c/Truong" ] && mavo_die "removal of a clean install: C:\\Truong stayed: $(find "$drive_c/Truong")"
mavo_log "a clean install into $folder removed: no C:\\Truong left"

# --- Links in the destination are not followed -----------------------------
# CASE|the link below C:|the copy it points at
while IFS='|' read -r what link target; do
    [ -z "$what" ] && continue
    setup 1.1 "/S /D=$folder"
    mavo_silent_ends 0 "$what: the install"
    mkdir -p "$(dirname "$drive_c/$target")"
    cp -a "$drive_c/$link" "$drive_c/$target" && rm -rf "${drive_c:?}/$link" &&
        ln -s "$drive_c/$target" "$drive_c/$link" || mavo_die "$what: cannot make the link"
    before=$(listing "$drive_c/$target")
    remove "$what"
    [ "$(listing "$drive_c/$target")" = "$before" ] ||
        mavo_die "$what: the copy changed: $(diff <(echo "$before") <(listing "$drive_c/$target"))"
    [ -L "$drive_c/$link" ] || mavo_die "$what: the link is gone"
    mavo_log "$what: exit 0, the copy untouched, the link left"
    rm -rf "$drive_c/Truong" "$drive_c/Backup"
done <<'CASES'
a subfolder|Truong/HocToan/bài học|Backup/bài học
the destination|Truong/HocToan|Backup/HocToan
CASES

# Two links that point at each other and one at its own folder.
setup 1.1 "/S /D=$folder"
mavo_silent_ends 0 "a loop: the install"
ln -s b "$dest/a" && ln -s a "$dest/b" && ln -s "$dest" "$dest/up" || mavo_die "cannot make the loop"
remove "a loop of links"
left=$(cd "$dest" && find . ! -type d -printf '%P\n' | LC_ALL=C sort)
[ "$left" = "$(printf '%s\n' a b up)" ] || mavo_die "a loop of links: left in $folder: $left"
mavo_log "a loop of links: the removal ended with 0, the links alone left"

echo "wine-upgrade: upgrade silently and by keys, removal, downgrade, another folder, parents, links: passed in $((SECONDS - start)) s"
