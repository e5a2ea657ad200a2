"""The window's layout, read from the program: window_probe, which is laid
out by the game form's own numbers, prints the client size, the window's
place, the background's and the playfield's boxes, the window colour, and
the probe's own facts (its error presses, its icons); `window_probe
pattern` writes the picture it copies into the playfield. So no test types
a size, a place or a probe colour of its own.

    from windowtest.layout import LAYOUT
    LAYOUT.field.left, LAYOUT.client, LAYOUT.client_of(200, 200)
"""
import functools
import subprocess
from dataclasses import dataclass

from . import core, pictures


@dataclass(frozen=True)
class Box:
    """A box in client pixels, right and bottom excluded."""
    left: int
    top: int
    right: int
    bottom: int

    @property
    def width(self):
        return self.right - self.left

    @property
    def height(self):
        return self.bottom - self.top

    def __contains__(self, point):
        x, y = point
        return self.left <= x < self.right and self.top <= y < self.bottom


class Layout:
    def __init__(self, text):
        self.icons = []
        facts = {}
        for line in text.splitlines():
            name, *values = line.split()
            if name == "icon":
                self.icons.append((values[0], [int(v, 16) for v in values[1:]]))
            else:
                facts[name] = [int(v, 0) for v in values]
        self.client = tuple(facts["client"])  # (width, height)
        self.place = tuple(facts["place"])  # the client area's top-left corner on the screen
        self.image = Box(*facts["image"])  # Image1, which shows the background
        self.field = Box(*facts["playfield"])  # PaintBox1
        self.window_colour = facts["window-colour"][0]
        self.error_press = tuple(facts["error-press"])  # playfield pixels of the probe's press error
        self.long_error_press = tuple(facts["long-error-press"])  # and of its long message

    def client_of(self, x, y):
        """The client pixel of playfield pixel (x, y)."""
        return x + self.field.left, y + self.field.top

    def field_of(self, x, y):
        """The playfield pixel of client pixel (x, y)."""
        return x - self.field.left, y - self.field.top

    def middle(self):
        """The client pixel in the middle of the playfield."""
        return self.client_of(self.field.width // 2, self.field.height // 2)

    def outer_line(self):
        """The probe's first line: its outer size as the form reads it
        before the window is shown, the client size."""
        return "outer %d %d" % self.client


@functools.cache
def _layout():
    probe = core.built("tests/window/window_probe")
    return Layout(subprocess.run([probe, "layout"], capture_output=True, text=True, check=True).stdout)


class _Lazy:
    """The layout, read from window_probe the first time it is used."""

    def __getattr__(self, name):
        return getattr(_layout(), name)


LAYOUT = _Lazy()


@functools.cache
def probe_pattern():
    """The picture that window_probe copies into the playfield every frame."""
    path = core.scratch() / "probe-pattern.ppm"
    core.run([core.built("tests/window/window_probe"), "pattern", path], "window_probe pattern")
    return pictures.read_ppm(path)


def client_picture(background=None, pattern=None):
    """A client area as the form composes it: in the playfield PATTERN (a
    Picture of the playfield's size) when given; elsewhere inside the image
    box the BACKGROUND picture, a (colour(x, y), width, height), where it
    reaches; the window colour beyond."""
    field, image = LAYOUT.field, LAYOUT.image
    shown = None
    if background:
        colour, width, height = background
        shown = Box(image.left, image.top, min(image.right, image.left + width), min(image.bottom, image.top + height))

    def at(x, y):
        if pattern is not None and (x, y) in field:
            return pattern.colour(x - field.left, y - field.top)
        if shown is not None and (x, y) in shown:
            return colour(x - image.left, y - image.top)
        return LAYOUT.window_colour

    return pictures.picture_of(*LAYOUT.client, at)
