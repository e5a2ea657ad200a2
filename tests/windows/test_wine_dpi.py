#!/usr/bin/env python3
"""Kelvaro.exe on a screen of 192 DPI (Windows' 200 % display scaling), in a
Wine prefix of its own whose LogPixels is 192: the game, DPI-aware by its
manifest, takes the whole-number factor 2 from the monitor's DPI, as the X11
desktop's Xft.dpi gives it. The client area is doubled with every 2 x 2 block
one pixel of the 96-DPI picture (nearest-neighbour, nothing smoothed), the
outer corner lies at the doubled place, Windows reports the window
per-monitor DPI-aware, and presses at window pixel (x, y) act at client
pixel (x div 2, y div 2): a press that leaves the title and one that flips a
planet, each matched against the Linux build's headless game.

Started by test_wine_dpi.sh, which sets up and starts the Wine server of
that prefix. Needs KELVARO_BUILD_DIR (the Linux build: window_reference) and
KELVARO_WINDOWS_BUILD_DIR (the Windows build)."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "window"))
from windowtest import core, game, pictures, wine, x11  # noqa: E402
from windowtest.core import assert_eq, ok  # noqa: E402
from windowtest.layout import LAYOUT  # noqa: E402

# A screen on which the doubled window fits.
core.start_xvfb("1600x1200x24")
mx, my = LAYOUT.field.width // 2, LAYOUT.field.height // 2
doubled = lambda name, replay: pictures.scaled(game.reference(name, still, replay).picture, 2)

# Planet 0 attracts at (10, 150), planet 1 repels at (10, 300); both lie in
# the ball's column and never pull, and the goal is far off.
still = core.scratch() / "still"
still.mkdir()
game.write_background(still / "Bk.bmp")
game.write_stage(still / "St2.txt", (350, 350, 10), (0, 150, 20, 1), (0, 300, 20, 0))
playing = wine.start_game("scaled", still)
wid = x11.wait_window("Kelvaro", 30)
window = wine.ask("window", "Kelvaro", must=True).splitlines()
assert_eq(window[-1], "client %d %d" % tuple(2 * v for v in LAYOUT.client), "the client size at 192 DPI")
assert_eq(window[0].split()[:2], [str(2 * v) for v in LAYOUT.place], "the outer corner at 192 DPI")
assert_eq(wine.ask("awareness", "Kelvaro", must=True).rstrip("\n"), "per-monitor", "the window's DPI awareness")
pictures.wait_picture(wid, doubled("title", "frames 3"), "the title screen doubled", 20)
ok("at 192 DPI: a per-monitor aware window of %d x %d at %s, every 2 x 2 block one pixel of the title screen" % (
    2 * LAYOUT.client[0], 2 * LAYOUT.client[1], tuple(2 * v for v in LAYOUT.place)))

# The window pixel one past the doubled middle is client (x div 2, y div 2):
# the playfield's middle; one past the doubled (10, 150) is planet 0.
# Unmapped, it would miss the planet.
x11.click(wid, *(2 * v + 1 for v in LAYOUT.middle()), 1)
presses = "press 0 %d %d" % (mx, my)
pictures.wait_picture(wid, doubled("play", presses + "\nframes 40"), "play after a press on the doubled title", 15)
x11.click(wid, *(2 * v + 1 for v in LAYOUT.client_of(10, 150)), 1)
pictures.wait_picture(wid, doubled("flipped", presses + "\npress 40 10 150\nframes 41"),
                      "planet 0 flipped by a press on its doubled picture", 10)
ok("presses at window (x, y) act at client (x div 2, y div 2): the title left, planet 0 flipped")
wine.close_game(playing)
