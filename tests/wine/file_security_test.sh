#!/usr/bin/env bash
# The platform's calls for a safe removal on Windows, under Wine, through
# file_security_probe.exe: the machine record's protected rights read back
# (by the probe, and by icacls where it prints anything), WritableByOthers
# for them, after Users are let write and for a NULL DACL; junctions and
# symbolic links as IsLinkOrReparsePoint and ListFolder see them; and the
# shell's protected folders.
#
# Wine 8 keeps no security descriptor of a file: it maps a new DACL onto
# the Unix mode and reads back one made from the mode, owned by the Wine
# user. The checks say which of the two systems this is and hold each to
# what it does; on either, WritableByOthers is never false for a path
# whose rights are not the protected ones.
#
# Usage: file_security_test.sh --bin DIR [--shots DIR]
#   DIR: the win32 build's tests/wine (file_security_probe.exe)
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
MAVO_NAME=wine-file-security
. "$here/lib.sh"
mavo_bin_options "$@"
mavo_need_programs file_security_probe

mavo_init
mavo_start_xvfb 1024x768x24
mavo_start_wine
drive_c=$WINEPREFIX/drive_c
p=$drive_c/probe
mkdir -p "$p"
cp "$bin"/file_security_probe.exe "$p"/ || mavo_die "cannot copy the probe"

# probe ARGS...: runs the probe to its end; its output, CR LF taken off,
# in $out, its exit code in $rc.
probe() {
    mavo_run_wine "$p" "$p/file_security_probe.exe" "$@"
    mavo_wait_exit "$MAVO_LAST_PID" 60
    rc=$?
    out=$(tr -d '\r' <"$MAVO_LAST_OUT")
    mavo_log "file_security_probe $*: $(tr '\n' ';' <<<"$out")"
}
# has LINE: the last probe printed LINE.
has() { grep -qxF -- "$1" <<<"$out" || mavo_die "the probe ${2:-} printed no line '$1'; it printed: $out"; }
# value WHAT: the rest of the last probe's line starting "WHAT ".
value() { sed -n "s/^$1 //p" <<<"$out" | head -n 1; }

# ---- the rights ----

protected_dacl='D:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;OICI;0x1200a9;;;BU)'
inherited_dacl='D:AI(A;ID;FA;;;BA)(A;ID;FA;;;SY)(A;ID;0x1200a9;;;BU)'
probe protect 'C:\Rec'
[ "$rc" = 0 ] || mavo_die "ProtectMachineFolder failed or no file could be made in the folder: $out"
has "protected yes"
folder_dacl=$(value "folder dacl")
if [ "$folder_dacl" = "$protected_dacl" ]; then
    # A system that keeps descriptors: exactly the three entries,
    # protected, inherited by the file made in it.
    keeps=1
    has "folder protected yes"
    [ "$(value "file dacl")" = "$inherited_dacl" ] || mavo_die "the file did not inherit the folder's rights: $out"
    for what in folder file; do
        w=$(value "$what writable")
        # An owner other than Administrators (the account that ran it
        # unelevated) is the one thing that may still make it writable.
        [ "$w" = no ] || [[ $w == "yes owned by S-1-5-21-"* ]] ||
            mavo_die "the protected $what is writable by others: $w"
    done
else
    # Wine 8: a descriptor of its own making, never protected, owned by the
    # Wine user; the owner is what WritableByOthers names.
    keeps=0
    mavo_log "this system keeps no descriptor: ProtectMachineFolder's rights read back as $folder_dacl"
    has "folder protected no"
    owner=$(sed -n 's/^folder sddl O:\([^D]*\)D:.*/\1/p' <<<"$out")
    [[ $owner == S-1-5-21-* ]] || mavo_die "the folder's owner is not a user's SID: $out"
    has "folder writable yes owned by $owner"
    has "file writable yes owned by $owner"
    [[ $(value "folder dacl") != *";BU)"* ]] || mavo_die "a DACL with Users that Wine did not keep? $out"
fi

# From outside: icacls, where it prints anything (Wine 8's prints nothing).
icacls=$(cd "$p" && timeout 60 wine icacls 'C:\Rec' 2>/dev/null | tr -d '\r')
if [ -z "$icacls" ]; then
    mavo_log "icacls prints nothing here: the rights are read by the probe alone"
elif [ "$keeps" = 1 ]; then
    for who in 'BUILTIN\Administrators:(OI)(CI)(F)' 'NT AUTHORITY\SYSTEM:(OI)(CI)(F)' 'BUILTIN\Users:(OI)(CI)(RX)'; do
        [[ $icacls == *"$who"* ]] || mavo_die "icacls shows no $who: $icacls"
    done
    [ "$(grep -c ':(' <<<"$icacls")" = 3 ] || mavo_die "icacls shows more than the three entries: $icacls"
fi

# One file protected on its own, after it was made.
printf 'x\r\n' >"$p/Uninstall.exe"
probe protect-file 'C:\probe\Uninstall.exe'
has "protected yes"
if [ "$keeps" = 1 ]; then
    has "file dacl D:P(A;;FA;;;BA)(A;;FA;;;SY)(A;;0x1200a9;;;BU)"
    has "file protected yes"
fi

# Users let write the record, and a folder with no rights at all: both
# writable by others, whatever the system keeps.
probe let-users 'C:\Rec\record.txt'
has "users let write yes"
w=$(value "path writable")
if [ "$keeps" = 1 ]; then
    [ "$w" = "yes Users may write it" ] || [[ $w == "yes owned by S-1-5-21-"* ]] ||
        mavo_die "a record Users may write is not writable by others: $w"
else
    [[ $w == "yes "* ]] || mavo_die "a record Users may write is not writable by others: $w"
fi
probe null-dacl 'C:\Open'
has "null dacl set yes"
[[ $(value "folder writable") == "yes "* ]] || mavo_die "a folder with a NULL DACL is not writable by others: $out"
if [ "$keeps" = 0 ]; then
    # Wine makes it mode 777 and reads back Everyone with the right to write.
    [[ $(value "folder dacl") == *";WD)" ]] || mavo_die "Wine's NULL DACL reads back without Everyone: $out"
    mavo_log "a NULL DACL: Unix mode $(stat -c %a "$drive_c/Open"), read back as $(value "folder dacl")"
fi

# ---- links ----

# Made through Windows' calls: a junction by FSCTL_SET_REPARSE_POINT and
# symbolic links by CreateSymbolicLinkW (Wine 8 has neither: the first
# fails, the second answers yes and makes nothing). Whatever exists of
# them must be a link and listed as one, never as a folder.
probe links 'C:\L'
mavo_log "made through Windows: $(grep ' made ' <<<"$out" | tr '\n' ';')"
while IFS='|' read -r name what; do
    [ -z "$name" ] && continue
    [ "$(value "$what made")" = yes ] || continue
    has "C:\\L\\$name: reparse yes"
    # A dangling link has nothing to list it by on some systems.
    [ "$name" = dangling ] || has "C:\\L\\$name: listed link yes, folder no"
done <<'CASES'
junction|junction
folderlink|folder symlink
filelink|file symlink
dangling|dangling symlink
CASES
# What is no link: a folder, a file, a missing name.
has 'C:\L\target: reparse no'
has 'C:\L\target: listed link no, folder yes'
has 'C:\L\target.txt: reparse no'
has 'C:\L\target.txt: listed link no, folder no'
has 'C:\L\missing: reparse no'

# Wine's cmd mklink, as a user would make them.
for kind in /J /D ''; do
    name=mk${kind#/}
    # shellcheck disable=SC2086
    said=$(cd "$p" && timeout 60 wine cmd /c mklink $kind "C:\\L\\$name" 'C:\L\target' 2>&1 | tr -d '\r')
    if [ -e "$drive_c/L/$name" ] || [ -L "$drive_c/L/$name" ]; then
        probe look "C:\\L\\$name"
        has "C:\\L\\$name: reparse yes"
    else
        mavo_log "mklink $kind makes nothing here (it said: ${said:-nothing})"
    fi
done

# A Unix symbolic link in the prefix's drive, as Wine shows it: one to a
# folder is a reparse point (Wine 8 gives it the attribute), listed as a
# link and not as a folder; one to a file Wine shows as the file itself,
# and a dangling one not at all.
ln -s target "$drive_c/L/unixfolder" && ln -s target.txt "$drive_c/L/unixfile" && ln -s nothing "$drive_c/L/unixdangling" ||
    mavo_die "cannot make the Unix links"
probe look 'C:\L\unixfolder'
has 'C:\L\unixfolder: reparse yes'
has 'C:\L\unixfolder: listed link yes, folder no'
for name in unixfile unixdangling; do probe look "C:\\L\\$name"; done

# ---- the shell's protected folders ----

probe folders
has 'windows C:\windows'
# The native Program Files, also in a 64-bit prefix for this 32-bit program.
has 'programfiles C:\Program Files'
profile=$(value profile)
[[ $profile == 'C:\users\'* && $profile != *'\' ]] || mavo_die "the profile is not a folder below C:\\users: $out"
has "documents $profile\\Documents"
has "appdata $profile\\AppData\\Roaming"
mavo_log "the shell's folders: $(tr '\n' ';' <<<"$out")"

echo "wine-file-security: rights ($([ "$keeps" = 1 ] && echo kept || echo "not kept: Wine's own")), links, shell folders: passed"
