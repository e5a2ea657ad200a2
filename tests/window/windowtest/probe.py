"""window_probe (tests/window/window_probe.cpp): a window laid out like the
game's on the platform layer alone. It shows a background made here and its
own pattern in the playfield, writes the number of frames so far to a file,
prints "press BUTTON X Y" for every press that reaches the playfield and
raises an error for a press at its error points (LAYOUT.error_press, and
LAYOUT.long_error_press for the text of its message file)."""
from pathlib import Path

from . import core, pictures, x11
from .layout import LAYOUT, client_picture, probe_pattern


def program():
    return core.built("tests/window/window_probe")


def background_colour(x, y):
    """The probe tests' background: every pixel has its own colour."""
    return ((x + y) & 255) << 16 | ((y * 7) & 255) << 8 | ((x * 3) & 255)


def write_background(path, width=None, height=None, colour=background_colour):
    """A 24-bit background, as large as the image that shows it unless
    told otherwise."""
    width = LAYOUT.image.width if width is None else width
    height = LAYOUT.image.height if height is None else height
    pictures.write_bmp(path, width, height, colour)
    return width, height


def write_larger_background(path):
    """A background a little larger than the image, so the picture must be
    cut off at the image's box and the window colour show beyond it."""
    return write_background(path, LAYOUT.image.width + 3, LAYOUT.image.height + 2)


def client(background_size, pattern=True):
    """The probe's client area over a background of that size made by
    write_background: the pattern in the playfield (unless not), the
    background elsewhere where it reaches, the window colour beyond."""
    return client_picture((background_colour, *background_size), probe_pattern() if pattern else None)


class Probe:
    """The probe started as NAME with a background, a frame file and, when
    given, a message file; in CWD, with ENV added and the names in UNSET
    removed when given, after COMMAND_PREFIX (["env", "--default-signal=INT"])."""

    def __init__(self, name, background, frames, message=None, cwd=None, env=None, unset=(), command_prefix=()):
        arguments = [background, frames] + ([message] if message else [])
        self.frames_file = Path(cwd or ".") / frames
        self.program = core.start(name, [*command_prefix, program(), *arguments], cwd=cwd, env=env, unset=unset)
        self.pid = self.program.pid

    def frames(self):
        try:
            return int(self.frames_file.read_text())
        except (FileNotFoundError, ValueError):
            return 0

    def wait_frames_above(self, count, seconds, message):
        if not core.wait_until(seconds, lambda: self.frames() > count):
            core.fail(message)

    def expect_line(self, text, seconds=5):
        self.program.expect_line(text, seconds)

    def stop(self, seconds=5):
        return self.program.stop(seconds)


def error_point(scale=1):
    """The window pixel of the probe's error press."""
    x, y = LAYOUT.client_of(*LAYOUT.error_press)
    return x * scale, y * scale


def error_line(button):
    return "press %s %d %d" % (button, *LAYOUT.error_press)


def open_error_box(program, wid, scale=1, caption="window_probe"):
    """Raises the probe's short error with a middle press on its window WID
    drawn at SCALE, after which PROGRAM (a Probe, or the probe under another
    name as a core.Program) prints the press; returns the box, captioned with
    the program's title."""
    x11.click(wid, *error_point(scale), 2)
    program.expect_line(error_line("middle"))
    return x11.wait_box(caption, wid)
