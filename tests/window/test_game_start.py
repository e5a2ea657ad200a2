#!/usr/bin/env python3
"""The game's start in a real window, with data made here: the title screen
(background band, the first stage's planets, the ball's quarter arc, the
goal, "Stage1" over the red "Kelvaro"), every pixel as the game's own code
composes it on the headless backend; and a start without Bk.bmp, whose
error box comes before the window, which then shows the window colour
around a black playfield with only the stage caption and ignores presses."""
import os
import shutil
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from windowtest import core, game, pictures, x11  # noqa: E402
from windowtest.core import assert_eq, fail, ok  # noqa: E402
from windowtest.layout import LAYOUT  # noqa: E402

core.start_xvfb()
folder = core.scratch()
field, image = LAYOUT.field, LAYOUT.image

# --- The title screen ---------------------------------------------------------
# Planet 0 attracts and lies over the title's letters, planet 1 repels,
# planet 2 reaches into the stage caption's box; the goal sits lower right.
(folder / "title").mkdir()
game.write_background(folder / "title" / "Bk.bmp")
game.write_stage(folder / "title" / "St2.txt", (330, 340, 15), (60, 40, 20, 1), (200, 220, 30, 0), (380, 12, 15, 1))

title = game.reference("title", folder / "title", "frames 3")
caption_width, caption_height = game.extent(10, "Stage1")  # its black box
assert_eq(title.outcome[0], "state gsTitle", "headless state after start-up")

playing = core.start("title", [game.game()], cwd=folder / "title", env={"LC_ALL": "C"})
wid = x11.wait_window("Kelvaro")
assert_eq(x11.geometry(wid), (*LAYOUT.place, *LAYOUT.client), "client area place and size")
shot = pictures.wait_picture(wid, title.picture, "the title screen")
ok("the title screen, every pixel as the game composes it headless")

# The same picture read against what the data says.
band = [(image.left, image.top), (field.left - 1, field.top - 1), (image.right - 1, image.top),
        (image.left, image.bottom - 1), (image.right - 1, image.bottom - 1), (200, field.top - 1), (field.right, 200),
        (field.right, field.bottom), (field.left - 1, 300), (300, image.bottom - 1)]
beyond = [(image.right, 0), (image.right, image.bottom), (0, image.bottom), (200, image.bottom), (image.right, 300)]
red, lime, blue, black = 0x0000FF, 0x00FF00, 0xFF0000, 0x000000
on_the_field = [  # playfield pixels
    # Each planet's circle touches its box at the middle of each side; inside black.
    (40, 40, red), (79, 40, red), (60, 20, red), (60, 40, black),
    (170, 220, lime), (229, 220, lime), (200, 190, lime), (200, 249, lime), (200, 220, black),
    (315, 340, blue), (344, 340, blue), (330, 325, blue), (330, 340, black),
    # The ball at (0, 0), radius 5: a quarter arc in the playfield's corner.
    (4, 0, blue), (0, 4, blue), (0, 0, black), (6, 6, black)]
pictures.check_pixels(shot, [(x, y, game.background_colour(x - image.left, y - image.top)) for x, y in band] +
                      [(x, y, LAYOUT.window_colour) for x, y in beyond] +
                      [(*LAYOUT.client_of(x, y), c) for x, y, c in on_the_field], "the title screen")


def pixels(picture, x1, y1, x2, y2):
    """The colours of a playfield box, right and bottom excluded."""
    return picture.colours(*LAYOUT.client_of(x1, y1), *LAYOUT.client_of(x2, y2))


# "Stage1" in white from (350, 0): white inside its box, nothing white anywhere else.
caption = pixels(shot, 350, 0, 350 + caption_width, caption_height)
if 0xFFFFFF not in caption:
    fail("no white Stage1 caption at (350, 0)")
if 0xFFFFFF in pixels(shot, 0, 0, 350, field.height) + pixels(shot, 350, caption_height, field.width, field.height):
    fail("white outside the stage caption box")
# Its black box hides planet 2 under it: the planet shows only below the box.
if red in caption:
    fail("planet 2 shows inside the stage caption box")
if red not in pixels(shot, 365, caption_height, 395, 27):
    fail("planet 2 missing below the stage caption box")
# "Kelvaro" in red under the first stage: red letters left of planet 0 and
# right of it, none where planet 0 covers them.
if red not in pixels(shot, 0, 0, 39, 60):
    fail("no red title letters left of planet 0")
if red not in pixels(shot, 81, 0, 180, 60):
    fail("no red title letters right of planet 0")
if red in pixels(shot, 50, 30, 70, 50):
    fail("title letters show inside planet 0")
ok("band, window colour, planet colours, ball arc, goal, Stage1 over the red title")

assert_eq(playing.stop(), 0, "exit status after a quit request")
if playing.errors():
    fail("the game wrote to standard error: " + playing.errors())

# --- Without Bk.bmp -------------------------------------------------------------
# The box comes up while the game window exists but is not shown yet: of
# the top-level windows captioned Kelvaro, one is viewable (the box) and
# one is not (the game window).
(folder / "no_background").mkdir()
shutil.copy(folder / "title" / "St2.txt", folder / "no_background")
no_background = game.reference("no_background", folder / "no_background",
                               "press 0 60 40\npress 1 200 200 right\npress 2 0 0 middle\nframes 20")
if "box ファイル Bk.bmp は開けません." not in no_background.outcome:
    fail("headless start-up without Bk.bmp: %s" % no_background.outcome)

playing = core.start("no_background", [game.game()], cwd=folder / "no_background", env={"LC_ALL": "C"})
box = x11.wait_box("Kelvaro")
map_states = lambda: sorted(x11.map_state(w) for w, _ in x11.top_level("Kelvaro"))
assert_eq(map_states(), ["IsUnMapped", "IsViewable"], "map states of the windows captioned Kelvaro while the box is open")

# The box is the one the game raises headless, pixel for pixel: the stop
# icon, the Japanese text (under the "C" locale) and the OK button.
pictures.wait_picture(box, no_background.box, "the start-up error box")
assert_eq(x11.xprop(box, "_NET_WM_NAME"), '_NET_WM_NAME(UTF8_STRING) = "Kelvaro"', "the box's caption")
time.sleep(0.5)
assert_eq(map_states(), ["IsUnMapped", "IsViewable"], "map states after the box stood open for a while")
ok("without Bk.bmp the error box comes first, the game window stays unmapped")

x11.dismiss_box(box)
x11.wait_gone(box)
wid = x11.wait_window("Kelvaro")
shot = pictures.wait_picture(wid, no_background.picture, "the window colour around a black playfield")
for y in range(LAYOUT.client[1]):
    for x in range(LAYOUT.client[0]):
        c = shot.colour(x, y)
        fx, fy = LAYOUT.field_of(x, y)
        if (x, y) not in field:
            if c != LAYOUT.window_colour:
                fail("(%d, %d) is 0x%06X, not the window colour" % (x, y, c))
        elif not (350 <= fx < 350 + caption_width and fy < caption_height):
            if c != 0:
                fail("playfield (%d, %d) is 0x%06X, not black" % (fx, fy, c))
        elif not (c in (0, 0xFFFFFF) or (c & 0xFF) == (c >> 8 & 0xFF) == (c >> 16)):
            fail("the stage caption holds 0x%06X" % c)
if 0xFFFFFF not in pixels(shot, 350, 0, 400, 20):
    fail("no Stage1")
ok("after the box: window colour, black playfield, only the Stage1 caption")

# Presses of every button on the playfield, on the origin where the bodies
# lie, on a double click: nothing changes and no box comes up. The picture
# is steady, so only a wait shows that nothing follows.
x11.click(wid, *LAYOUT.client_of(60, 40), 1)
x11.click(wid, *LAYOUT.middle(), 3)
x11.click(wid, *LAYOUT.client_of(0, 0), 2)
x11.click(wid, *LAYOUT.client_of(1, 1), 1, 2)
time.sleep(1.5)
pictures.expect_same(pictures.snapshot(wid, "after_presses"), no_background.picture,
                     "presses changed the picture of a start without Bk.bmp")
if x11.find_box("Kelvaro", wid):
    fail("a box came up after presses")
if not playing.running():
    fail("the game ended after presses")
ok("presses change nothing after a start without Bk.bmp")

x11.close_window(wid)
assert_eq(playing.wait_exit(), 0, "exit status after closing the window")
# The box was shown, so the error went nowhere else.
if playing.errors():
    fail("the game wrote to standard error: " + playing.errors())
