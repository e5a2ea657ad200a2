#!/usr/bin/env python3
"""A server with two screens of different sizes (1024 x 768 and 800 x 600):
window_probe (see test_platform_window.py) opens on the screen that DISPLAY
names, at its usual place, and its error box comes up on that screen too,
laid out for it and centred over the window."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from windowtest import core, pictures, probe, x11  # noqa: E402
from windowtest.core import assert_eq, ok  # noqa: E402
from windowtest.game import BoxReference  # noqa: E402
from windowtest.layout import LAYOUT  # noqa: E402

second = (800, 600)
server = core.start_xvfb("1024x768x24", "-screen", "1", "%dx%dx24" % second)
folder = core.scratch()
background = folder / "background.bmp"
probe.write_background(background)


def game_windows_on(screen):
    """The top-level windows named Kelvaro on one screen of the server."""
    return sum('"Kelvaro"' in line for _, line in x11.top_level(display="%s.%d" % (server, screen), children=True))


for screen in (1, 0):
    os.environ["DISPLAY"] = "%s.%d" % (server, screen)
    window = probe.Probe("probe%d" % screen, background, folder / ("frames%d" % screen), env={"LC_ALL": "C"})
    wid = x11.wait_window("Kelvaro")
    assert_eq((game_windows_on(screen), game_windows_on(1 - screen)), (1, 0),
              "game windows on screen %d and on the other" % screen)
    assert_eq(x11.geometry(wid), (*LAYOUT.place, *LAYOUT.client), "the client area on screen %d" % screen)
    window.stop()
    ok("DISPLAY=%s: the window opens on screen %d at %s" % (os.environ["DISPLAY"], screen, LAYOUT.place))

# The box of the probe on screen 1: laid out for its size and over the
# window's middle.
os.environ["DISPLAY"] = server + ".1"
window = probe.Probe("box", background, folder / "frames_box", env={"LC_ALL": "C"})
wid = x11.wait_window("Kelvaro")
window.expect_line(LAYOUT.outer_line())
box = probe.open_error_box(window, wid)
assert_eq(len(x11.top_level("window_probe", server + ".1", children=True)), 1, "boxes on screen 1")
pictures.wait_picture(box, BoxReference("ファイル Bk.bmp は開けません.", "second", second).picture, "the box on screen 1")
window_centre = tuple(place + size // 2 for place, size in zip(LAYOUT.place, LAYOUT.client))
assert_eq(x11.centre(box), window_centre, "the box's centre")
x11.dismiss_box(box)
x11.wait_gone(box)
ok("the error box comes up on screen 1, laid out for it, over the window's middle")
