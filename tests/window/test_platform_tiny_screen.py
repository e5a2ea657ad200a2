#!/usr/bin/env python3
"""The window on a screen smaller than it, with a desktop scale factor of 2
asked for: window_probe (see test_platform_window.py) on a 640 x 480 screen
at Xft.dpi 192. No factor fits, so the window is exactly the unscaled one,
at its own place, running off the screen's edge; the part that shows is the
unscaled picture and takes presses as usual."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from windowtest import core, pictures, probe, x11  # noqa: E402
from windowtest.core import assert_eq, fail, ok  # noqa: E402
from windowtest.layout import LAYOUT  # noqa: E402

screen = (640, 480)
# -noreset keeps the root window's resources after xprop leaves.
core.start_xvfb("%dx%dx24" % screen, "-noreset")
x11.set_resources("Xft.dpi:\t192\n")
folder = core.scratch()
background = folder / "background.bmp"
background_size = probe.write_larger_background(background)
window = probe.Probe("probe", background, folder / "frames")
wid = x11.wait_window("Kelvaro")
assert_eq(x11.geometry(wid), (*LAYOUT.place, *LAYOUT.client), "client area on a %d x %d screen" % screen)
window.expect_line(LAYOUT.outer_line())
ok("no factor fits: the window keeps its unscaled size and place")

window.wait_frames_above(3, 10, "no frames ran")
# The screen shows the client's columns and rows up to its edges.
shot, expected = pictures.snapshot("root", "screen"), probe.client(background_size)
(left, top), shown = LAYOUT.place, (screen[0] - LAYOUT.place[0], screen[1] - LAYOUT.place[1])
wrong = [(x, y) for y in range(shown[1]) for x in range(shown[0])
         if shot.colour(left + x, top + y) != expected.colour(x, y)]
if wrong:
    fail("client pixels differ, first %r" % wrong[:5])
ok("the part on the screen is the unscaled picture")

x11.click(wid, *LAYOUT.client_of(100, 100), 1)
window.expect_line("press left 100 100")
x11.click(wid, *LAYOUT.client_of(315, 325), 3)
window.expect_line("press right 315 325")
ok("presses on the part that shows reach the playfield unscaled")
window.stop(10)
