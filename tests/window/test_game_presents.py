#!/usr/bin/env python3
"""What the game puts on the screen, counted by the X server (present_counter
reads its DAMAGE reports of the game window):
  - a screen that does not change (the title) is presented once and then
    not again: no present in a second;
  - an exposure on that still screen is repainted at once, and the frame
    after it shows the title again, pixel for pixel;
  - in play, one present a frame, each only the ball's old and new box,
    never the whole playfield;
  - started where no D-Bus session is named or found, the game starts no
    dbus-launch (a stand-in on PATH would note it).
Figures (presents, rectangles, the largest one) are printed on the "ok" lines."""
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from windowtest import core, game, pictures, x11  # noqa: E402
from windowtest.core import assert_eq, fail, ok  # noqa: E402
from windowtest.layout import LAYOUT  # noqa: E402

counter = core.built("tests/window/present_counter")
core.start_xvfb()
folder = core.scratch()

# A stage whose ball swings between two places for good, moving in every
# frame: four attracting planets and one repelling one hold it there.
swing = folder / "swing"
swing.mkdir()
game.write_background(swing / "Bk.bmp")
game.write_stage(swing / "St2.txt", (385, 385, 10), (81, 234, 12, 0), (158, 269, 10, 1), (145, 218, 10, 1),
                 (214, 99, 12, 1), (91, 195, 10, 1))
title = game.reference("title", swing, "frames 2")

# A stand-in for dbus-launch, found on PATH before any real one would be.
(folder / "bin").mkdir()
stand_in = folder / "bin" / "dbus-launch"
stand_in.write_text('#!/bin/sh\ntouch "%s/dbus-launched"\nexit 1\n' % folder)
stand_in.chmod(0o755)


playing = core.start("game", [game.game()], cwd=swing, unset=("DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR"),
                     env={"PATH": "%s:%s" % (folder / "bin", os.environ["PATH"])})
wid = x11.wait_window("Kelvaro")
pictures.wait_picture(wid, title.picture, "the title")
if (folder / "dbus-launched").exists():
    fail("the game started dbus-launch")
ok("no D-Bus session named or found: no dbus-launch started")

# --- A still screen ----------------------------------------------------------------
presents, rects, _, _ = x11.count_presents(wid, 1)
assert_eq(presents, 0, "presents in a second of the title")
ok("the title, still: %d presents in a second" % presents)

# --- An exposure on it ----------------------------------------------------------------
# xmessage, put over the playfield without a window manager, then gone: the
# game is told to repaint what it uncovered.
counting = subprocess.Popen([str(counter), str(wid), "1.5"], stdout=subprocess.PIPE, text=True)
subprocess.run(["xmessage", "-geometry", "300x260+350+180", "-timeout", "1", "cover"],
               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
pictures.wait_picture(wid, title.picture, "the title after the exposure", 1)
report, _ = counting.communicate(timeout=core.stretched(10))
if counting.returncode != 0:
    fail("present_counter could not watch the exposure")
presents, _, width, height = x11.presents_of(report)
if presents < 2:
    fail("%d presents around the exposure, expected the repaint and the next frame" % presents)
ok("an exposure of the still title: repainted at once, the title back pixel for pixel (%d presents, largest %dx%d)"
   % (presents, width, height))

# --- Play ------------------------------------------------------------------------------
# Once "Ready?" has run out (30 frames), the ball moves in every frame.
x11.click(wid, *LAYOUT.middle(), 1)
time.sleep(2.5)
presents, rects, width, height = x11.count_presents(wid, 2)
# 50 ms frames: 40 in two seconds, fewer when the machine is slow.
if not 30 <= presents <= 41:
    fail("%d presents in 2 s of play, expected one a frame" % presents)
if rects > 2 * presents:
    fail("%d rectangles in %d presents" % (rects, presents))
if width * height > 30 * 30:
    fail("a present of %dx%d in play, more than the ball's boxes" % (width, height))
ok("play: %d presents in 2 s, %d rectangles, the largest %dx%d" % (presents, rects, width, height))

playing.stop()
