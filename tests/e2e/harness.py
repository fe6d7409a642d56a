"""Shared driver for the end-to-end tests: a private Xvfb, the game in a throw-away copy of its
folder, screenshots read pixel by pixel, key presses and clicks through xdotool, and polling.

Only the Python standard library, Xvfb, xdotool and ImageMagick (import, convert) are used, plus
the fontconfig library the game itself links. On failure the work folder (game copy, game log,
last screenshot as PNG) is kept and its path printed; on success it is removed.
"""

import ctypes
import ctypes.util
import os
import random
import select
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import traceback
import zlib

WINDOW_NAME = "PLUVEN Tillo"
WIDTH, HEIGHT = 640, 480

# Settings file: [0] language (0 German, 1 English), [1] full screen, then 4 players x 5 keys
# (left, right, up, down, bomb) as little-endian Windows virtual-key codes.
DEFAULT_KEYS = [
    [ord("J"), ord("L"), ord("I"), ord("K"), 163],
    [37, 39, 38, 40, 162],
    [ord("D"), ord("G"), ord("R"), ord("F"), ord("A")],
    [ord("Z"), ord("N"), ord("V"), ord("U"), ord("B")],
]

# xdotool presses the left-hand modifier too when asked for a right-hand one by name (the
# window would see Control_L + Control_R); by keycode (Xvfb's default evdev map) it sends just one.
RAW_KEYCODES = {"Control_R": "105", "Shift_R": "62", "Alt_R": "108"}

# Window-relative points of the settings dialog.
FULLSCREEN_BOX = (161, 325)
START_BUTTON = (324, 368)
LANGUAGE_COMBO = (320, 158)


def player_button(p):
    """Centre of the key button of player p (0..3) in the settings dialog."""
    return (192 + 88 * p, 256)


def settings_bytes(language=1, fullscreen=0, keys=DEFAULT_KEYS):
    data = bytes([language, fullscreen])
    for player in keys:
        data += struct.pack("<5H", *player)
    assert len(data) == 42
    return data


class TestFailure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise TestFailure(message)


# ---------------------------------------------------------------------------------------------
# Pictures


class Image:
    """An RGB picture: rows of width*3 bytes."""

    def __init__(self, width, height, rgb):
        self.width, self.height, self.rgb = width, height, rgb

    def px(self, x, y):
        i = (y * self.width + x) * 3
        return self.rgb[i], self.rgb[i + 1], self.rgb[i + 2]

    def region(self, x0, y0, x1, y1):
        """Pixels of the half-open rectangle [x0,x1) x [y0,y1), row by row."""
        for y in range(y0, y1):
            for x in range(x0, x1):
                yield self.px(x, y)

    def count(self, x0, y0, x1, y1, pred):
        return sum(1 for p in self.region(x0, y0, x1, y1) if pred(p))

    def fraction(self, x0, y0, x1, y1, pred, step=1):
        total = hits = 0
        for y in range(y0, y1, step):
            for x in range(x0, x1, step):
                total += 1
                hits += bool(pred(self.px(x, y)))
        return hits / total

    def crop(self, x0, y0, x1, y1):
        rows = []
        for y in range(y0, y1):
            i = (y * self.width + x0) * 3
            rows.append(self.rgb[i:i + (x1 - x0) * 3])
        return Image(x1 - x0, y1 - y0, b"".join(rows))

    def save_png(self, path):
        raw = b"".join(b"\0" + self.rgb[y * self.width * 3:(y + 1) * self.width * 3]
                       for y in range(self.height))

        def chunk(kind, body):
            return (struct.pack(">I", len(body)) + kind + body
                    + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))

        with open(path, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n")
            f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", self.width, self.height, 8, 2, 0, 0, 0)))
            f.write(chunk(b"IDAT", zlib.compress(raw, 6)))
            f.write(chunk(b"IEND", b""))


def read_png(path):
    """Decodes an 8-bit, non-interlaced RGB or RGBA PNG into (Image, alpha bytes)."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("%s is no PNG" % path)
    pos, idat, header = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour not in (2, 6) or interlace:
        raise ValueError("%s: unsupported PNG layout %r" % (path, header))
    bpp = 4 if colour == 6 else 3
    raw = zlib.decompress(idat)
    stride = width * bpp
    rows, prev = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b = prev[i]
            c = prev[i - bpp] if i >= bpp else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(line))
        prev = line
    pixels = b"".join(rows)
    if bpp == 3:
        return Image(width, height, pixels), bytes([255]) * (width * height)
    rgb = bytearray(width * height * 3)
    rgb[0::3], rgb[1::3], rgb[2::3] = pixels[0::4], pixels[1::4], pixels[2::4]
    return Image(width, height, bytes(rgb)), pixels[3::4]


class Sprites:
    """A picture of the game's Grafik folder, cut into patterns of size w x h, row by row."""

    def __init__(self, path, w, h):
        self.image, self.alpha = read_png(path)
        self.w, self.h = w, h

    def matches(self, screen, pattern, x, y, tolerance=12):
        """Share of the pattern's opaque pixels that the screen shows at (x, y)."""
        per_row = self.image.width // self.w
        sx, sy = (pattern % per_row) * self.w, (pattern // per_row) * self.h
        opaque = same = 0
        for dy in range(self.h):
            for dx in range(self.w):
                if self.alpha[(sy + dy) * self.image.width + sx + dx] < 255:
                    continue
                opaque += 1
                a = self.image.px(sx + dx, sy + dy)
                b = screen.px(x + dx, y + dy)
                same += all(abs(u - v) <= tolerance for u, v in zip(a, b))
        return same / opaque if opaque else 0.0

    def shown(self, screen, pattern, x, y):
        return self.matches(screen, pattern, x, y) >= 0.9


def is_white(p):
    return min(p) >= 235


def is_black(p):
    return max(p) <= 20


def is_text_white(p):
    return min(p) >= 200


def parse_ppm(data):
    """Decodes a binary 8-bit PPM (P6) into an Image."""
    fields = []
    i = 0
    while len(fields) < 4:
        while data[i:i + 1].isspace():
            i += 1
        if data[i:i + 1] == b"#":
            i = data.index(b"\n", i) + 1
            continue
        j = i
        while not data[j:j + 1].isspace():
            j += 1
        fields.append(data[i:j])
        i = j
    i += 1  # the single white-space byte after the maximum value
    if fields[0] != b"P6" or int(fields[3]) != 255:
        raise ValueError("not an 8-bit binary PPM: %r" % fields)
    width, height = int(fields[1]), int(fields[2])
    rgb = data[i:i + width * height * 3]
    if len(rgb) != width * height * 3:
        raise ValueError("short PPM: %d bytes" % len(rgb))
    return Image(width, height, rgb)


# ---------------------------------------------------------------------------------------------
# What the screens look like

# Label origin of each main menu entry; only the selected entry's label is written.
MENU_LABELS = [(300, 190), (220, 257), (300, 324), (220, 391)]


def label_ink(image, x, y, w=60, h=26):
    return image.count(x, y, x + w, y + h, is_text_white)


def heading_is_black(image):
    """The 32-px heading band: black but for its white (grey-edged) text, nothing coloured."""
    return (image.fraction(0, 0, WIDTH, 32, is_black, step=2) > 0.5
            and image.fraction(0, 0, WIDTH, 32, lambda p: max(p) - min(p) <= 40, step=2) > 0.99)


def field_is_drawn(image):
    """The 40x28 field below the heading: tiles everywhere, hardly any black."""
    return image.fraction(0, 32, WIDTH, HEIGHT, is_black, step=4) < 0.1


def is_settings_dialog(image):
    grey = image.fraction(0, 0, WIDTH, HEIGHT, lambda p: 200 <= min(p) and max(p) < 250, step=4)
    return grey > 0.5


def is_logo(image):
    return (is_white(image.px(5, 5)) and is_white(image.px(630, 470))
            and is_white(image.px(630, 5)) and is_white(image.px(5, 470))
            and image.fraction(200, 100, 440, 380, lambda p: not is_white(p), step=2) > 0.05)


def is_title(image):
    """The title picture covers the whole window: neither the white nor the black backdrop,
    and no black heading band above a field."""
    return (not is_white(image.px(5, 5)) and not is_white(image.px(630, 470))
            and not heading_is_black(image)
            and image.fraction(0, 0, WIDTH, HEIGHT, is_black, step=4) < 0.2
            and image.fraction(0, 0, WIDTH, HEIGHT, is_white, step=4) < 0.3)


def menu_selection(image):
    """The selected main menu entry (0..3) if the main menu is shown, else None."""
    if not (heading_is_black(image) and field_is_drawn(image)):
        return None
    inked = [i for i, (x, y) in enumerate(MENU_LABELS) if label_ink(image, x, y) > 30]
    return inked[0] if len(inked) == 1 else None


def is_menu(image):
    return menu_selection(image) is not None


def is_play(image):
    """A round or the editor's field: field drawn, no menu buttons, black heading."""
    return heading_is_black(image) and field_is_drawn(image) and menu_selection(image) is None


def is_winner(image):
    """Winner picture at the left, black at the right with two lines of white text."""
    return (image.fraction(10, 0, 390, HEIGHT, lambda p: not is_black(p), step=4) > 0.3
            and image.fraction(400, 0, WIDTH, 140, is_black, step=2) > 0.98
            and image.count(400, 150, WIDTH, 200, is_text_white) > 100
            and image.count(400, 250, WIDTH, 300, is_text_white) > 100
            and image.fraction(400, 320, WIDTH, HEIGHT, is_black, step=2) > 0.98)


def classify(image):
    """A rough name of the screen shown: dialog, logo, title, menu, winner or other."""
    for name, test in (("logo", is_logo), ("title", is_title), ("menu", is_menu),
                       ("winner", is_winner), ("dialog", is_settings_dialog)):
        if test(image):
            return name
    return "other"


# ---------------------------------------------------------------------------------------------
# Reading a digit without OCR: the last glyph of a line of text, compared on a coarse grid with
# the digits of the font the game asks fontconfig for, drawn by ImageMagick at a few sizes.

GAME_FONT_FACE = "Georgia"


def glyph_spans(image, x0, y0, x1, y1, ink):
    """Column ranges [xa, xb) of the ink groups in the rectangle, left to right."""
    spans, start = [], None
    for x in range(x0, x1 + 1):
        inked = x < x1 and any(ink(image.px(x, y)) for y in range(y0, y1))
        if inked and start is None:
            start = x
        elif not inked and start is not None:
            spans.append((start, x))
            start = None
    return spans


def glyph_mask(image, xa, xb, y0, y1, ink):
    rows = [y for y in range(y0, y1) if any(ink(image.px(x, y)) for x in range(xa, xb))]
    return [[ink(image.px(x, y)) for x in range(xa, xb)] for y in range(rows[0], rows[-1] + 1)]


def glyph_grid(mask, gw=10, gh=14):
    h, w = len(mask), len(mask[0])
    cells = []
    for gy in range(gh):
        ya, yb = gy * h // gh, max(gy * h // gh + 1, (gy + 1) * h // gh)
        for gx in range(gw):
            xa, xb = gx * w // gw, max(gx * w // gw + 1, (gx + 1) * w // gw)
            inside = [mask[y][x] for y in range(ya, yb) for x in range(xa, xb)]
            cells.append(sum(inside) * 2 >= len(inside))
    return cells


def font_file(face):
    """The file fontconfig picks for a regular, upright face: the game's own lookup, done through
    the library the game links (the fc-match tool may be missing)."""
    fc = ctypes.CDLL(ctypes.util.find_library("fontconfig") or "libfontconfig.so.1")
    fc.FcNameParse.restype = ctypes.c_void_p
    fc.FcNameParse.argtypes = [ctypes.c_char_p]
    fc.FcPatternAddInteger.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    fc.FcConfigSubstitute.argtypes = [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_int]
    fc.FcDefaultSubstitute.argtypes = [ctypes.c_void_p]
    fc.FcFontMatch.restype = ctypes.c_void_p
    fc.FcFontMatch.argtypes = [ctypes.c_void_p, ctypes.c_void_p, ctypes.POINTER(ctypes.c_int)]
    fc.FcPatternGetString.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int,
                                      ctypes.POINTER(ctypes.c_char_p)]
    fc.FcPatternDestroy.argtypes = [ctypes.c_void_p]
    pattern = fc.FcNameParse(face.encode())
    if not pattern:
        return ""
    fc.FcPatternAddInteger(pattern, b"weight", 80)  # FC_WEIGHT_REGULAR
    fc.FcPatternAddInteger(pattern, b"slant", 0)  # FC_SLANT_ROMAN
    fc.FcConfigSubstitute(None, pattern, 0)  # FcMatchPattern
    fc.FcDefaultSubstitute(pattern)
    result = ctypes.c_int()
    match = fc.FcFontMatch(None, pattern, ctypes.byref(result))
    path = ctypes.c_char_p()
    found = ""
    if match and fc.FcPatternGetString(match, b"file", 0, ctypes.byref(path)) == 0:
        found = path.value.decode()
    if match:
        fc.FcPatternDestroy(match)
    fc.FcPatternDestroy(pattern)
    return found


_digit_references = None


def digit_references():
    """{digit: [grid, ...]} for the game font at a few pixel sizes."""
    global _digit_references
    if _digit_references is None:
        font = font_file(GAME_FONT_FACE)
        check(os.path.isfile(font), "fontconfig names no font file for %s" % GAME_FONT_FACE)
        refs = {d: [] for d in "0123456789"}
        for size in (36, 42, 48, 54):
            r = subprocess.run(["convert", "-font", font, "-pointsize", str(size),
                                "label:0 1 2 3 4 5 6 7 8 9", "-depth", "8", "ppm:-"],
                               capture_output=True)
            check(r.returncode == 0, "ImageMagick cannot draw the reference digits")
            image = parse_ppm(r.stdout)
            ink = lambda p: max(p) < 128  # black on white
            spans = glyph_spans(image, 0, 0, image.width, image.height, ink)
            check(len(spans) == 10, "reference digits did not split into 10 glyphs")
            for d, (xa, xb) in zip("0123456789", spans):
                refs[d].append(glyph_grid(glyph_mask(image, xa, xb, 0, image.height, ink)))
        _digit_references = refs
    return _digit_references


def read_last_digit(image, x0, y0, x1, y1, ink=lambda p: min(p) >= 128):
    """(digit, score) for the last glyph of the text in the rectangle; score 1.0 is a perfect
    match, below ~0.85 it is not a digit of the game font."""
    spans = glyph_spans(image, x0, y0, x1, y1, ink)
    check(spans, "no text in %r" % ((x0, y0, x1, y1),))
    cells = glyph_grid(glyph_mask(image, spans[-1][0], spans[-1][1], y0, y1, ink))
    best = (None, 0.0)
    for d, grids in digit_references().items():
        for g in grids:
            score = sum(a == b for a, b in zip(cells, g)) / len(g)
            if score > best[1]:
                best = (d, score)
    return best


# ---------------------------------------------------------------------------------------------
# The session: Xvfb + game


class Session:
    """One game run on a private X server. Use as a context manager."""

    audio = {"SDL_AUDIODRIVER": "dummy"}  # SDL's audio settings for the game

    def __init__(self, name, game_dir, settings=None, lang="C", prepare=None,
                 screen="1024x768x24"):
        self.name = name
        self.screen = screen
        self.prepare = prepare  # called with the game copy's folder before the game starts
        self.game_src = os.path.abspath(game_dir)
        self.settings = settings
        self.lang = lang
        self.xvfb = None
        self.game = None
        self.window = None
        self.last_shot = None
        self.workdir = tempfile.mkdtemp(prefix="tillo-%s-" % name)
        self.game_dir = os.path.join(self.workdir, "game")
        self.t0 = time.monotonic()

    # -- lifetime ------------------------------------------------------------------------------

    def __enter__(self):
        try:
            shutil.copytree(self.game_src, self.game_dir)
            settings_path = os.path.join(self.game_dir, "pluven.dat")
            if os.path.exists(settings_path):
                os.remove(settings_path)
            if self.settings is not None:
                with open(settings_path, "wb") as f:
                    f.write(self.settings)
            if self.prepare is not None:
                self.prepare(self.game_dir)
            self._start_xvfb()
            self.launch()
        except BaseException:
            self._cleanup(failed=True)
            raise
        return self

    def __exit__(self, kind, value, tb):
        failed = kind is not None
        if failed:
            self.log("FAILED: %s" % (value,))
            try:
                if self.game is not None and self.game.poll() is None:
                    self.save_shot(self.shot(), "failure")
                elif self.last_shot is not None:
                    self.save_shot(self.last_shot, "failure-last")
            except Exception as e:  # the failure itself matters more than its picture
                self.log("no failure screenshot: %s" % e)
        self._cleanup(failed)
        return False

    def _start_xvfb(self):
        # A display number of our own, far from the usual :0.. and from other users' picks.
        # Xvfb writes the number to -displayfd once it accepts clients, or exits if it is taken.
        # It must not reset when the last client leaves: a test that starts the game again at
        # once would meet the server in its reset and find no display.
        rng = random.Random(os.getpid() * 7919 + time.time_ns())
        for _ in range(30):
            number = rng.randrange(200, 1000)
            if (os.path.exists("/tmp/.X%d-lock" % number)
                    or os.path.exists("/tmp/.X11-unix/X%d" % number)):
                continue
            read_fd, write_fd = os.pipe()
            self.xvfb = subprocess.Popen(
                ["Xvfb", ":%d" % number, "-displayfd", str(write_fd), "-screen", "0",
                 self.screen, "-nolisten", "tcp", "-noreset"],
                pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            os.close(write_fd)
            answer = b""
            deadline = time.monotonic() + 20
            with os.fdopen(read_fd, "rb", buffering=0) as ready:
                while not answer.endswith(b"\n") and time.monotonic() < deadline:
                    if select.select([ready], [], [], 0.2)[0]:
                        piece = ready.read(16)
                        if not piece:
                            break  # Xvfb exited
                        answer += piece
            answer = answer.strip()
            if answer == str(number).encode() and self.xvfb.poll() is None:
                self.display = ":%d" % number
                self.env = dict(os.environ, DISPLAY=self.display)
                self.log("Xvfb on %s" % self.display)
                return
            if self.xvfb.poll() is None:
                self.xvfb.kill()
            self.xvfb.wait()
            self.xvfb = None  # the number was taken meanwhile: try another
        raise TestFailure("no free display number for Xvfb")

    def launch(self):
        env = dict(self.env, LANG=self.lang, LC_ALL=self.lang, **self.audio)
        env.pop("LANGUAGE", None)
        self.game_log = open(os.path.join(self.workdir, "game.log"), "wb")
        self.game = subprocess.Popen([os.path.join(self.game_dir, "tillo")], cwd=self.game_dir,
                                     env=env, stdout=self.game_log, stderr=subprocess.STDOUT)
        try:
            self.window = self.poll(self._find_window, 20, "the game window to open")
        except TestFailure:
            self._diagnose_start()
            raise
        # Keyboard focus follows the pointer on a server without a window manager.
        self.xdo("mousemove", "--window", self.window, "630", "470")
        self.xdo("windowfocus", self.window, check_rc=False)

    def _diagnose_start(self):
        """What the X server has and where the game stands, for a window that never came."""
        tree = subprocess.run(["xwininfo", "-root", "-tree"], env=self.env,
                              capture_output=True, text=True)
        self.log("windows on %s:\n%s%s" % (self.display, tree.stdout, tree.stderr))
        if self.game.poll() is None and shutil.which("gdb"):
            bt = subprocess.run(["gdb", "-p", str(self.game.pid), "-batch", "-ex",
                                 "thread apply all bt 12"], capture_output=True, text=True,
                                timeout=60)
            self.log("game threads:\n" + bt.stdout[-4000:])

    def _find_window(self):
        if self.game.poll() is not None:
            raise TestFailure("the game ended before its window showed (exit code %s)"
                              % self.game.poll())
        r = subprocess.run(["xdotool", "search", "--name", WINDOW_NAME], env=self.env,
                           capture_output=True, text=True)
        ids = r.stdout.split()
        return ids[0] if ids else None

    def _cleanup(self, failed):
        for proc in (self.game, self.xvfb):
            if proc is not None and proc.poll() is None:
                proc.terminate()
                try:
                    proc.wait(5)
                except subprocess.TimeoutExpired:
                    proc.kill()
                    proc.wait(5)
        if getattr(self, "game_log", None):
            self.game_log.close()
        if failed:
            log_path = os.path.join(self.workdir, "game.log")
            if os.path.exists(log_path):
                with open(log_path, errors="replace") as f:
                    text = f.read().strip()
                if text:
                    self.log("game output:\n" + text[-3000:])
            self.log("work folder kept: %s" % self.workdir)
        else:
            shutil.rmtree(self.workdir, ignore_errors=True)

    def wait_exit(self, timeout):
        """Waits until the game process ends on its own; returns its exit code."""
        try:
            return self.game.wait(timeout)
        except subprocess.TimeoutExpired:
            raise TestFailure("the game did not quit within %d s" % timeout)

    def alive(self):
        return self.game is not None and self.game.poll() is None

    # -- helpers -------------------------------------------------------------------------------

    def log(self, message):
        print("[%s %6.2fs] %s" % (self.name, time.monotonic() - self.t0, message), flush=True)

    def xdo(self, *args, check_rc=True):
        r = subprocess.run(["xdotool"] + [str(a) for a in args], env=self.env,
                           capture_output=True, text=True)
        if check_rc and r.returncode != 0:
            raise TestFailure("xdotool %s failed: %s" % (" ".join(map(str, args)), r.stderr))
        return r.stdout

    def shot(self):
        if not self.alive():
            raise TestFailure("the game ended unexpectedly (exit code %s)" % self.game.poll())
        r = subprocess.run(["import", "-window", self.window, "-depth", "8", "ppm:-"],
                           env=self.env, capture_output=True)
        if r.returncode != 0:
            raise TestFailure("import failed: %s" % r.stderr.decode(errors="replace"))
        image = parse_ppm(r.stdout)
        if (image.width, image.height) != (WIDTH, HEIGHT):
            raise TestFailure("window is %dx%d, expected %dx%d"
                              % (image.width, image.height, WIDTH, HEIGHT))
        self.last_shot = image
        return image

    def save_shot(self, image, label):
        path = os.path.join(self.workdir, "%s.png" % label)
        image.save_png(path)
        self.log("screenshot: %s" % path)
        return path

    def poll(self, probe, timeout, what, interval=0.15):
        """Calls probe() until it returns something truthy; fails after timeout seconds."""
        deadline = time.monotonic() + timeout
        while True:
            value = probe()
            if value:
                return value
            if time.monotonic() > deadline:
                raise TestFailure("timed out after %.0f s waiting for %s" % (timeout, what))
            time.sleep(interval)

    def wait_screen(self, pred, timeout, what):
        """Takes screenshots until pred(image) holds; returns that image."""
        def probe():
            image = self.shot()
            return image if pred(image) else None
        image = self.poll(probe, timeout, what)
        self.log("saw %s" % what)
        return image

    # -- input ---------------------------------------------------------------------------------

    def press(self, key, hold=0.25):
        """Holds a key long enough for the 120 ms input sampling to see it, then lets go."""
        key = RAW_KEYCODES.get(key, key)
        self.xdo("keydown", key)
        time.sleep(hold)
        self.xdo("keyup", key)

    def release_gap(self, seconds=0.3):
        """Leaves all keys up for more than two samples, so the next confirm counts again."""
        time.sleep(seconds)

    def key(self, *keys):
        """Key events (down and up at once) for the window's event handling, e.g. the editor.
        Names only: right-hand modifiers would come with the left-hand ones (see RAW_KEYCODES)."""
        self.xdo("key", "--delay", "40", *keys)

    def click(self, x, y, button=1):
        self.xdo("mousemove", "--window", self.window, x, y)
        time.sleep(0.05)
        self.xdo("click", button)
        time.sleep(0.05)


def run_main(test):
    """Runs test() and turns the outcome into the process exit code."""
    started = time.monotonic()
    try:
        test()
    except TestFailure as e:
        print("FAIL: %s (%.1f s)" % (e, time.monotonic() - started), flush=True)
        sys.exit(1)
    except Exception:
        traceback.print_exc()
        print("ERROR (%.1f s)" % (time.monotonic() - started), flush=True)
        sys.exit(2)
    print("PASS (%.1f s)" % (time.monotonic() - started), flush=True)
    sys.exit(0)


SKIP = 77  # CTest's SKIP_RETURN_CODE for these tests
TOOLS = ["Xvfb", "xdotool", "import", "convert"]


def game_dir_from_argv():
    if len(sys.argv) != 2 or not os.path.isfile(os.path.join(sys.argv[1], "tillo")):
        print("usage: %s GAME_DIR (the folder with the tillo binary)" % sys.argv[0])
        sys.exit(2)
    missing = [tool for tool in TOOLS if not shutil.which(tool)]
    if missing:
        print("SKIP: missing %s (Debian: xvfb xdotool imagemagick)" % ", ".join(missing))
        sys.exit(SKIP)
    return sys.argv[1]


# ---------------------------------------------------------------------------------------------
# Common ways through the game


def confirm(s, key="Return"):
    """One confirm: held over a sample, then all keys up long enough to count the next one."""
    s.press(key)
    s.release_gap()


def confirm_on_new_screen(s, key="Return"):
    """A confirm on a screen just shown: the confirm that left the screen before stays latched
    until the new screen's first sample sees the keys up, and a press inside that sample counts
    for nothing, as it does for a player."""
    time.sleep(0.5)
    confirm(s, key)


def set_up_two_players(s, pictures):
    """From the main menu into the round set-up, down to two players (any player's Left lowers
    the count; it stops at two); returns the set-up."""
    confirm(s)  # Play
    s.wait_screen(lambda im: pictures.setup_players(im) > 0, 10, "the round set-up")
    for _ in range(3):
        s.press("Left")
    s.release_gap()
    return s.wait_screen(lambda im: pictures.setup_players(im) == 2, 5, "2 players in the set-up")


def to_main_menu(s, timeout=20):
    """From the settings dialog (windowed) through logo and title, skipped by confirms."""
    s.wait_screen(is_settings_dialog, timeout, "the settings dialog")
    s.click(*START_BUTTON)
    deadline = time.monotonic() + timeout
    while True:
        image = s.shot()
        screen = classify(image)
        if screen == "menu":
            s.log("main menu reached")
            return image
        check(time.monotonic() < deadline, "no main menu within %d s (showing: %s)"
              % (timeout, screen))
        if screen in ("logo", "title"):
            confirm(s)
        else:
            time.sleep(0.15)


def select_menu(s, target, timeout=15):
    """Moves the main menu selection to entry target with short presses, watching the screen."""
    deadline = time.monotonic() + timeout
    while True:
        current = s.wait_screen(is_menu, timeout, "the main menu")
        selected = menu_selection(current)
        if selected == target:
            return current
        check(time.monotonic() < deadline, "main menu selection stuck at %s" % selected)
        s.press("Down" if selected < target else "Up", hold=0.15)
        s.poll(lambda: menu_selection(s.shot()) != selected, 3,
               "the menu selection to move from %d" % selected)


class Pictures:
    """The game's own sprite sheets from the copied game folder."""

    def __init__(self, game_dir):
        self.blocks = Sprites(os.path.join(game_dir, "Grafik", "Blocks.png"), 16, 16)
        self.disks, _ = read_png(os.path.join(game_dir, "Grafik", "Disks.png"))

    def figure(self, screen, player, x, y):
        """Is player's standing figure (pattern 12 * player) at (x, y)?"""
        return self.blocks.shown(screen, 12 * player, x, y)

    def setup_players(self, screen):
        """Number of figures in the round set-up's row at (256 + 32 i, 226)."""
        n = 0
        while n < 4 and self.figure(screen, n, 256 + 32 * n, 226):
            n += 1
        return n

    def editor_palette(self, screen):
        """Do the disk icons of the editor stand at (544, 0)?"""
        region = screen.crop(544, 0, 640, 32)
        same = sum(all(abs(u - v) <= 12 for u, v in zip(region.px(x, y), self.disks.px(x, y)))
                   for y in range(32) for x in range(96))
        return same / (96 * 32) > 0.9


def cell_origin(c, r):
    """Window position of field cell (c, r): 16-px cells below the 32-px heading."""
    return 16 * c, 32 + 16 * r


def same_area(a, ax, ay, b, bx, by, w=16, h=16, tolerance=12):
    """Share of equal pixels of two w x h areas (of the same or two screenshots)."""
    same = sum(all(abs(u - v) <= tolerance for u, v in zip(a.px(ax + x, ay + y),
                                                          b.px(bx + x, by + y)))
               for y in range(h) for x in range(w))
    return same / (w * h)
