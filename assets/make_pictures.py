#!/usr/bin/env python3
"""Draws every picture the installer reads and writes them into a folder:
the .img pictures (headerless RGB565 rows, low byte first) through
`mavo-img png2img`, and the GIF pictures through ImageMagick.

    make_pictures.py OUT [--png DIR] [--mavo-img PATH]

--png keeps the drawings as PNG files in DIR (for looking at them).
mavo-img is looked for in --mavo-img, $MAVO_IMG and build/native; without
it the same conversion (each channel cut to its top bits) is done here.

The look: blue title bars with rounded top corners, a red close box and a
round help icon on them, light buttons with a rounded border whose hover
face has a warm inner edge, on the desktop colour (58, 110, 165) and the
window face (236, 233, 216). Drawn with Pillow at four times the size and
scaled down, so that edges are smooth but every icon stays sharp.
"""
import os
import shutil
import subprocess
import sys
import tempfile

try:
    from PIL import Image, ImageDraw, ImageFont
except ImportError:  # a Python of its own (pyenv, venv) without Debian's Pillow
    if os.path.exists("/usr/bin/python3") and os.path.realpath(sys.executable) != os.path.realpath("/usr/bin/python3"):
        os.execv("/usr/bin/python3", ["/usr/bin/python3"] + sys.argv)
    sys.exit("make_pictures: needs Pillow (Debian: python3-pil)")

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
FONTS = "/usr/share/fonts/truetype/dejavu"

DESKTOP = (58, 110, 165)
FACE = (236, 233, 216)
SS = 4  # supersampling factor

# Title bar, top row first: a dark outline, a bright rim, then the body
# of the bar darkening towards its foot.
TITLE_ROWS = [(0, 48, 160), (100, 160, 250), (60, 135, 245), (40, 118, 240)] + [
    (int(30 - 30 * t), int(108 - 40 * t), int(238 - 30 * t)) for t in [i / 15 for i in range(16)]
] + [(0, 64, 196), (0, 58, 184), (0, 52, 170), (0, 40, 140)]
assert len(TITLE_ROWS) == 24
BORDER = [(0, 40, 140), (0, 84, 227), (0, 84, 227), (0, 60, 190)]  # outside in

KEY_HELP = (200, 204, 200)   # 0xCE79
KEY_USER = (192, 224, 200)   # 0xC719


def rgb565(c):
    r, g, b = c[:3]
    return ((r & 0xF8) << 8) | ((g & 0xFC) << 3) | (b >> 3)


def font(size, bold=False):
    name = "DejaVuSans-Bold.ttf" if bold else "DejaVuSans.ttf"
    return ImageFont.truetype(os.path.join(FONTS, name), size * SS)


def big(w, h, colour=(0, 0, 0, 0)):
    """A supersampled RGBA canvas."""
    return Image.new("RGBA", (w * SS, h * SS), colour)


def down(img):
    return img.resize((img.width // SS, img.height // SS), Image.BOX)


def S(*v):
    """Picture coordinates to supersampled ones."""
    return [int(round(x * SS)) for x in v]


def over(top, bottom):
    """Alpha-composites RGBA top over an RGB(A) bottom, returns RGB."""
    base = bottom.convert("RGBA")
    base.alpha_composite(top)
    return base.convert("RGB")


def flat(w, h, colour):
    return Image.new("RGB", (w, h), colour)


def keyed(img, background, key, threshold=100):
    """RGBA -> RGB over background; pixels mostly transparent become key,
    and no drawn pixel may take the key's value by chance."""
    rgb = over(img, flat(img.width, img.height, background))
    alpha = img.getchannel("A")
    out = rgb.load()
    a = alpha.load()
    for y in range(img.height):
        for x in range(img.width):
            if a[x, y] < threshold:
                out[x, y] = key
            elif rgb565(out[x, y]) == rgb565(key):
                r, g, b = out[x, y]
                out[x, y] = (r, g, b ^ 8)
    return rgb


# ---------------------------------------------------------------- windows

def form_picture():
    """42 x 75: a small window. Rows 0-23 the title bar (0 where the rounded
    corners let the screen through), row 25 the side border, rows 71-74
    the bottom border; the rest a face so that the picture reads as one."""
    w, h = 42, 75
    pic = flat(w, h, FACE)
    px = pic.load()
    for y in range(h):
        for c in range(4):
            px[c, y] = BORDER[c]
            px[w - 1 - c, y] = BORDER[c]
    for r in range(4):  # bottom border, the outermost row last
        for x in range(w):
            side = min(x, w - 1 - x)
            px[x, 71 + r] = BORDER[min(3 - r, side)]
    # Title bar: the gradient under a mask with rounded top corners.
    bar = Image.new("RGB", (w, 24))
    for y, c in enumerate(TITLE_ROWS):
        for x in range(w):
            bar.putpixel((x, y), c)
    mask = Image.new("L", (w * SS, 24 * SS * 2), 0)
    ImageDraw.Draw(mask).rounded_rectangle(S(0, 0, w, 48), radius=8 * SS, fill=255)
    mask = mask.resize((w, 48), Image.BOX).crop((0, 0, w, 24))
    on_desk = Image.composite(bar, flat(w, 24, DESKTOP), mask)
    m = mask.load()
    o = on_desk.load()
    for y in range(24):
        for x in range(w):
            v = m[x, y]
            px[x, y] = (0, 0, 0) if v < 64 else (o[x, y] if rgb565(o[x, y]) else (0, 0, 8))
    return pic


def close_picture():
    """16 x 16, drawn opaque on title bar rows 5-20: a red rounded square
    with a white cross."""
    back = Image.new("RGB", (16, 16))
    for y in range(16):
        for x in range(16):
            back.putpixel((x, y), TITLE_ROWS[5 + y])
    img = big(16, 16)
    d = ImageDraw.Draw(img)
    d.rounded_rectangle(S(0.5, 0.5, 15.5, 15.5), radius=3 * SS, fill=(255, 255, 255, 255))
    d.rounded_rectangle(S(1.5, 1.5, 14.5, 14.5), radius=2 * SS, fill=(214, 72, 40, 255))
    # a lighter top half, as the era's glossy boxes
    d.rounded_rectangle(S(2, 2, 14, 8), radius=2 * SS, fill=(236, 110, 76, 255))
    d.rectangle(S(2, 6, 14, 9), fill=(222, 88, 54, 255))
    for a, b in (((4.5, 4.5), (11.5, 11.5)), ((11.5, 4.5), (4.5, 11.5))):
        d.line(S(*a, *b), fill=(255, 255, 255, 255), width=int(2.2 * SS))
    return over(down(img), back)


def help_picture():
    """16 x 16, 0xCE79 where the title bar shows through: a round white
    button with a blue question mark."""
    img = big(16, 16)
    d = ImageDraw.Draw(img)
    d.ellipse(S(0.5, 0.5, 15.5, 15.5), fill=(255, 255, 255, 255))
    d.ellipse(S(1.5, 1.5, 14.5, 14.5), fill=(60, 120, 230, 255))
    d.ellipse(S(2.5, 2, 13.5, 9), fill=(96, 152, 240, 255))
    d.arc(S(5, 3.2, 11, 8.6), start=180, end=60, fill=(255, 255, 255, 255), width=int(1.8 * SS))
    d.line(S(9.9, 7.6, 8, 9.2, 8, 10.6), fill=(255, 255, 255, 255), width=int(1.8 * SS), joint="curve")
    d.ellipse(S(7, 11.4, 9, 13.4), fill=(255, 255, 255, 255))
    small = down(img)
    back = TITLE_ROWS[12]
    return keyed(small, back, KEY_HELP)


# ---------------------------------------------------------------- buttons

def button_picture(width, edge):
    """A face of width x 23. The installer builds a 25-row button from its
    rows 0-5 (top and sides) and 18-21 (bottom), so the picture is drawn as a
    25-row button whose rows 21-24 are stored at 18-21. Row 0 and the
    corners are the window face the buttons stand on. edge: None, or the
    (outer, inner) colours of the inner rim (hover, default)."""
    W, H = width, 25
    img = big(W, H)
    d = ImageDraw.Draw(img)
    d.rounded_rectangle(S(0, 1, W, H), radius=3.5 * SS, fill=(0, 60, 116, 255))
    d.rounded_rectangle(S(1, 2, W - 1, H - 1), radius=2.5 * SS, fill=(255, 255, 255, 255))
    if edge is not None:
        outer, inner = edge
        d.rounded_rectangle(S(1, 2, W - 1, H - 1), radius=2.5 * SS, fill=outer + (255,))
        d.rounded_rectangle(S(2, 3, W - 2, H - 2), radius=2 * SS, fill=inner + (255,))
        d.rectangle(S(3, 4, W - 3, H - 3), fill=(255, 255, 255, 255))
    # the foot of the face turns warm grey, as light falls from above
    shade = [(246, 245, 240), (236, 234, 226), (222, 218, 206)]
    if edge is None:
        for i, c in enumerate(shade):
            d.rectangle(S(2, 21 + i, W - 2, 22 + i), fill=c + (255,))
    else:
        d.rectangle(S(3, 21, W - 3, 22), fill=shade[1] + (255,))
    logical = over(down(img), flat(W, H, FACE))
    pic = Image.new("RGB", (W, 23))
    for r in range(23):
        src = r if r <= 5 else (5 if r < 18 else min(r + 3, 24))
        pic.paste(logical.crop((0, src, W, src + 1)), (0, r))
    return pic


# ------------------------------------------------------------------ icons

def rounded(d, box, r, fill, outline=None):
    d.rounded_rectangle(S(*box), radius=r * SS, fill=fill, outline=outline, width=SS if outline else 0)


def setup_picture():
    """48 x 48, black transparent: an open carton with a disc going in."""
    img = big(48, 48)
    d = ImageDraw.Draw(img)
    brown, dark, light = (196, 140, 74, 255), (120, 78, 32, 255), (226, 180, 112, 255)
    d.polygon(S(6, 22, 24, 28, 24, 46, 6, 40), fill=brown, outline=dark)
    d.polygon(S(24, 28, 42, 22, 42, 40, 24, 46), fill=(170, 116, 58, 255), outline=dark)
    d.polygon(S(6, 22, 24, 16, 42, 22, 24, 28), fill=(90, 58, 22, 255))
    d.polygon(S(6, 22, 1, 28, 19, 34, 24, 28), fill=light, outline=dark)
    d.polygon(S(42, 22, 47, 28, 29, 34, 24, 28), fill=light, outline=dark)
    # the disc
    d.ellipse(S(12, 1, 36, 25), fill=(200, 206, 220, 255), outline=(90, 96, 120, 255), width=SS)
    d.pieslice(S(13, 2, 35, 24), 200, 260, fill=(160, 210, 255, 255))
    d.pieslice(S(13, 2, 35, 24), 20, 80, fill=(255, 214, 150, 255))
    d.ellipse(S(21, 10, 27, 16), fill=(236, 233, 216, 255), outline=(90, 96, 120, 255), width=SS)
    d.ellipse(S(23, 12, 25, 14), fill=(0, 0, 0, 0))
    # green arrow into the box
    d.polygon(S(36, 8, 44, 8, 44, 16, 47, 16, 40, 24, 33, 16, 36, 16), fill=(40, 160, 60, 255),
              outline=(16, 90, 30, 255))
    return down(img)


def copy_picture():
    """48 x 48, black transparent: a page flying from one folder to another."""
    img = big(48, 48)
    d = ImageDraw.Draw(img)

    def folder(x, y):
        d.polygon(S(x, y + 4, x + 7, y + 4, x + 9, y + 6, x + 20, y + 6, x + 20, y + 20, x, y + 20),
                  fill=(236, 196, 80, 255), outline=(150, 110, 20, 255))
        d.polygon(S(x, y + 20, x + 3, y + 9, x + 23, y + 9, x + 20, y + 20), fill=(252, 222, 120, 255),
                  outline=(150, 110, 20, 255))

    folder(1, 24)
    folder(24, 24)
    # the sheet in flight
    d.polygon(S(16, 4, 28, 2, 31, 20, 19, 22), fill=(255, 255, 255, 255), outline=(90, 96, 120, 255))
    for i in range(4):
        d.line(S(19, 8 + 3 * i, 27, 6.6 + 3 * i), fill=(120, 140, 200, 255), width=SS)
    # the arc it travels on
    d.arc(S(8, 8, 40, 40), start=200, end=330, fill=(30, 90, 200, 255), width=2 * SS)
    d.polygon(S(39, 14, 41, 22, 34, 19), fill=(30, 90, 200, 255))
    return down(img)


def user_picture():
    """32 x 32, 0xC719 transparent: the user, head and shoulders."""
    img = big(32, 32)
    d = ImageDraw.Draw(img)
    d.pieslice(S(4, 18, 28, 44), 180, 360, fill=(40, 110, 200, 255), outline=(16, 56, 120, 255), width=SS)
    d.polygon(S(13, 19, 16, 25, 19, 19), fill=(255, 255, 255, 255))
    d.ellipse(S(9, 3, 23, 18), fill=(244, 200, 160, 255), outline=(150, 96, 60, 255), width=SS)
    d.chord(S(9, 2, 23, 14), 180, 360, fill=(90, 56, 30, 255))
    small = down(img)
    return keyed(small, FACE, KEY_USER)


def mini_picture():
    """16 x 16: a small window, the widget set's stock picture."""
    img = big(16, 16)
    d = ImageDraw.Draw(img)
    rounded(d, (0.5, 1.5, 15.5, 14.5), 2, (255, 255, 255, 255), outline=(0, 48, 160, 255))
    d.rounded_rectangle(S(0.5, 1.5, 15.5, 5.5), radius=2 * SS, fill=(0, 84, 227, 255))
    d.line(S(4, 11, 12, 11), fill=(0, 48, 160, 255), width=2 * SS)
    return over(down(img), flat(16, 16, FACE))


def side_icons():
    """The desktop's side bar: Exit, WindoWs and Help, each with a lighter
    second picture; 32 x 32 on the desktop colour."""
    out = {}
    for light in (False, True):
        lift = 50 if light else 0

        def L(c):
            return tuple(min(255, v + lift) for v in c[:3]) + (255,)
        # Exit: a door standing ajar
        img = big(32, 32)
        d = ImageDraw.Draw(img)
        d.rectangle(S(8, 3, 24, 29), fill=L((60, 40, 20)))
        d.polygon(S(9, 4, 20, 7, 20, 31, 9, 28), fill=L((176, 116, 56)), outline=L((100, 64, 28)))
        d.ellipse(S(17, 16, 19, 18), fill=L((250, 220, 80)))
        d.polygon(S(24, 14, 30, 14, 30, 11, 31.5, 16, 30, 21, 30, 18, 24, 18), fill=L((40, 170, 60)))
        out["Exit32a.img" if light else "exit32.img"] = over(down(img), flat(32, 32, DESKTOP))
        # WindoWs: four panes
        img = big(32, 32)
        d = ImageDraw.Draw(img)
        for i, c in enumerate([(230, 70, 40), (70, 180, 60), (40, 120, 230), (250, 200, 40)]):
            x, y = 5 + 12 * (i % 2), 5 + 12 * (i // 2)
            d.rounded_rectangle(S(x, y, x + 10.5, y + 10.5), radius=SS, fill=L(c))
        out["Win32a.img" if light else "win32.img"] = over(down(img), flat(32, 32, DESKTOP))
        # Help: a white disc with a question mark
        img = big(32, 32)
        d = ImageDraw.Draw(img)
        d.ellipse(S(2, 2, 30, 30), fill=L((250, 250, 250)) if not light else (255, 255, 210, 255),
                  outline=L((20, 50, 140)), width=SS)
        d.text((16 * SS, 16.5 * SS), "?", font=font(20, True), fill=L((30, 70, 170)), anchor="mm")
        out["help32a.img" if light else "help32.img"] = over(down(img), flat(32, 32, DESKTOP))
    return out


# ------------------------------------------------------------- GIF pictures

LOGO_KEY_INDEX = 23


def logo_picture():
    """200 x 60, palette index 23 where the desktop shows through: the maker's
    word mark."""
    w, h = 200, 60
    img = big(w, h)
    d = ImageDraw.Draw(img)
    # a ring of three dots, the mark, then the name
    d.ellipse(S(4, 8, 48, 52), fill=(255, 255, 255, 255))
    d.ellipse(S(8, 12, 44, 48), fill=(0, 84, 227, 255))
    d.pieslice(S(8, 12, 44, 48), 200, 340, fill=(255, 170, 40, 255))
    d.text((26 * SS, 31 * SS), "M", font=font(24, True), fill=(255, 255, 255, 255), anchor="mm")
    d.text((56 * SS, 31 * SS), "MAVO", font=font(34, True), fill=(0, 30, 80, 160), anchor="lm")
    d.text((54 * SS, 29 * SS), "MAVO", font=font(34, True), fill=(255, 255, 255, 255), anchor="lm")
    d.text((57 * SS, 51 * SS), "learning software", font=font(11), fill=(255, 224, 150, 255), anchor="lm")
    return down(img)


def to_keyed_palette(rgba, background, key_index):
    """RGBA -> a palette picture whose fully transparent pixels use key_index
    and nothing else does; the key's entry holds the background colour."""
    rgb = over(rgba, flat(rgba.width, rgba.height, background))
    q = rgb.quantize(colors=255, method=Image.MEDIANCUT, dither=Image.NONE)
    pal = q.getpalette()[: 255 * 3]
    pal += [0] * (255 * 3 - len(pal))
    new_pal = pal[: key_index * 3] + list(background) + pal[key_index * 3:]
    alpha = rgba.getchannel("A").load()
    src = q.load()
    out = Image.new("P", rgba.size)
    o = out.load()
    for y in range(rgba.height):
        for x in range(rgba.width):
            if alpha[x, y] < 40:
                o[x, y] = key_index
            else:
                i = src[x, y]
                o[x, y] = i + 1 if i >= key_index else i
    out.putpalette(new_pal)
    return out


def vga_text(img, x, y, text, colour):
    """Draws text in the installer's own VGA font (for slide pictures)."""
    glyphs = VGA
    px = img.load()
    for i, ch in enumerate(text.encode("cp437", "replace")):
        for r in range(16):
            bits = glyphs[ch * 16 + r]
            for c in range(8):
                if bits & (0x80 >> c):
                    px[x + 8 * i + c, y + r] = colour


def load_vga():
    import re
    text = open(os.path.join(ROOT, "graphics", "builtin_font.cpp")).read()
    body = text[text.index("BuiltinFont[FontBytes] = {"):].split("};")[0]
    body = re.sub(r"//[^\n]*", "", body)
    return [int(v, 16) for v in re.findall(r"0x([0-9A-Fa-f]{2})\b", body)]


VGA = load_vga()


SLIDE_SIZE = (496, 296)


def app_window(title):
    """496 x 296: the frame of a product's main window, as a screenshot.
    Drawn at (50, 50) inside the copy page's white frame (46-549, 46-349),
    it leaves the same four white pixels on every side."""
    w, h = SLIDE_SIZE
    img = Image.new("RGB", (w, h), (255, 255, 255))
    d = ImageDraw.Draw(img)
    for y in range(22):
        t = y / 21
        d.line((0, y, w, y), fill=(int(20 + 10 * (1 - t)), int(100 - 30 * t), int(235 - 30 * t)))
    d.rectangle((0, 0, w - 1, h - 1), outline=(0, 48, 160))
    vga_text(img, 8, 3, title, (255, 255, 255))
    for i, c in enumerate([(60, 120, 230), (60, 120, 230), (214, 72, 40)]):
        x = w - 20 - 19 * (2 - i)
        d.rounded_rectangle((x, 3, x + 15, 18), radius=3, fill=c, outline=(255, 255, 255))
    d.line((w - 16 - 19 * 2, 14, w - 11 - 19 * 2, 14), fill=(255, 255, 255), width=2)
    d.rectangle((w - 16 - 19, 7, w - 10 - 19, 13), outline=(255, 255, 255))
    d.line((w - 16, 7, w - 10, 13), fill=(255, 255, 255), width=2)
    d.line((w - 10, 7, w - 16, 13), fill=(255, 255, 255), width=2)
    # menu bar
    d.rectangle((1, 22, w - 2, 40), fill=FACE)
    vga_text(img, 8, 23, "File  Edit  View  Lesson  Help", (0, 0, 0))
    d.line((1, 41, w - 2, 41), fill=(172, 168, 153))
    return img, d


def slide_mavo():
    img, d = app_window("MAVO - Vietnamese lessons")
    w = SLIDE_SIZE[0]
    # lesson list on the left
    d.rectangle((1, 42, 150, SLIDE_SIZE[1] - 2), fill=(214, 223, 247))
    d.line((151, 42, 151, SLIDE_SIZE[1] - 2), fill=(122, 150, 223))
    vga_text(img, 10, 50, "Lessons", (33, 93, 198))
    lessons = ["1 Greetings", "2 Numbers", "3 Family", "4 Food", "5 The town", "6 Travel"]
    for i, name in enumerate(lessons):
        y = 74 + 24 * i
        if i == 2:
            d.rounded_rectangle((6, y - 3, 144, y + 18), radius=3, fill=(49, 106, 197))
            vga_text(img, 14, y, name, (255, 255, 255))
        else:
            vga_text(img, 14, y, name, (0, 0, 0))
    # the lesson: words with their Vietnamese, in our own font
    vga_text(img, 168, 52, "Lesson 3: Family", (0, 0, 0))
    d.line((168, 70, w - 16, 70), fill=(255, 170, 40), width=2)
    words = [("mother", b"m\xd1"), ("father", b"b\xe8"), ("child", b"con"),
             ("grandmother", b"b\xa7"), ("brother", b"anh trai"), ("sister", b"ch\xde g\xaai")]
    vn = VN_FONT
    px = img.load()
    for i, (en, vb) in enumerate(words):
        y = 84 + 26 * i
        d.rounded_rectangle((166, y - 4, w - 14, y + 19), radius=4,
                            fill=(248, 248, 244) if i % 2 else (255, 255, 255), outline=(220, 216, 200))
        vga_text(img, 176, y, en, (60, 60, 60))
        for k, ch in enumerate(vb):
            for r in range(16):
                bits = vn[ch * 16 + r]
                for c in range(8):
                    if bits & (0x80 >> c):
                        px[330 + 8 * k + c, y + r] = (0, 70, 170)
    # progress of the lesson
    d.rounded_rectangle((166, 250, w - 14, 286), radius=5, fill=FACE, outline=(172, 168, 153))
    vga_text(img, 176, 260, "Progress", (0, 0, 0))
    d.rounded_rectangle((256, 262, w - 26, 274), radius=4, fill=(255, 255, 255), outline=(122, 150, 223))
    d.rounded_rectangle((257, 263, 400, 273), radius=4, fill=(60, 180, 70))
    return img


def slide_dictionary():
    img, d = app_window("MAVO Dictionary")
    d.rounded_rectangle((12, 52, 330, 78), radius=4, fill=(255, 255, 255), outline=(122, 150, 223))
    vga_text(img, 20, 57, "hello", (0, 0, 0))
    d.rounded_rectangle((340, 52, 486, 78), radius=5, fill=(60, 150, 70), outline=(20, 90, 30))
    vga_text(img, 381, 57, "Look up", (255, 255, 255))
    d.rectangle((12, 90, 160, 288), fill=(255, 255, 255), outline=(172, 168, 153))
    for i, word in enumerate(["hello", "help", "helmet", "hen", "herb", "here", "hero"]):
        y = 96 + 26 * i
        if i == 0:
            d.rectangle((14, y - 3, 158, y + 18), fill=(49, 106, 197))
        vga_text(img, 22, y, word, (255, 255, 255) if i == 0 else (0, 0, 0))
    d.rectangle((172, 90, 486, 288), fill=(255, 253, 240), outline=(172, 168, 153))
    vga_text(img, 184, 100, "hello", (0, 60, 150))
    vga_text(img, 184, 120, "/he'lou/  interjection", (110, 110, 110))
    d.line((184, 142, 474, 142), fill=(230, 220, 190))
    px = img.load()
    lines = [b"xin ch\xa7o", b"ch\xa7o b\xabn", b"a l\xa3 (\xa6i\xD6n tho\xabi)"]
    for i, vb in enumerate(lines):
        y = 154 + 24 * i
        d.ellipse((186, y + 5, 192, y + 11), fill=(255, 170, 40))
        for k, ch in enumerate(vb):
            for r in range(16):
                bits = VN_FONT[ch * 16 + r]
                for c in range(8):
                    if bits & (0x80 >> c):
                        px[202 + 8 * k + c, y + r] = (0, 0, 0)
    vga_text(img, 184, 240, "Example:", (110, 110, 110))
    vga_text(img, 184, 260, "Hello, how are you?", (0, 0, 0))
    return img


def slide_typing():
    img, d = app_window("MAVO Typing Tutor")
    d.rounded_rectangle((14, 52, 486, 108), radius=6, fill=(255, 253, 240), outline=(172, 168, 153))
    vga_text(img, 30, 62, "The quick brown fox jumps", (0, 0, 0))
    vga_text(img, 30, 84, "The quick br", (40, 150, 50))
    d.line((30 + 8 * 12, 84, 30 + 8 * 12, 99), fill=(0, 0, 0), width=2)
    # a keyboard
    rows = ["QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"]
    for r, keys in enumerate(rows):
        for i, k in enumerate(keys):
            x, y = 40 + 14 * r + 42 * i, 124 + 42 * r
            hot = k == "O"
            d.rounded_rectangle((x, y, x + 36, y + 36), radius=5,
                                fill=(255, 214, 150) if hot else (250, 250, 248),
                                outline=(229, 151, 0) if hot else (150, 146, 130))
            vga_text(img, x + 14, y + 10, k, (0, 0, 0))
    d.rounded_rectangle((150, 252, 360, 284), radius=5, fill=(250, 250, 248), outline=(150, 146, 130))
    vga_text(img, 380, 254, "42 wpm", (0, 84, 227))
    vga_text(img, 380, 270, "98 %", (40, 150, 50))
    return img


def slide_maths():
    img, d = app_window("MAVO Maths")
    d.rectangle((12, 52, 300, 288), fill=(255, 255, 255), outline=(172, 168, 153))
    for i in range(0, 289, 24):
        d.line((12 + i, 52, 12 + i, 288), fill=(230, 236, 248))
    for j in range(0, 237, 24):
        d.line((12, 52 + j, 300, 52 + j), fill=(230, 236, 248))
    d.line((12, 172, 300, 172), fill=(120, 120, 120))
    d.line((156, 52, 156, 288), fill=(120, 120, 120))
    pts = [(12 + x, 172 - int(((x - 144) / 48.0) ** 2 * 24 - 72)) for x in range(0, 289, 2)]
    pts = [(x, y) for x, y in pts if 52 <= y <= 288]
    d.line(pts, fill=(214, 72, 40), width=2)
    pts = [(12 + x, 172 - int((x - 144) * 0.6)) for x in range(0, 289, 4)]
    pts = [(x, y) for x, y in pts if 52 <= y <= 288]
    d.line(pts, fill=(0, 84, 227), width=2)
    d.rounded_rectangle((312, 52, 486, 288), radius=6, fill=(214, 223, 247), outline=(122, 150, 223))
    vga_text(img, 324, 62, "Functions", (33, 93, 198))
    vga_text(img, 324, 90, "y = x\xb2/4 - 3", (214, 72, 40))
    vga_text(img, 324, 112, "y = 0.6 x", (0, 84, 227))
    vga_text(img, 324, 150, "Crossing at", (0, 0, 0))
    vga_text(img, 324, 170, "x = -2.5, 4.9", (0, 0, 0))
    d.rounded_rectangle((340, 240, 460, 268), radius=5, fill=(250, 250, 248), outline=(0, 60, 116))
    vga_text(img, 368, 246, "Solve", (0, 0, 0))
    return img


def load_vn_font():
    sys.path.insert(0, os.path.join(HERE, "fonts"))
    import make_vn_font
    font = make_vn_font.make(make_vn_font.load_builtin())
    return [b for g in font for b in g]


VN_FONT = load_vn_font()


# ---------------------------------------------------------------- writing

IMG_PICTURES = {
    "form.img": form_picture,
    "close.img": close_picture,
    "HELP16.img": help_picture,
    "butt.img": lambda: button_picture(83, None),
    "butt1.img": lambda: button_picture(75, ((255, 240, 207), (248, 179, 48))),
    "butt-def.img": lambda: button_picture(75, ((206, 231, 255), (105, 130, 238))),
    "mini.img": mini_picture,
    "setup.img": lambda: keyed(setup_picture(), FACE, (0, 0, 0)),
    "Copy.img": lambda: keyed(copy_picture(), FACE, (0, 0, 0)),
    "user3232.img": user_picture,
}
GIF_PICTURES = {
    "mavo.gif": slide_mavo,
    "slide2.gif": slide_dictionary,
    "slide3.gif": slide_typing,
    "slide4.gif": slide_maths,
}


def find_mavo_img(arg):
    for path in (arg, os.environ.get("MAVO_IMG"), os.path.join(ROOT, "build", "native", "tools", "mavo-img", "mavo-img")):
        if path and os.access(path, os.X_OK):
            return path
    return None


def write_img(pic, png, out, mavo_img):
    pic.save(png)
    if mavo_img:
        subprocess.run([mavo_img, "png2img", png, out], check=True, stdout=subprocess.DEVNULL)
    else:
        with open(out, "wb") as f:
            f.write(b"".join(rgb565(p).to_bytes(2, "little") for p in pic.getdata()))


def write_gif(pal_pic, png, out):
    pal_pic.save(png)
    convert = shutil.which("convert")
    if not convert:
        sys.exit("make_pictures: needs ImageMagick's convert for the GIF pictures")
    subprocess.run([convert, png, "-define", "png:preserve-colormap=true", "+repage", out], check=True)


def main(argv):
    args = list(argv)
    png_dir = mavo_img_arg = None
    if "--png" in args:
        i = args.index("--png")
        png_dir = args[i + 1]
        del args[i:i + 2]
    if "--mavo-img" in args:
        i = args.index("--mavo-img")
        mavo_img_arg = args[i + 1]
        del args[i:i + 2]
    out = args[0] if args else "."
    os.makedirs(out, exist_ok=True)
    mavo_img = find_mavo_img(mavo_img_arg)
    if not mavo_img:
        print("make_pictures: mavo-img not found, converting to .img here", file=sys.stderr)
    work = tempfile.mkdtemp(prefix="mavo-pictures-")
    keep = png_dir or work
    os.makedirs(keep, exist_ok=True)
    try:
        pictures = dict((name, f()) for name, f in IMG_PICTURES.items())
        pictures.update(side_icons())
        for name, pic in pictures.items():
            write_img(pic, os.path.join(keep, name[:-4] + ".png"), os.path.join(out, name), mavo_img)
        write_gif(to_keyed_palette(logo_picture(), DESKTOP, LOGO_KEY_INDEX),
                  os.path.join(keep, "logo.png"), os.path.join(out, "logo.gif"))
        for name, f in GIF_PICTURES.items():
            pic = f().quantize(colors=256, method=Image.MEDIANCUT, dither=Image.NONE)
            write_gif(pic, os.path.join(keep, name[:-4] + ".png"), os.path.join(out, name))
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main(sys.argv[1:])
