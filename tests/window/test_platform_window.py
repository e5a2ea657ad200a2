#!/usr/bin/env python3
"""The platform layer in a real window: window_probe lays its window out like
the game's, shows a background picture made here and a known pattern in the
playfield, prints every press the playfield gets and raises an error for a
press at its error point. Checked here: the window's caption, place, size
and icons; the back buffer's size; every pixel of the client area; which
presses reach the playfield and where; the error box, its picture and the
frames it stops; an error at start-up, and an error where no box can be
shown. test_error_box.py looks at the box itself."""
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from windowtest import core, pictures, probe, x11  # noqa: E402
from windowtest.core import assert_eq, fail, ok  # noqa: E402
from windowtest.game import BoxReference  # noqa: E402
from windowtest.layout import LAYOUT  # noqa: E402

core.start_xvfb()
folder = core.scratch()
background = folder / "background.bmp"
background_size = probe.write_larger_background(background)
expected = probe.client(background_size)

# The probe runs under the "C" locale: the error box must still show its
# Japanese text.
window = probe.Probe("probe", background, folder / "frames", env={"LC_ALL": "C", "LANG": "C"})
wid = x11.wait_window("Kelvaro")
# The outer size is read before the window is shown: the client size.
window.expect_line(LAYOUT.outer_line())

# --- The window -------------------------------------------------------------
# Without a window manager the client area is where the window was placed.
assert_eq(x11.xdotool("getwindowname", wid).rstrip("\n"), "Kelvaro", "caption")
assert_eq(x11.geometry(wid), (*LAYOUT.place, *LAYOUT.client), "client area place and size")
hints = x11.xprop(wid, "WM_NORMAL_HINTS")
if "minimum size: %d by %d" % LAYOUT.client not in hints or "maximum size: %d by %d" % LAYOUT.client not in hints:
    fail("the window must not be resizable; size hints: " + hints)
ok("caption Kelvaro, client %dx%d at %s, fixed size" % (*LAYOUT.client, LAYOUT.place))

# Both icons reach the window manager as opaque ARGB, pixel for pixel the
# probe's: the 32 x 32 one red with a blue top-left quarter, the 16 x 16 one
# green with a blue bottom-right quarter.
icons = dict(x11.icon_images(wid))
assert_eq(sorted(icons), ["16x16", "32x32"], "icon sizes")
for size, pixels in LAYOUT.icons:
    wrong = [i for i, (got, want) in enumerate(zip(icons[size], pixels)) if got != want]
    if len(icons[size]) != len(pixels) or wrong:
        width = int(size.split("x")[0])
        fail("%s icon (%d, %d) is 0x%08X" % (size, wrong[0] % width, wrong[0] // width, icons[size][wrong[0]]))
ok("both window icons, opaque, colours in place")

# --- The picture ------------------------------------------------------------
# Every client pixel: the playfield pattern, the background elsewhere inside
# the image, the window colour beyond.
window.wait_frames_above(3, 10, "no frames ran")
pictures.expect_same(pictures.snapshot(wid, "first"), expected, "the client area")
ok("band, playfield pattern and window colour, every pixel")

# --- Presses ----------------------------------------------------------------
# xdotool buttons: 1 left, 2 middle, 3 right. The last press lies just
# beside the error press.
last_x, last_y = LAYOUT.field.width - 1, LAYOUT.field.height - 1
beside_x, beside_y = LAYOUT.error_press[0] - 1, LAYOUT.error_press[1]
for button, name, x, y in [(1, "left", 0, 0), (3, "right", last_x, 0), (2, "middle", 0, last_y),
                           (1, "left", last_x, last_y), (3, "right", 200, 137), (2, "middle", beside_x, beside_y)]:
    x11.click(wid, *LAYOUT.client_of(x, y), button)
    window.expect_line("press %s %d %d" % (name, x, y))
ok("presses of buttons 1, 2 and 3 at playfield corners and inside")

x11.click(wid, *LAYOUT.client_of(50, 60), 1, 2)
window.expect_line("press left 50 60")
window.expect_line("press left 50 60")
ok("a double click is two presses")

# Presses on the band and in the window-colour column reach nothing: the next
# line printed is that of the press made after them.
field, image = LAYOUT.field, LAYOUT.image
band = [(0, 0), (field.left - 1, 200), (200, field.top - 1), (field.right, 300), (300, field.bottom),
        (image.right, image.bottom), (field.left - 1, field.top - 1), (field.right, field.bottom)]
for spot in band:
    x11.click(wid, *spot, 1)
    x11.click(wid, *spot, 3)
x11.click(wid, *LAYOUT.client_of(100, 100), 2)
window.expect_line("press middle 100 100")
ok("presses on the band reach nothing")

# While the left button, pressed on the playfield, is held, presses of other
# buttons anywhere on the screen reach the playfield, relative to it.
x11.move_pointer(wid, *LAYOUT.client_of(100, 100))
x11.button_down(1)
window.expect_line("press left 100 100")
x11.move_pointer(wid, *LAYOUT.client_of(675, 275))
x11.click(wid, *LAYOUT.client_of(675, 275), 3)
window.expect_line("press right 675 275")
x11.click(wid, *LAYOUT.client_of(-225, -75), 2)
window.expect_line("press middle -225 -75")
x11.click(wid, *LAYOUT.client_of(-15, -15), 3)
window.expect_line("press right -15 -15")
x11.button_up(1)
# Released: the band is the band again.
x11.click(wid, *LAYOUT.client_of(-15, -15), 3)
x11.click(wid, *LAYOUT.client_of(101, 102), 3)
window.expect_line("press right 101 102")
ok("the held left button keeps the pointer, outside the window too")

# --- The error box ----------------------------------------------------------
# The box of a press error: caption = the program's title, text with a full
# stop, in Japanese. No frame runs while it is open; presses on the game
# window meanwhile are dropped. The box, icon, text and button, is the
# picture the headless backend draws for the same text, pixel for pixel
# (under the "C" locale too).
box_picture = BoxReference("ファイル Bk.bmp は開けません.", "bk_missing").picture


def check_error_box(box, what):
    before = window.frames()
    x11.click(wid, *LAYOUT.client_of(50, 50), 1)
    x11.click(wid, *LAYOUT.client_of(50, 50), 3)
    time.sleep(1)
    assert_eq(window.frames(), before, "frames while the box of %s is open" % what)
    pictures.wait_picture(box, box_picture, "the box of " + what)
    x11.dismiss_box(box)
    x11.wait_gone(box)
    window.wait_frames_above(before, 5, "frames did not go on after the box of " + what)


check_error_box(probe.open_error_box(window, wid), "a middle press")
ok("error box of a middle press: its picture, frames stopped until dismissed")

# A left press that raises: the left button is released while the box is
# open, and that release must not leave the playfield holding the pointer.
x11.move_pointer(wid, *probe.error_point())
x11.button_down(1)
window.expect_line(probe.error_line("left"))
box = x11.wait_box("window_probe", wid)
x11.button_up(1)
x11.dismiss_box(box)
x11.wait_gone(box)
x11.click(wid, *LAYOUT.client_of(-15, -15), 3)
x11.click(wid, field.right + 5, 200, 2)
x11.click(wid, *LAYOUT.client_of(105, 115), 1)
window.expect_line("press left 105 115")
ok("after the box of a left press, presses during the box dropped and the band is the band")

# The box lay over the middle of the window; once it is gone the window is
# whole again, every pixel as before.
window.wait_frames_above(window.frames() + 2, 5, "frames stopped")
pictures.expect_same(pictures.snapshot(wid, "after_box"), expected, "the client area after the box")
ok("the window is whole again after the box")

# --- Quitting ---------------------------------------------------------------
# SIGTERM reaches the program as the game's own quit request.
assert_eq(window.stop(), 0, "exit status after a quit request")
if window.program.errors():
    fail("the probe wrote to stderr: " + window.program.errors())
ok("a quit request ends the loop")

# --- An error before the window is shown ------------------------------------
# Without its background picture the probe's start-up fails: the box comes
# up before the window is shown and before any frame; once it is dismissed
# the window shows the window colour where the picture would be.
no_picture = folder / "no_picture"
no_picture.mkdir()
startup = probe.Probe("startup", "Bk.bmp", "frames", cwd=no_picture, env={"LC_ALL": "C", "LANG": "C"})
box = x11.wait_box("window_probe")
if x11.visible_windows("Kelvaro"):
    fail("the window is shown while the start-up error box is open")
if startup.frames_file.exists():
    fail("a frame ran while the start-up error box was open")
pictures.wait_picture(box, box_picture, "the box of the start-up")
x11.dismiss_box(box)
wid = x11.wait_window("Kelvaro")
startup.wait_frames_above(3, 10, "no frames ran after the start-up error")
pictures.expect_same(pictures.snapshot(wid, "startup"), probe.client((0, 0)), "the client area after a start-up error")
ok("a start-up error box comes before the window, which then shows the window colour")

# The close box ends the program.
x11.close_window(wid)
assert_eq(startup.program.wait_exit(), 0,
          "exit status after closing the window (its standard error: %s)" % startup.program.errors())
ok("closing the window ends the program")

# --- No box at all ----------------------------------------------------------
# Only where a test names SDL's dummy driver does the probe run without a
# window; it says so, and an error goes to standard error as "caption: text",
# and the program goes on.
environment = dict(os.environ, SDL_VIDEODRIVER="dummy", LC_ALL="C")
environment.pop("DISPLAY")
dummy = subprocess.run(["timeout", "2", probe.program(), "Bk.bmp", "frames_without_display"], cwd=no_picture,
                       env=environment, stdin=subprocess.DEVNULL, capture_output=True, text=True)
assert_eq(dummy.stderr.rstrip("\n"), 'Kelvaro: no window: SDL_VIDEODRIVER asks for "dummy", which shows nothing\n'
          "window_probe: ファイル Bk.bmp は開けません.", "standard error on the dummy driver")
if int((no_picture / "frames_without_display").read_text()) <= 3:
    fail("no frames ran on the dummy driver")
ok("on the dummy driver the probe says so, and the error goes to standard error")
