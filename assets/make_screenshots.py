#!/usr/bin/env python3
"""Makes the README's screenshots of every page and message box: runs the
installer in mavo-sim on the demo media (demo-product/make_demo_media.sh)
with scripted input, several runs for the boxes that only a failure or a
cancel shows, and keeps the shots in docs/images/pages/.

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


def press(key, hold=40, after=60):
    """A key held for a while: the installer reads the keys that are down
    when it polls."""
    return ["keydown " + key, "wait %d" % hold, "keyup " + key, "wait %d" % after]


def click(x, y):
    return ["move %d %d" % (x, y), "wait 100", "down %d %d" % (x, y), "wait 150", "up %d %d" % (x, y), "wait 100"]


def typed(text):
    out = []
    for ch in text:
        out += press("Space" if ch == " " else ch)
    return out


def to_details(shots):
    """From the start to the user details page; shots of the first pages
    when `shots` is true."""
    s = ["wait 600"] + (["shot graphics-check"] if shots else []) + press("Enter")
    s += ["wait 800", "move 420 200", "wait 400"] + (["shot welcome"] if shots else []) + press("Enter")
    s += ["wait 800", "move 600 560", "wait 400"] + (["shot licence"] if shots else []) + press("Enter")
    s += ["wait 800", "move 700 560", "wait 400"]
    return s


def whole_run():
    s = to_details(True) + ["shot user-details"]
    s += press("Tab") + press("End") + typed(" Vieejt Nam") + ["wait 400", "shot user-details-typed"]
    s += press("Enter") + press("Enter") + ["wait 800", "shot shortcut-question"] + press("Enter")
    s += ["wait 3000", "shot copy-files-1"]
    for i in range(2, 5):
        s += ["wait 10500", "shot copy-files-%d" % i]
    s += ["wait 10000", "shot installation-successful"] + press("Enter")
    return s


def cancel_run():
    """No user folder: the shortcut cannot be made; then Cancel, held on the
    button while a file is unpacked."""
    s = to_details(False) + press("Enter") + press("Enter") + press("Enter")
    s += ["wait 800"] + press("Enter")
    s += ["wait 800", "shot shortcut-not-made"] + press("Enter")
    # The first file is unpacked at once and the page waits for the second
    # picture, which ignores clicks; the button is held while the next
    # files are unpacked.
    s += ["wait 9000", "move 560 532", "wait 200", "down 560 532", "wait 4000", "up 560 532"]
    s += ["wait 2000", "shot cancelled"] + press("Enter")
    return s


def folder_run():
    """A folder that cannot be made (a file of that name is in the way):
    the folder box, then the run ends with its run-time error when
    userinfo.inp cannot be written."""
    s = to_details(False) + press("Tab") + press("Tab") + press("End") + press("Back") * 7 + typed("C:/block")
    s += ["wait 400", "shot folder-typed"] + press("Enter") + ["wait 800", "shot folder-not-made"] + press("Enter")
    return s


def missing_run():
    """An entry of the list whose packed file is missing."""
    s = to_details(False) + press("Enter") + press("Enter") + press("Enter")
    s += ["wait 800"] + press("Esc")  # no shortcut
    s += ["wait 1500", "shot file-not-found"] + press("Enter")
    # Its turn comes once the second picture has had its ten seconds.
    s += ["wait 9500", "shot file-not-found-in"] + press("Enter")
    s += ["wait 800", "shot file-not-found-copy"] + press("Enter")
    s += ["wait 30000"] + press("Enter")
    return s


def run(name, script, media, drive, shots, env=()):
    path = os.path.join(shots, name + ".script")
    with open(path, "w") as f:
        f.write("\n".join(script) + "\n")
    cmd = [SIM, "--cwd", media, "--shots", os.path.join(shots, name), "--drive", "C=" + drive, "--script", path]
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
        keep["whole"] = run("whole", whole_run(), media, drive, work, ["USERPROFILE=C:\\Users\\demo"])
        keep["cancel"] = run("cancel", cancel_run(), media, os.path.join(work, "drive-cancel"), work)
        drive = os.path.join(work, "drive-folder")
        os.makedirs(drive)
        open(os.path.join(drive, "block"), "w").close()
        keep["folder"] = run("folder", folder_run(), media, drive, work)
        broken = os.path.join(work, "media-missing")
        shutil.copytree(media, broken)
        os.remove(os.path.join(broken, "lesson03.daZ"))
        keep["missing"] = run("missing", missing_run(), broken, os.path.join(work, "drive-missing"), work)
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
