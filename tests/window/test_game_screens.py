#!/usr/bin/env python3
"""The screens of a crash and of the game's end in a real window, with stages
made here. The crash screen: grey bars in cells of 10 x 5 whose fifth row
stays black, new bars in every frame, "Bomb!!" in red on its black box
exactly as the headless game draws it. The closing screen, reached through
eleven stages that each clear in their first step: every cleared stage and
the closing screen as the headless game composes them, its Japanese lines
drawn as real glyphs, and presses there change nothing. A retry that cannot
read its stage file stays on the crash screen."""
import concurrent.futures
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from windowtest import core, game, pictures, x11  # noqa: E402
from windowtest.core import assert_eq, fail, ok  # noqa: E402
from windowtest.game import BoxReference  # noqa: E402
from windowtest.layout import LAYOUT  # noqa: E402

core.start_xvfb()
folder = core.scratch()
mx, my = LAYOUT.field.width // 2, LAYOUT.field.height // 2

# --- Data for the closing screen ------------------------------------------------
# The headless pictures of the eleven stages are made side by side while the
# crash screen is tested.
background = concurrent.futures.ThreadPoolExecutor(max_workers=1)
eleven = folder / "eleven"
eleven_made = background.submit(lambda: game.write_eleven_stages(eleven) or game.eleven_references(eleven))

# --- The crash screen -------------------------------------------------------------
# One attracting planet at (30, 30), radius 20, pulls the ball by (2, 2) a
# step; at (14, 14) the rounded distance is 23, below 20 + 5: a crash in the
# seventh step. The goal lies far off.
crash = folder / "crash"
crash.mkdir()
game.write_background(crash / "Bk.bmp")
game.write_stage(crash / "St2.txt", (350, 350, 10), (30, 30, 20, 1))

crashed = game.reference("crashed", crash, "press 0 %d %d\nframes 45\nexpect state gsBomb\nexpect ball 14 14" % (mx, my))
retried = game.reference("retried", crash, "press 0 %d %d\npress 45 %d %d\nframes 46\nexpect state gsReady\n"
                         "expect ball 0 0" % (mx, my, mx, my))
bomb_caption = game.extent(30, "Bomb!!")  # its black box

playing = core.start("crash", [game.game()], cwd=crash, env={"LC_ALL": "C"})
wid = x11.wait_window("Kelvaro")
x11.click(wid, *LAYOUT.middle(), 1)
first = game.wait_crash_screen(wid, crashed.picture, bomb_caption, 10)
ok("crash screen: grey bars of heights 0 to 4, fifth rows black, Bomb!! as headless")

# New bars in every frame: a later picture is a crash screen too, another one.
game.wait_crash_screen(wid, crashed.picture, bomb_caption, 5, other_than=first)
ok("the bar field changes from frame to frame")

# A click retries: the stage is read again, the ball back at (0, 0), "Ready?".
x11.click(wid, *LAYOUT.middle(), 1)
pictures.wait_picture(wid, retried.picture, "Ready? for the retried stage")
ok("a click on the crash screen retries the stage")

# The retry reads the stage again before it starts the countdown, so a stage
# file cut short meanwhile leaves the game on the crash screen once its box
# is dismissed: never the aqua "Ready?" (which no crash screen and no
# background here holds; where the box lay, the background shows until the
# next frame), and crash screens after it.
game.wait_crash_screen(wid, crashed.picture, bomb_caption, 10)
(crash / "St2.txt").write_bytes((crash / "St2.txt").read_bytes()[:100])
x11.click(wid, *LAYOUT.middle(), 1)
box = x11.wait_box("Kelvaro", wid)
pictures.wait_picture(box, BoxReference("ファイルの末尾以降を読み込みました.", "short_stage").picture,
                      "the box of the short stage file")
x11.dismiss_box(box)
x11.wait_gone(box)
field = LAYOUT.field
if not core.stays_true(2, lambda: 0xFFFF00 not in pictures.snapshot(wid, "after_retry").colours(
        field.left, field.top, field.right, field.bottom)):
    fail("after the box of a retry that could not read the stage the window showed Ready?")
game.wait_crash_screen(wid, crashed.picture, bomb_caption, 5)
ok("a retry whose stage file was cut short: its box, then the crash screen stays, no Ready?")
playing.stop()

# --- Eleven stages and the closing screen -------------------------------------
made = eleven_made.result()
playing = core.start("eleven", [game.game()], cwd=eleven, env={"LC_ALL": "C"})
wid = x11.wait_window("Kelvaro")
shot = game.clear_eleven_stages(wid, made)
ok("eleven stages cleared one after the other, then the closing screen, each as headless")

# Lines 2 to 4 mix Japanese into their text (line 4 is nothing else). A
# face without the glyphs leaves them out or draws the same empty box for
# each; real glyphs give yellow strokes that differ from column to column.
yellow = 0x00FFFF
for top in (70, 90, 120):
    columns = [tuple(shot.colour(*LAYOUT.client_of(x, y)) == yellow for y in range(top, top + 20))
               for x in range(LAYOUT.field.width)]
    inked = [x for x, column in enumerate(columns) if any(column)]
    if not inked:
        fail("the closing screen's Japanese lines: no yellow in the line at %d" % top)
    span = columns[min(inked):max(inked) + 1]
    if all(all(column) for column in span):
        fail("the closing screen's Japanese lines: the line at %d is a yellow rectangle" % top)
    if len(set(span)) < 12:
        fail("the closing screen's Japanese lines: the line at %d has only %d kinds of column" % (top, len(set(span))))
    if max(inked) - min(inked) + 1 < 100:
        fail("the closing screen's Japanese lines: the line at %d is %d pixels wide" % (
            top, max(inked) - min(inked) + 1))
ok("the closing screen's Japanese lines are drawn as glyphs")

# The closing screen is final: presses of any button leave it as it is.
x11.click(wid, *LAYOUT.middle(), 1)
x11.click(wid, *LAYOUT.client_of(10, 10), 3)
x11.click(wid, *LAYOUT.client_of(275, 275), 2)
time.sleep(1)
pictures.expect_same(pictures.snapshot(wid, "closing_later"), made["closing"].picture, "presses changed the closing screen")
ok("presses on the closing screen change nothing")
x11.close_window(wid)
assert_eq(playing.wait_exit(), 0, "exit status after closing the window")
