#!/usr/bin/python3
"""A product with pictures of its own, and none of the demo's: its slides
(one, and several), its logo and its welcome picture build, verify "all is
well" and show in mavo-sim where the installer draws them (the
screenshots' pixels against the pictures, read by Pillow); a slide taken
from the media is BAD naming it, a demo picture left in them a note; each
bad picture is refused naming its key; the demo's media are the pinned
bytes.

  own_pictures_test.py SOURCE WORK MAVO_MEDIA MAVO_SIM SETUP_EXE
"""
import hashlib
import os
import shutil
import subprocess
import sys

import pefile
from PIL import Image, ImageDraw

SOURCE = WORK = MEDIA_TOOL = SIM = SETUP = ASSETS = ""
DEMO_PICTURES = ["mavo.gif", "slide2.gif", "slide3.gif", "slide4.gif", "logo.gif", "setup.img"]
FAILURES = []


def check(ok, what):
    print(("ok   " if ok else "FAIL ") + what)
    if not ok:
        FAILURES.append(what)


def run(argv, cwd=None):
    r = subprocess.run(argv, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    return r.returncode, r.stdout


# --- Pictures. Colours are exact in RGB565, so a screenshot's pixel
# compares whole.

def gif(width, height, table, index_at, table_in_file=True):
    """A GIF written by hand: every pixel a 9-bit code of its own, a clear
    code every 250, so the palette and the indexes are exactly these."""
    out = bytearray(b"GIF89a")
    out += width.to_bytes(2, "little") + height.to_bytes(2, "little")
    bits = max(1, (len(table) - 1).bit_length()) if table else 1
    entries = 1 << bits
    out += bytes([(0x80 | (bits - 1)) if table_in_file else 0, 0, 0])
    if table_in_file:
        for i in range(entries):
            out += bytes(table[i] if i < len(table) else (0, 0, 0))
    out += b"," + bytes(4) + width.to_bytes(2, "little") + height.to_bytes(2, "little") + b"\0"
    out += b"\x08"
    codes = [256]
    n = 0
    for y in range(height):
        for x in range(width):
            codes.append(index_at(x, y))
            n += 1
            if n % 250 == 0:
                codes.append(256)
    codes.append(257)
    acc = nbits = 0
    data = bytearray()
    for c in codes:
        acc |= c << nbits
        nbits += 9
        while nbits >= 8:
            data.append(acc & 0xFF)
            acc >>= 8
            nbits -= 8
    if nbits:
        data.append(acc)
    for at in range(0, len(data), 255):
        block = data[at:at + 255]
        out += bytes([len(block)]) + block
    out += b"\0;"
    return bytes(out)


def slide_colours(n):
    return [(248, 0, 0), (0, 252, 0), (0, 0, 248), (248, 252, 0)][n - 1], [(0, 128, 248), (128, 0, 128), (248, 128, 0), (64, 64, 64)][n - 1]


def pillow_slide(path, n):
    """A slide as Pillow writes GIFs: the left half one colour, the right
    half another."""
    a, b = slide_colours(n)
    im = Image.new("RGB", (496, 296), a)
    ImageDraw.Draw(im).rectangle([248, 0, 495, 295], fill=b)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    im.convert("P", palette=Image.ADAPTIVE, colors=4).save(path, "GIF")


LOGO_INK = (8, 200, 96)
LOGO_UNDER = (248, 0, 248)  # index 23's colour: it must never show


def logo_bytes():
    table = [(0, 0, 0)] * 32
    table[5] = LOGO_INK
    table[23] = LOGO_UNDER
    return gif(200, 60, table, lambda x, y: 5 if x < 100 else 23)


WELCOME_INK = (200, 40, 8)


def welcome_bytes():
    """48 x 48 raw RGB565, its top-left 8 x 8 black: transparent."""
    r, g, b = WELCOME_INK
    v = ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3)
    out = bytearray()
    for y in range(48):
        for x in range(48):
            out += (0 if x < 8 and y < 8 else v).to_bytes(2, "little")
    return bytes(out)


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def same565(p, colour):
    return p[0] >> 3 == colour[0] >> 3 and p[1] >> 2 == colour[1] >> 2 and p[2] >> 3 == colour[2] >> 3


PRODUCT = """[product]
name = "Hoc Ve"
id = "HocVe"
[pages]
title = "Hoc Ve - Cai dat"
welcome_name = "Học Vẽ"
slides = [{slides}]
logo = "{logo}"
welcome_picture = "{welcome}"
[defaults]
folder = 'C:\\hocve'
[shortcut]
name = "Hoc Ve"
program = "hocve.exe"
icon = "hocve.ico"
"""


def product_file(path, slides, logo="hocve-logo.gif", welcome="hocve.img"):
    write(path, PRODUCT.format(slides=", ".join('"%s"' % s for s in slides), logo=logo, welcome=welcome).encode())


def payload(dir_):
    for name in ["hocve.exe", "hocve.ico", "bai1.txt"]:
        write(os.path.join(dir_, name), (name * 50).encode())


def build(product, out, assets=None):
    argv = [MEDIA_TOOL, "--payload", os.path.join(WORK, "payload"), "--out", out, "--product", product,
            "--setup", SETUP, "--jobs", "2"]
    if assets:
        argv += ["--assets", assets]
    return run(argv)


def script(slides):
    s = ["await page GraphicsCheckPage", "key Enter", "await page WelcomePage", "move 420 200", "wait 200",
         "shot welcome", "key Enter", "await page LicencePage", "key Enter", "await page UserDetailsPage",
         "move 700 580", "wait 200", "shot details", "key Enter", "key Enter", "key Enter",
         "await box  Create a shortcut", "key Enter", "await page CopyFilesPage", "wait 2000", "shot slide1"]
    for i in range(2, slides):
        s += ["wait 10000", "shot slide%d" % i]
    s += ["await box Installation successful", "wait 100", "shot slide%d" % slides, "key Enter"]
    return "\n".join(s) + "\n"


def install(media, name, slides):
    drive = os.path.join(WORK, name + "-C")
    shots = os.path.join(WORK, name + "-shots")
    os.makedirs(os.path.join(drive, "Users", "an", "desktop"), exist_ok=True)
    os.makedirs(os.path.join(drive, "Users", "an", "AppData", "Local"), exist_ok=True)
    write(os.path.join(WORK, name + ".script"), script(slides).encode())
    code, out = run([SIM, "--cwd", media, "--drive", "C=" + drive, "--shots", shots, "--env",
                     "USERPROFILE=C:\\Users\\an", "--quiet", "--script", os.path.join(WORK, name + ".script")])
    return code, out, shots


def check_shots(shots, slides, what):
    welcome = Image.open(os.path.join(shots, "welcome.png")).convert("RGB")
    # The logo at (599, 539): its ink, and where index 23 is the desktop
    # beside it shows through.
    check(same565(welcome.getpixel((620, 560)), LOGO_INK), what + ": the welcome page shows the product's logo")
    desktop = welcome.getpixel((590, 560))
    check(welcome.getpixel((760, 560)) == desktop and not same565(desktop, LOGO_UNDER),
          what + ": the logo's palette index 23 lets the desktop show through")
    details = Image.open(os.path.join(shots, "details.png")).convert("RGB")
    check(same565(details.getpixel((620, 560)), LOGO_INK), what + ": the user details page shows the product's logo")
    # The welcome picture: DrawImgFile with a key puts its top-left pixel
    # at (181, 185); its black corner lets the form's face show.
    check(same565(welcome.getpixel((181 + 30, 185 + 30)), WELCOME_INK), what + ": the welcome page shows the product's picture")
    check(welcome.getpixel((181 + 2, 185 + 2)) == welcome.getpixel((170, 250)),
          what + ": the welcome picture's value 0 is transparent")
    for n in range(1, slides + 1):
        shot = Image.open(os.path.join(shots, "slide%d.png" % n)).convert("RGB")
        a, b = slide_colours(n)
        check(same565(shot.getpixel((60, 60)), a) and same565(shot.getpixel((540, 330)), b),
              what + ": the copy page shows slide %d at (50, 50)" % n)


def check_uninstall(media, drive):
    """The uninstaller keeps the product's welcome picture beside it, shows
    it in its window, and takes it away with itself."""
    folder = os.path.join(drive, "Users", "an", "AppData", "Local", "HocVe")
    check(os.path.isfile(os.path.join(folder, "hocve.img")) and not os.path.exists(os.path.join(folder, "setup.img")),
          "the uninstaller's folder holds the product's welcome picture " + str(sorted(os.listdir(folder)) if os.path.isdir(folder) else []))
    shots = os.path.join(WORK, "uninstall-shots")
    write(os.path.join(WORK, "uninstall.script"),
          b"await box Uninstall\nkey Enter\nawait box Uninstall\nwait 100\nshot end\nkey Enter\n")
    code, out = run([SIM, "--uninstall", "--cwd", media, "--drive", "C=" + drive, "--shots", shots, "--env",
                     "USERPROFILE=C:\\Users\\an", "--quiet", "--script", os.path.join(WORK, "uninstall.script")])
    check(code == 0, "the product is removed\n" + out)
    if code == 0:
        end = Image.open(os.path.join(shots, "end.png")).convert("RGB")
        # DrawImgFile(220, 380, ...) with a key: the top-left pixel at (221, 385).
        check(same565(end.getpixel((221 + 40, 385 + 40)), WELCOME_INK), "the removal's window shows the product's picture")
        check(not os.path.exists(folder), "the removal takes the picture with the uninstaller's folder")


def media_names(media):
    return sorted(os.listdir(media))


def main():
    shutil.rmtree(WORK, ignore_errors=True)
    os.makedirs(WORK)
    payload(os.path.join(WORK, "payload"))

    # Several slides, the pictures beside the product file; the assets
    # folder is the project's, which holds the demo's.
    own = os.path.join(WORK, "own")
    for n in (1, 2, 3):
        pillow_slide(os.path.join(own, "hocve%d.gif" % n), n)
    write(os.path.join(own, "hocve-logo.gif"), logo_bytes())
    write(os.path.join(own, "hocve.img"), welcome_bytes())
    product_file(os.path.join(own, "hocve.toml"), ["hocve1.gif", "hocve2.gif", "hocve3.gif"])
    media = os.path.join(WORK, "media-several")
    code, out = build(os.path.join(own, "hocve.toml"), media)
    check(code == 0, "several slides: the media build\n" + out)
    if code != 0:
        return
    names = media_names(media)
    check(not any(d in names for d in DEMO_PICTURES), "several slides: the media carry none of the demo's pictures " + str(names))
    check(all(p in names for p in ["hocve1.gif", "hocve2.gif", "hocve3.gif", "hocve-logo.gif", "hocve.img"]),
          "several slides: the media carry the product's pictures")
    code, out = run([MEDIA_TOOL, "verify", media])
    remarks = [l for l in out.splitlines() if l.startswith(("note", "BAD")) and l != "note Setup.exe: not signed"]
    check(code == 0 and "all is well" in out and not remarks, "several slides: verify says all is well\n" + out)
    code, out, shots = install(media, "several", 3)
    check(code == 0, "several slides: mavo-sim installs\n" + out)
    if code == 0:
        check_shots(shots, 3, "several slides")
        check_uninstall(media, os.path.join(WORK, "several-C"))

    # The same product as a single file alone in a folder: it carries the
    # product's pictures, not the demo's, and shows them.
    alone = os.path.join(WORK, "single")
    os.makedirs(alone)
    code, out = run([MEDIA_TOOL, "--payload", os.path.join(WORK, "payload"), "--single-file",
                     os.path.join(alone, "Setup.exe"), "--product", os.path.join(own, "hocve.toml"), "--setup", SETUP])
    check(code == 0, "single file: it builds with the product's own pictures\n" + out)
    if code == 0:
        code, out = run([MEDIA_TOOL, "verify", os.path.join(alone, "Setup.exe")])
        remarks = [l for l in out.splitlines() if l.startswith(("note", "BAD")) and l != "note Setup.exe: not signed"]
        check(code == 0 and "all is well" in out and not remarks, "single file: verify says all is well\n" + out)
        code, out, shots = install(alone, "single", 3)
        check(code == 0, "single file: mavo-sim installs\n" + out)
        if code == 0:
            check_shots(shots, 3, "single file")

    # One slide, the product file elsewhere: its pictures come from an
    # assets folder of the product's own that holds none of the demo's.
    assets = os.path.join(WORK, "assets")
    os.makedirs(assets)
    for name in os.listdir(ASSETS):
        if name not in DEMO_PICTURES:
            shutil.copy(os.path.join(ASSETS, name), assets)
    pillow_slide(os.path.join(assets, "mot.gif"), 4)
    write(os.path.join(assets, "hocve-logo.gif"), logo_bytes())
    write(os.path.join(assets, "hocve.img"), welcome_bytes())
    product_file(os.path.join(WORK, "elsewhere", "one.toml"), ["mot.gif"])
    media1 = os.path.join(WORK, "media-one")
    code, out = build(os.path.join(WORK, "elsewhere", "one.toml"), media1, assets)
    check(code == 0, "one slide: the media build from the assets folder\n" + out)
    if code == 0:
        code, out = run([MEDIA_TOOL, "verify", media1])
        check(code == 0 and "all is well" in out, "one slide: verify says all is well\n" + out)
        code, out, shots = install(media1, "one", 1)
        check(code == 0, "one slide: mavo-sim installs\n" + out)
        if code == 0:
            shot = Image.open(os.path.join(shots, "slide1.png")).convert("RGB")
            a, b = slide_colours(4)
            check(same565(shot.getpixel((60, 60)), a) and same565(shot.getpixel((540, 330)), b),
                  "one slide: the end box stands over the product's one slide")

    # A slide gone from the media is BAD, named with its key; a damaged
    # logo too; a demo picture left there is a note.
    broken = os.path.join(WORK, "media-broken")
    shutil.copytree(media, broken)
    os.remove(os.path.join(broken, "hocve2.gif"))
    with open(os.path.join(broken, "hocve-logo.gif"), "r+b") as f:
        f.truncate(300)
    code, out = run([MEDIA_TOOL, "verify", broken])
    lines = out.splitlines()
    check(code == 1 and any(l.startswith("BAD  hocve2.gif") and "pages.slides picture 2" in l for l in lines),
          "verify: a deleted slide is BAD, naming it\n" + out)
    check(any(l.startswith("BAD  hocve-logo.gif") and "pages.logo" in l for l in lines),
          "verify: a cut logo is BAD, naming its key")
    noted = os.path.join(WORK, "media-noted")
    shutil.copytree(media, noted)
    shutil.copy(os.path.join(ASSETS, "mavo.gif"), noted)
    code, out = run([MEDIA_TOOL, "verify", noted])
    check(code == 0 and any(l.startswith("note mavo.gif") and "does not show" in l for l in out.splitlines()),
          "verify: a demo picture in the media is a note\n" + out)

    # Each bad picture is refused by the build, its key named, nothing written.
    bad = os.path.join(WORK, "bad")
    table4 = [(0, 0, 0), (248, 0, 0), (0, 252, 0), (0, 0, 248)]
    good_slide = open(os.path.join(own, "hocve1.gif"), "rb").read()
    png = os.path.join(WORK, "x.png")
    Image.new("RGB", (48, 48)).save(png)
    cases = [
        # (what, file, bytes, key it goes to, words the message holds)
        ("a slide of the wrong size", "s.gif", gif(400, 300, table4, lambda x, y: 1), "slides",
         "pages.slides picture 1", "is 400 x 300 pixels"),
        ("a slide that is not a GIF", "s.gif", open(png, "rb").read(), "slides", "pages.slides picture 1", "is not a GIF picture"),
        ("a slide without a colour table", "s.gif", gif(496, 296, table4, lambda x, y: 1, table_in_file=False), "slides",
         "pages.slides picture 1", "has no colour table"),
        ("a slide past its palette", "s.gif", gif(496, 296, table4, lambda x, y: 9), "slides", "pages.slides picture 1",
         "palette index 9, past its colour table of 4"),
        ("a slide cut short", "s.gif", good_slide[:len(good_slide) // 2], "slides", "pages.slides picture 1", ""),
        ("a missing slide", None, None, "slides", "pages.slides picture 1", "nor in the assets folder"),
        ("a logo of the wrong size", "l.gif", gif(100, 60, table4, lambda x, y: 1), "logo", "pages.logo",
         "the logo's corner takes 200 x 60"),
        ("a logo past its palette", "l.gif", gif(200, 60, table4, lambda x, y: 23), "logo", "pages.logo",
         "palette index 23, past its colour table of 4"),
        ("a missing logo", None, None, "logo", "pages.logo", "no such file beside the product file"),
        ("a welcome picture of the wrong size", "w.img", bytes(4000), "welcome", "pages.welcome_picture", "4000 bytes"),
        ("a welcome picture that is a PNG", "w.img", open(png, "rb").read(), "welcome", "pages.welcome_picture",
         "is a PNG picture"),
        ("a missing welcome picture", None, None, "welcome", "pages.welcome_picture", "nor in the assets folder"),
    ]
    for what, name, data, key, label, words in cases:
        shutil.rmtree(bad, ignore_errors=True)
        for f in ["hocve1.gif", "hocve-logo.gif", "hocve.img"]:
            write(os.path.join(bad, f), open(os.path.join(own, f), "rb").read())
        given = {"slides": "hocve1.gif", "logo": "hocve-logo.gif", "welcome": "hocve.img"}
        given[key] = name or {"slides": "gone.gif", "logo": "gone.gif", "welcome": "gone.img"}[key]
        if data is not None:
            write(os.path.join(bad, name), data)
        product_file(os.path.join(bad, "p.toml"), [given["slides"]], given["logo"], given["welcome"])
        out_dir = os.path.join(WORK, "media-bad")
        code, out = build(os.path.join(bad, "p.toml"), out_dir)
        check(code == 1 and label in out and words in out and not os.path.exists(out_dir),
              "refused, naming %s: %s\n%s" % (label, what, out))

    # The demo's media: the pinned bytes of every file and of Setup.exe's
    # product block, seal, icon and version resource.
    pin = os.path.join(WORK, "pin")
    for f in ["mavo.ico", "readme.txt"]:
        write(os.path.join(pin, f), open(os.path.join(SOURCE, "demo-product", f), "rb").read())
    subprocess.run([sys.executable, os.path.join(SOURCE, "demo-product", "make_lessons.py"), pin],
                   stdout=subprocess.DEVNULL, check=True)
    demo = os.path.join(WORK, "media-demo")
    code, out = run([MEDIA_TOOL, "--payload", pin, "--out", demo, "--product",
                     os.path.join(SOURCE, "demo-product", "product.toml"), "--setup", SETUP, "--jobs", "2"])
    check(code == 0, "the demo's media build\n" + out)
    if code == 0:
        got = digests(demo)
        want = open(os.path.join(SOURCE, "tests", "product", "demo_media.sha256")).read().splitlines()
        check(got == want, "the demo's media are the pinned bytes:\n" + "\n".join(
            sorted(set(got) ^ set(want))))


def digests(media):
    lines = []
    for name in sorted(os.listdir(media)):
        if name != "Setup.exe":
            lines.append(hashlib.sha256(open(os.path.join(media, name), "rb").read()).hexdigest() + "  " + name)
    pe = pefile.PE(os.path.join(media, "Setup.exe"))
    for t in pe.DIRECTORY_ENTRY_RESOURCE.entries:
        if t.id not in (3, 10, 14, 16):
            continue
        for n in t.directory.entries:
            for lang in n.directory.entries:
                data = pe.get_data(lang.data.struct.OffsetToData, lang.data.struct.Size)
                label = "Setup.exe#%d/%s" % (t.id, str(n.name) if n.name is not None else n.id)
                lines.append(hashlib.sha256(data).hexdigest() + "  " + label)
    return lines


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "--digests":
        print("\n".join(digests(sys.argv[2])))
        sys.exit(0)
    SOURCE, WORK, MEDIA_TOOL, SIM, SETUP = sys.argv[1:6]
    ASSETS = os.path.join(SOURCE, "assets", "media")
    if not os.path.isfile(SETUP):
        print("skipped: %s is not built (the win32 preset)" % SETUP)
        sys.exit(77)
    main()
    print("own_pictures: %d failed" % len(FAILURES))
    sys.exit(1 if FAILURES else 0)
