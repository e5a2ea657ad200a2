"""What the game's real-window tests share: the programs under test, data
files made here (a background whose every pixel differs, stage records,
font configurations) and exact comparisons of the window with pictures
the game composes on the headless backend (window_reference)."""
import concurrent.futures
import functools
import os
from pathlib import Path

from . import core, pictures, x11
from .layout import LAYOUT, Box


def game():
    return core.built("app/Kelvaro")


def reference_program():
    return core.built("tests/window/window_reference")


def stage_tool():
    return core.built("tools/stage/kelvaro-stage")


def source_dir():
    folder = os.environ.get("KELVARO_SOURCE_DIR")
    if not folder:
        core.fail("KELVARO_SOURCE_DIR is not set")
    return Path(folder)


# --- Data ----------------------------------------------------------------------
def background_colour(x, y):
    """The game tests' background: every pixel has its own colour, so a band
    that is shifted or cut off shows in the pixels compared."""
    return ((x * 5 + y) & 255) << 16 | ((y * 3) & 255) << 8 | ((x * 7) & 255)


def write_background(path):
    """The background above, as large as the image that shows it."""
    pictures.write_bmp(path, LAYOUT.image.width, LAYOUT.image.height, background_colour)


def write_stage(path, goal, *planets):
    """One 592-byte stage record, built by the stage tool from its text:
    GOAL is (x, y, radius), each planet (x, y, radius, attract), the planets
    given being the live ones."""
    text = Path(str(path) + ".stage")
    lines = ["planet %d %d %d %d %d" % (slot, *planet) for slot, planet in enumerate(planets)]
    text.write_text("\n".join(lines + ["goal %d %d %d" % goal]) + "\n")
    core.run([stage_tool(), "build", text, path], "the stage tool could not build %s" % path)
    text.unlink()


def write_warned_font_config(path):
    """The installed fonts' configuration with an old <blank> element added,
    which fontconfig warns about on standard error (as it does with many
    fonts.conf files still)."""
    Path(path).write_text('<?xml version="1.0"?>\n<fontconfig><include>/etc/fonts/fonts.conf</include>'
                          '<blank><int>0x20</int></blank></fontconfig>\n')


def font_config(name, *fonts):
    """A fontconfig set-up that knows only copies of the fonts given (none at
    all when none is given), in $SCRATCH/NAME/fonts; returns its file."""
    folder = core.scratch() / name
    (folder / "fonts").mkdir(parents=True)
    for font in fonts:
        (folder / "fonts" / Path(font).name).write_bytes(Path(font).read_bytes())
    config = folder / "fonts.conf"
    config.write_text('<?xml version="1.0"?>\n<fontconfig><dir>%s/fonts</dir><cachedir>%s/cache</cachedir>'
                      '</fontconfig>\n' % (folder, folder))
    return config


# --- Pictures of the headless game -----------------------------------------------------
class Reference:
    """The client area the game composes on the headless backend after a
    replay: .picture, .outcome (its lines: "state ...", "stage ...",
    "ball ...", "box ..."), and .box, the picture of its first error box
    when one came up."""

    def __init__(self, name, data, replay, env=None):
        folder = core.scratch()
        replay_file = folder / (name + ".replay")
        replay_file.write_text("data %s\n%s\n" % (data, replay))
        picture, box = folder / (name + ".ref.ppm"), folder / (name + ".box.ppm")
        self.outcome = core.run([reference_program(), "play", replay_file, picture, box],
                                "no reference picture %s" % name, env=env).splitlines()
        self.picture = pictures.read_ppm(picture)
        self.box = pictures.read_ppm(box) if box.exists() else None


def reference(name, data, replay, env=None):
    """The headless game's client area after REPLAY (its lines) in DATA."""
    return Reference(name, data, replay, env)


def references(requests, env=None):
    """Several references made side by side: REQUESTS maps a name to
    (data, replay); returns the name's Reference."""
    with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count()) as pool:
        made = {name: pool.submit(Reference, name, data, replay, env) for name, (data, replay) in requests.items()}
        return {name: future.result() for name, future in made.items()}


def extent(points, text, env=None):
    """(width, height) of the cell box that TextOut fills for TEXT in the
    game's face at POINTS."""
    width, height = core.run([reference_program(), "extent", points, text], "no extent of %r" % text,
                             env=env).split()
    return int(width), int(height)


class BoxReference:
    """The picture of an error box showing TEXT exactly, as the headless
    backend draws it for a screen of that size on a desktop with that scale
    factor, and where its parts lie in it (.icon, .button: Boxes)."""

    def __init__(self, text, name, screen=(1024, 768), scale=1):
        path = core.scratch() / (name + ".box.ppm")
        printed = core.run([reference_program(), "box", text, path, *screen, scale],
                           "no reference picture of the box showing %r" % text)
        parts = {line.split()[0]: Box(*map(int, line.split()[1:])) for line in printed.splitlines()}
        self.picture, self.icon, self.button = pictures.read_ppm(path), parts["icon"], parts["button"]

    def ok_point(self):
        """The middle of the OK button, in box pixels."""
        return (self.button.left + self.button.right) // 2, (self.button.top + self.button.bottom) // 2


# --- Eleven stages and the closing screen ----------------------------------------------
# Stage k (0 to 10) has a goal at (10, 10) of radius 10 + k, which the ball
# at the origin touches at once (14 < 15 + k), and one planet in the ball's
# column, which never pulls: each clears in its first step and each looks
# different, so every cleared stage shows which file was read.
@functools.lru_cache(maxsize=None)
def stage_files():
    """The game's stage files in playing order, without .txt, as the stage
    tool gives them."""
    names = core.run([stage_tool(), "names"], "kelvaro-stage names").split()
    return [name[:-len(".txt")] for name in names]


def write_eleven_stages(folder):
    """The background and the eleven stage files."""
    Path(folder).mkdir(parents=True, exist_ok=True)
    with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count()) as pool:
        jobs = [pool.submit(write_background, Path(folder) / "Bk.bmp")]
        jobs += [pool.submit(write_stage, Path(folder) / (name + ".txt"), (10, 10, 10 + k),
                             (0, 100 + 25 * k, 10, k % 2)) for k, name in enumerate(stage_files())]
        for job in jobs:
            job.result()


def eleven_references(folder):
    """The headless game's pictures of each cleared stage ("cleared0" to
    "cleared10") and of the closing screen ("closing"), when a press at the
    playfield's middle leaves each screen."""
    mx, my = LAYOUT.field.width // 2, LAYOUT.field.height // 2
    requests, presses = {}, "press 0 %d %d" % (mx, my)
    stages = len(stage_files())
    for k in range(stages):
        requests["cleared%d" % k] = (folder, "%s\nframes %d\nexpect state gsComplete\nexpect stage %d" % (
            presses, 40 * k + 35, k))
        presses += "\npress %d %d %d" % (40 * k + 40, mx, my)
    requests["closing"] = (folder, "%s\nframes %d\nexpect state gsAllClear\nexpect stage %d" % (
        presses, 40 * stages + 10, stages))
    return references(requests)


def clear_eleven_stages(wid, made, seconds=10):
    """A click leaves the title, each stage as headless when cleared, a click
    for the next, up to the closing screen (waited for SECONDS); returns the
    snapshot of the closing screen."""
    x11.click(wid, *LAYOUT.middle(), 1)
    for k, name in enumerate(stage_files()):
        pictures.wait_picture(wid, made["cleared%d" % k].picture, "stage %d cleared (%s.txt)" % (k + 1, name), 15)
        x11.click(wid, *LAYOUT.middle(), 1)
    return pictures.wait_picture(wid, made["closing"].picture, "the closing screen", seconds)


# --- The crash screen -------------------------------------------------------------------
def crash_screen(shot, ref, caption):
    """None when SHOT is a crash screen, else what is wrong: the bar field
    everywhere but under the "Bomb!!" box (CAPTION, its cell box's size, as
    extent(30, "Bomb!!") gives it), which, like the band, must be the headless
    game's REF pixel for pixel; every cell's visible pixels a bar of height 0
    to 4 (grey rows at the top, those of 3 and 4 hollow), the fifth row
    black, and all five heights present."""
    field, (box_w, box_h), grey = LAYOUT.field, caption, 0xAAAAAA
    under_box = lambda x, y: x < box_w and y < box_h
    for y in range(LAYOUT.client[1]):
        for x in range(LAYOUT.client[0]):
            fx, fy = LAYOUT.field_of(x, y)
            if (x, y) not in field or under_box(fx, fy):
                if shot.colour(x, y) != ref.colour(x, y):
                    return "client (%d, %d) is 0x%06X, the headless game shows 0x%06X" % (
                        x, y, shot.colour(x, y), ref.colour(x, y))

    def bar(r, cx, cy):  # the colour of cell pixel (cx, cy) for a bar of height r
        if cy >= r:
            return 0
        return grey if cy in (0, r - 1) or cx in (0, 9) else 0

    heights = set()
    for j in range(field.height // 5):
        for i in range(field.width // 10):
            visible = [(cx, cy) for cy in range(5) for cx in range(10) if not under_box(10 * i + cx, 5 * j + cy)]
            if not visible:
                continue
            got = {(cx, cy): shot.colour(*LAYOUT.client_of(10 * i + cx, 5 * j + cy)) for cx, cy in visible}
            fits = [r for r in range(5) if all(got[p] == bar(r, *p) for p in visible)]
            if not fits:
                return "cell (%d, %d) at playfield (%d, %d) is no bar: %s" % (i, j, 10 * i, 5 * j, " ".join(
                    "%06X" % got[p] for p in sorted(visible, key=lambda p: (p[1], p[0]))))
            if len(visible) == 50:
                heights.add(fits[0])
    if heights != set(range(5)):
        return "bar heights seen: %s" % sorted(heights)
    if 0x0000FF not in [shot.colour(*LAYOUT.client_of(x, y)) for y in range(box_h) for x in range(box_w)]:
        return "no red Bomb!!"
    return None


def wait_crash_screen(wid, ref, caption, seconds, other_than=None):
    """Waits until the window shows a crash screen (another one than
    OTHER_THAN when given); returns its snapshot."""
    shots = []

    def shown():
        shots.append(pictures.snapshot(wid, "crash"))
        return (other_than is None or shots[-1] != other_than) and crash_screen(shots[-1], ref, caption) is None

    if not core.wait_until(seconds, shown):
        what = "another crash screen" if other_than is not None else "a crash screen"
        wrong = crash_screen(shots[-1], ref, caption) or "the same picture as before"
        core.fail("no %s within %g s: %s" % (what, core.stretched(seconds), wrong))
    return shots[-1]
