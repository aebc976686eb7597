#!/usr/bin/env python3
"""Makes the README's screenshots of every page and message box: runs the
installer in mavo-sim on the demo media (demo-product/make_demo_media.sh)
with scripted input, several runs for the boxes that only a failure or a
cancel shows (a missing file, a damaged checksum list), and keeps the shots in docs/images/pages/.

    assets/make_screenshots.py [--media DIR] [--out DIR]

Needs the native build (mavo-sim, mavo-media) and the demo product
(build/win32/demo-product/mavo.exe); ./demo builds both.
"""
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
SIM = os.path.join(ROOT, "build", "native", "tools", "mavo-sim", "mavo-sim")


# Each step waits for its page or box (mavo-sim's awaits), so the shots
# do not depend on how long a page takes. A key is held for 50 ms.

def page(name, shot=None, move=(700, 580)):
    s = ["await page " + name, "move %d %d" % move, "wait 200"]
    return s + (["shot " + shot] if shot else [])


def box(title, shot=None):
    return ["await box " + title, "wait 100"] + (["shot " + shot] if shot else [])


def to_details(shots):
    """From the start to the user details page; shots of the first pages
    when `shots` is true."""
    s = page("GraphicsCheckPage", "graphics-check" if shots else None) + ["key Enter"]
    s += page("WelcomePage", "welcome" if shots else None, (420, 200)) + ["key Enter"]
    s += page("LicencePage", "licence" if shots else None, (600, 560)) + ["key Enter"]
    return s + page("UserDetailsPage")


def whole_run():
    s = to_details(True) + ["shot user-details"]
    # The place, typed in Telex: "e e" gives e-circumflex, "j" its dot below.
    s += ["key Tab", "key End", "type  Vieejt Nam", "wait 200", "shot user-details-typed"]
    s += ["key Enter", "key Enter"] + box(" Create a shortcut", "shortcut-question") + ["key Enter"]
    # Each picture is shot as it comes on the screen (ten seconds apart);
    # the fourth comes with the last files, just before the end.
    for n in (1, 2, 3):
        s += ["await slide %d" % n, "shot copy-files-%d" % n]
    s += box("Installation successful", "installation-successful") + ["key Enter"]
    return s


def cancel_run():
    """No user folder: the shortcut cannot be made; then Cancel, held on the
    button while a file is unpacked."""
    s = to_details(False) + ["key Enter", "key Enter", "key Enter"]
    s += box(" Create a shortcut") + ["key Enter"]
    s += box("Error", "shortcut-not-made") + ["key Enter"]
    # The button is pressed once the second picture is on the screen and
    # held while the next file is unpacked, until the copy has stopped.
    s += ["await slide 2", "down 560 532", "await box Setup error", "up 560 532", "wait 100", "shot cancelled",
          "key Enter"]
    return s


def folder_run():
    """A folder that cannot be made (a file of that name is in the way):
    the folder box, then the run ends with its run-time error when
    userinfo.inp cannot be written."""
    s = to_details(False) + ["key Tab", "key Tab", "key End"] + ["key Back"] * 7 + ["type C:/block"]
    s += ["wait 200", "shot folder-typed", "key Enter"] + box("Error", "folder-not-made") + ["key Enter"]
    return s


def missing_run():
    """An entry of the list whose packed file is missing: a box while the
    list is counted, two when its turn comes; the media carry a checksum
    list, so the end is the incomplete one."""
    s = to_details(False) + ["key Enter", "key Enter", "key Enter"]
    s += box(" Create a shortcut") + ["key Esc"]
    s += box("file not found", "file-not-found") + ["key Enter"]
    s += box("in", "file-not-found-in") + ["key Enter"]
    s += box("file not found", "file-not-found-copy") + ["key Enter"]
    s += box("Installation incomplete", "installation-incomplete") + ["key Enter"]
    return s


def damaged_list_run():
    """A checksum list that does not read: its box, then the incomplete
    end for every file, nothing installed."""
    s = to_details(False) + ["key Enter", "key Enter", "key Enter"]
    s += box(" Create a shortcut") + ["key Esc"]
    s += box("in", "file-damaged-list") + ["key Enter"]
    s += box("Installation incomplete", "installation-incomplete-list") + ["key Enter"]
    return s


def uninstall_run():
    """The uninstaller after the whole run, with a file the user added."""
    return box("Uninstall", "uninstall-question") + ["key Enter"] + box("Uninstall", "uninstall-end") + ["key Enter"]


def run(name, script, media, drive, shots, env=(), extra=()):
    path = os.path.join(shots, name + ".script")
    with open(path, "w") as f:
        f.write("\n".join(script) + "\n")
    cmd = [SIM, "--cwd", media, "--shots", os.path.join(shots, name), "--drive", "C=" + drive, "--script", path]
    cmd += list(extra)
    for e in env:
        cmd += ["--env", e]
    r = subprocess.run(cmd, capture_output=True, text=True)
    print("%s: exit code %d" % (name, r.returncode))
    for line in r.stdout.splitlines() + r.stderr.splitlines():
        if "box" in line:
            print("  " + line)
    return os.path.join(shots, name)


def main(argv):
    media = out = None
    args = list(argv)
    while args:
        a = args.pop(0)
        if a == "--media":
            media = args.pop(0)
        elif a == "--out":
            out = args.pop(0)
        else:
            sys.exit(__doc__)
    out = out or os.path.join(ROOT, "docs", "images", "pages")
    work = tempfile.mkdtemp(prefix="mavo-shots-")
    try:
        if media is None:
            media = os.path.join(work, "media")
            subprocess.run([os.path.join(ROOT, "demo-product", "make_demo_media.sh"), media], check=True,
                           stdout=subprocess.DEVNULL)
        keep = {}
        # One run with a user folder for the shortcut, three without.
        drive = os.path.join(work, "drive-whole")
        os.makedirs(os.path.join(drive, "Users", "demo", "desktop"))
        os.makedirs(os.path.join(drive, "Users", "demo", "AppData", "Local"))
        keep["whole"] = run("whole", whole_run(), media, drive, work, ["USERPROFILE=C:\\Users\\demo"])
        with open(os.path.join(drive, "mavo", "my-notes.txt"), "w") as f:
            f.write("the user's own\n")
        keep["uninstall"] = run("uninstall", uninstall_run(), media, drive, work, ["USERPROFILE=C:\\Users\\demo"],
                                ["--uninstall"])
        keep["cancel"] = run("cancel", cancel_run(), media, os.path.join(work, "drive-cancel"), work)
        drive = os.path.join(work, "drive-folder")
        os.makedirs(drive)
        open(os.path.join(drive, "block"), "w").close()
        keep["folder"] = run("folder", folder_run(), media, drive, work)
        broken = os.path.join(work, "media-missing")
        shutil.copytree(media, broken)
        os.remove(os.path.join(broken, "lesson03.daZ"))
        keep["missing"] = run("missing", missing_run(), broken, os.path.join(work, "drive-missing"), work)
        damaged = os.path.join(work, "media-damaged-list")
        shutil.copytree(media, damaged)
        with open(os.path.join(damaged, "setup.crc"), "r+b") as f:
            f.seek(20)
            c = f.read(1)
            f.seek(20)
            f.write(bytes([c[0] ^ 1]))
        keep["damaged"] = run("damaged", damaged_list_run(), damaged, os.path.join(work, "drive-damaged"), work)
        os.makedirs(out, exist_ok=True)
        n = 0
        for run_name, folder in keep.items():
            for shot in sorted(os.listdir(folder)):
                if shot.endswith(".png") and shot != "final.png":
                    shutil.copy(os.path.join(folder, shot), os.path.join(out, shot))
                    n += 1
        print("make_screenshots: %d screenshots in %s" % (n, out))
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main(sys.argv[1:])
