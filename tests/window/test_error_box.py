#!/usr/bin/env python3
"""The error box in a real window, raised by window_probe's error presses:
its picture against the one the headless backend draws (icon, text,
button), its caption and what it tells the window system (a modal dialog
of the game window, centred over it); every way that dismisses it and the
ways that must not; the game window repainting while it is open; a long
message wrapped to the screen; SIGTERM and SIGINT with a box open, and
SIGKILL, which must leave no window and no process behind."""
import os
import shutil
import signal
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from windowtest import core, pictures, probe, x11  # noqa: E402
from windowtest.core import assert_eq, fail, ok  # noqa: E402
from windowtest.game import BoxReference  # noqa: E402
from windowtest.layout import LAYOUT  # noqa: E402

screen = (1024, 768)
core.start_xvfb("%dx%dx24" % screen)
folder = core.scratch()

# A background that fills the image exactly, so a repaint shows it
# everywhere but beyond the image.
background = folder / "background.bmp"
background_size = probe.write_background(background)
# A message far too long for one line: words, a paragraph break, and a run
# of Japanese without spaces that must break between its characters.
long_text = "Cannot read " + " ".join("stage%d.txt" % i for i in range(120)) + ".\n" + "ファイルは開けません" * 40 + "."
(folder / "long.txt").write_text(long_text)
game_centre = tuple(place + size // 2 for place, size in zip(LAYOUT.place, LAYOUT.client))


def start_probe(name="probe"):
    """A background job of a script starts with SIGINT ignored; the probe
    gets it back as the default, as from a terminal."""
    started = probe.Probe(name, background, folder / "frames", folder / "long.txt", env={"LC_ALL": "C"},
                          command_prefix=["env", "--default-signal=INT"])
    wid = x11.wait_window("Kelvaro")
    started.expect_line(LAYOUT.outer_line())
    return started, wid


window, wid = start_probe()
window.wait_frames_above(2, 10, "no frames ran")

# --- The picture and the window -----------------------------------------------
short = BoxReference("ファイル Bk.bmp は開けません.", "short")
box = probe.open_error_box(window, wid)
shot = pictures.wait_picture(box, short.picture, "the box")
# Read on its own too: a red disc with a white middle, dark text right of
# it on white, and a button in the band below whose border is the focus
# blue, where the layout puts the button.
width, height = shot.size
pixels = [(x, y, shot.colour(x, y)) for y in range(height) for x in range(width)]
red = [(x, y) for x, y, c in pixels if c == 0x2311E8]
if len(red) <= 500:
    fail("no stop icon: %d red pixels" % len(red))
left, right = min(x for x, _ in red), max(x for x, _ in red)
top, bottom = min(y for _, y in red), max(y for _, y in red)
if (right - left + 1, bottom - top + 1) != (short.icon.width, short.icon.height):
    fail("the disc is not %d pixels across" % short.icon.width)
if shot.colour((left + right) // 2, (top + bottom) // 2) != 0xFFFFFF:
    fail("no white cross in the disc")
dark = lambda c: max(c & 255, c >> 8 & 255, c >> 16) < 0x60
text = [x for x, y, c in pixels if dark(c) and x > right + 4 and y < bottom + 10]
if not text or max(text) - min(text) <= 150:
    fail("no text line right of the icon")
blue = [(x, y) for x, y, c in pixels if c == 0xD77800]
if not blue:
    fail("no focus border")
bx1, bx2 = min(x for x, _ in blue), max(x for x, _ in blue)
by1, by2 = min(y for _, y in blue), max(y for _, y in blue)
button = short.button
if (bx1, by1, bx2 + 1, by2 + 1) != (button.left, button.top, button.right, button.bottom):
    fail("the button's border is %dx%d at (%d, %d), the layout's button %dx%d at (%d, %d)" % (
        bx2 - bx1 + 1, by2 - by1 + 1, bx1, by1, button.width, button.height, button.left, button.top))
if by1 <= bottom:
    fail("the button is not below the icon")
if not any(dark(shot.colour(x, y)) for x in range(bx1 + 2, bx2 - 1) for y in range(by1 + 2, by2 - 1)):
    fail("no label on the button")
if shot.colour(1, 1) != 0xFFFFFF or shot.colour(1, height - 2) != 0xF0F0F0:
    fail("panel and band colours")
ok("the box's icon, text and button, pixel for pixel as drawn headless")

assert_eq(x11.xprop(box, "_NET_WM_NAME"), '_NET_WM_NAME(UTF8_STRING) = "window_probe"', "caption")
assert_eq(x11.xprop(box, "_NET_WM_WINDOW_TYPE"), "_NET_WM_WINDOW_TYPE(ATOM) = _NET_WM_WINDOW_TYPE_DIALOG",
          "window type")
assert_eq(x11.xprop(box, "_NET_WM_STATE"), "_NET_WM_STATE(ATOM) = _NET_WM_STATE_MODAL", "window state")
assert_eq(x11.xprop(box, "WM_TRANSIENT_FOR"), "WM_TRANSIENT_FOR(WINDOW): window id # " + x11.hex_id(wid),
          "transient for")
assert_eq(x11.centre(box), game_centre, "the box's centre (the game window's is %d, %d)" % game_centre)
assert_eq(core.children_of(window.pid), [], "processes the probe started for its box")
x11.dismiss_box(box)
x11.wait_gone(box)
ok("caption window_probe; a modal dialog transient for the game window, centred on it; no process of its own")

# --- Dismissing ----------------------------------------------------------------
for way in ["Return", "KP_Enter", "space", "Escape", "click", "close_box"]:
    box = probe.open_error_box(window, wid)
    before = window.frames()
    if way == "click":
        x11.click(box, *short.ok_point(), 1)
    elif way == "close_box":
        x11.close_window(box)
    else:
        x11.press_key(box, way)
    x11.wait_gone(box, 5)
    window.wait_frames_above(before, 5, "frames did not go on after dismissing with " + way)
ok("Return, keypad Enter, Space, Escape, a click on OK and the close box dismiss it; frames go on")

box = probe.open_error_box(window, wid)
before = window.frames()
x11.press_key(box, "a")
x11.press_key(box, "Tab")
x11.click(box, *short.ok_point(), 3)
x11.click(box, 5, 5, 1)
# Pressed on OK, released beside it: no click.
x11.move_pointer(box, *short.ok_point())
x11.button_down(1)
x11.move_pointer(box, 5, 5)
x11.button_up(1)
# The game window's close box waits for the box.
x11.close_window(wid)
time.sleep(0.7)
if not x11.exists(box):
    fail("the box went without being dismissed")
if not window.program.running():
    fail("closing the game window under the box ended the probe")
assert_eq(window.frames(), before, "frames while the box is open")
ok("other keys, other buttons, clicks beside OK and the game window's close box leave it open")

# --- The game window repaints while the box is open ------------------------------
# Moved off the window, the box uncovers the playfield, which then shows the
# background picture as any repaint does; no frame runs.
x11.xdotool("windowmove", box, 760, 600)
time.sleep(0.5)
pictures.expect_same(pictures.snapshot(wid, "repainted"), probe.client(background_size, pattern=False),
                     "the repainted window")
assert_eq(window.frames(), before, "frames while the box is open")
x11.dismiss_box(box)
x11.wait_gone(box)
ok("uncovered while the box is open, the window repaints (background over the playfield), no frame runs")

# --- Keys held from before, keys where the focus follows the pointer ----------------
# With key repeat on (the first repeat 250 ms after a press), a dismissing
# key pressed 0.2 s before the box shows and released 0.8 s after it has
# repeated in the box all that time: it dismisses nothing, whether the
# game window took the press or no window did. Pressed again, it dismisses
# the box.
x11.key_repeat(250, 30)
# key, the window that has the focus when the key goes down
for key, focus in [("Return", wid), ("space", wid), ("Return", "none")]:
    x11.move_pointer(wid, *probe.error_point())
    x11.focus_to(focus)
    box = x11.hold_key(key, lambda: probe.open_error_box(window, wid))
    x11.stays_open(box)
    x11.press_key(box, key)
    x11.wait_gone(box, 5)
ok("Return and Space held from before the box (pressed in the game window or in none): no dismissal; "
   "pressed again: dismissed")

# Once the focus follows the pointer (PointerRoot, as when a window manager
# dies), the box takes keys while the pointer is over it.
box = probe.open_error_box(window, wid)
x11.focus_to("pointer")
x11.move_pointer(box, 20, 20)
x11.key("Return")
x11.wait_gone(box, 5)
ok("with the focus following the pointer, Return over the box dismisses it")

# --- A long message --------------------------------------------------------------
x11.click(wid, *LAYOUT.client_of(*LAYOUT.long_error_press), 1)
window.expect_line("press left %d %d" % LAYOUT.long_error_press)
box = x11.wait_box("window_probe", wid)
pictures.wait_picture(box, BoxReference(long_text, "long").picture, "the long message's box")
bx, by, bw, bh = x11.geometry(box)
if bx < 0 or by < 0 or bx + bw > screen[0] or by + bh > screen[1]:
    fail("the box runs off the %d x %d screen: %d x %d at (%d, %d)" % (*screen, bw, bh, bx, by))
if bw > screen[0] * 3 // 4:
    fail("the box is %d pixels wide, more than three quarters of the screen" % bw)
if bh <= 200:
    fail("the long message was not wrapped: the box is %d pixels high" % bh)
x11.dismiss_box(box)
x11.wait_gone(box)
ok("a long message wraps into a %d x %d box that stays on the screen, as drawn headless" % (bw, bh))

# --- Signals ---------------------------------------------------------------------
# SIGTERM and SIGINT end the program at once with a box open, as they do
# without one; the window goes with it.
window.stop()
for name, number in [("TERM", signal.SIGTERM), ("INT", signal.SIGINT)]:
    window, wid = start_probe("probe_" + name)
    box = probe.open_error_box(window, wid)
    began = time.monotonic()
    window.program.signal(number)
    while window.program.running():  # polled every 5 ms for a figure finer than wait_until's tenths
        if time.monotonic() - began >= 2:
            fail("SIG%s with a box open did not end the probe within 2 s" % name)
        time.sleep(0.005)
    took = int((time.monotonic() - began) * 1000)
    assert_eq(window.program.wait_exit(), 0, "exit status after SIG%s with a box open" % name)
    x11.wait_gone(box, 2)
    x11.wait_gone(wid, 2)
    if took >= 1000:
        fail("SIG%s with a box open took %d ms" % (name, took))
    ok("SIG%s with a box open ends the probe in %d ms, exit 0, box and window gone" % (name, took))

# Before the window is shown (an error at start-up) it is never shown.
no_picture = folder / "no_picture"
no_picture.mkdir()
startup = probe.Probe("startup", "Bk.bmp", "frames", cwd=no_picture, env={"LC_ALL": "C"})
box = x11.wait_box("window_probe")
startup.program.signal(signal.SIGTERM)
assert_eq(startup.program.wait_exit(2), 0, "exit status after SIGTERM with the start-up box open")
if LAYOUT.outer_line() not in startup.program.lines():
    fail("the start-up probe did not start")
if startup.frames_file.exists():
    fail("a frame ran after SIGTERM with the start-up box open")
ok("SIGTERM with the start-up box open ends the probe before its window or any frame")

# SIGKILL: the box was a window of the killed program, so it goes with it;
# nothing of the probe stays on the screen or in the process table.
window, wid = start_probe("probe_kill")
box = probe.open_error_box(window, wid)
assert_eq(core.children_of(window.pid), [], "processes the probe started for its box")
window.program.signal(signal.SIGKILL)
window.program.wait_exit(2)
x11.wait_gone(box, 2)
x11.wait_gone(wid, 2)
assert_eq(sum('"' in line for _, line in x11.top_level(children=True)), 0, "top-level windows left after SIGKILL")
ok("SIGKILL with a box open leaves no box, no window and no process behind")

# --- The caption: the program's title ------------------------------------------
# The program's file name up to its first dot, with the letters A to Z after
# the first one lowered and nothing else: their neighbours '@', '[', '`' and
# '{' stay as they are.
named = folder / "named"
named.mkdir()
shutil.copy(probe.program(), named / "Z@AZ[`az{.probe")
renamed = core.start("renamed", [named / "Z@AZ[`az{.probe", background, folder / "renamed.frames"], env={"LC_ALL": "C"})
renamed_wid = x11.wait_window("Kelvaro")
renamed.expect_line(LAYOUT.outer_line())
box = probe.open_error_box(renamed, renamed_wid, caption="Z@az[`az{")
assert_eq(x11.xprop(box, "_NET_WM_NAME"), '_NET_WM_NAME(UTF8_STRING) = "Z@az[`az{"', "the caption of Z@AZ[`az{.probe")
x11.dismiss_box(box)
x11.wait_gone(box)
renamed.stop()
ok("the box of a program named Z@AZ[`az{.probe is captioned Z@az[`az{")
