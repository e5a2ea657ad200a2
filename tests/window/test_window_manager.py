#!/usr/bin/env python3
"""The game window and the error box under a real window manager (openbox):
what the window manager makes of our hints (no maximise, no resize,
minimise and close; the box a dialog of the game window), both icons in
the property, maximise and resize requests refused, the back buffer's size
(the client size: it is read before the window is shown), and the box
closed through the window manager."""
import os
import shutil
import signal
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from windowtest import core, game, pictures, probe, x11  # noqa: E402
from windowtest.core import assert_eq, fail, ok  # noqa: E402
from windowtest.game import BoxReference  # noqa: E402
from windowtest.layout import LAYOUT  # noqa: E402

if not shutil.which("openbox"):
    fail("openbox is not installed (scripts/packages/test)")
screen = (1024, 768)
core.start_xvfb("%dx%dx24" % screen)
openbox = x11.start_openbox()


def allowed_actions(wid):
    """openbox's own list of what the user may do with a window."""
    return sorted(x11.xprop(wid, "_NET_WM_ALLOWED_ACTIONS").split("= ", 1)[-1].split(", "))


def assert_no_maximise(wid, what):
    actions = allowed_actions(wid)
    if "_NET_WM_ACTION_CLOSE" not in actions or "_NET_WM_ACTION_MOVE" not in actions:
        fail("%s: openbox does not offer close and move: %s" % (what, actions))
    if any("MAXIMIZE" in a or "RESIZE" in a for a in actions):
        fail("%s: openbox offers maximise or resize: %s" % (what, actions))


framed = lambda wid: "= " in x11.xprop(wid, "_NET_FRAME_EXTENTS")

# --- The game ---------------------------------------------------------------------
playing = core.start("game", [game.game()], cwd=game.source_dir() / "data", env={"LC_ALL": "C"})
wid = x11.wait_window("Kelvaro")
if not core.wait_until(10, lambda: framed(wid)):
    fail("openbox did not frame the game window")
assert_no_maximise(wid, "the game window")
if "_NET_WM_ACTION_MINIMIZE" not in allowed_actions(wid):
    fail("openbox offers no minimise: %s" % allowed_actions(wid))
assert_eq(x11.xprop(wid, "_MOTIF_WM_HINTS"), "_MOTIF_WM_HINTS(_MOTIF_WM_HINTS) = 0x3, 0x2c, 0x3a, 0x0, 0x0",
          "Motif hints: move, minimise and close; border, title, menu and minimise box")
ok("openbox offers move, minimise and close, no maximise and no resize")

sizes = []
for size, pixels in x11.icon_images(wid):
    width, height = map(int, size.split("x"))
    if len(pixels) != width * height:
        fail("icon %s holds %d pixels" % (size, len(pixels)))
    if not all(p >> 24 == 0xFF for p in pixels):
        fail("icon %s is not opaque" % size)
    if len(set(pixels)) <= 2:
        fail("icon %s is blank" % size)
    sizes.append(size)
assert_eq(sorted(sizes), ["16x16", "32x32"], "icon sizes")
ok("the game's 32 x 32 and 16 x 16 icons in _NET_WM_ICON")

# Asked to maximise (as a pager or a keyboard binding would) or to take
# another size, the window keeps its size.
x11.client_message(wid, "_NET_WM_STATE", 1, "_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ", 1,
                   to_root=True)
x11.xdotool("windowsize", wid, 700, 600, check=False)
time.sleep(0.7)
assert_eq(x11.geometry(wid)[2:], LAYOUT.client, "client size after maximise and resize requests")
if "MAXIMIZED" in x11.xprop(wid, "_NET_WM_STATE"):
    fail("openbox maximised the window: " + x11.xprop(wid, "_NET_WM_STATE"))
ok("maximise and resize requests leave the client %d x %d" % LAYOUT.client)

x11.close_window(wid)
assert_eq(playing.wait_exit(), 0, "exit status after closing the game under openbox")

# --- The back buffer and the error box ------------------------------------------------
background = core.scratch() / "background.bmp"
probe.write_background(background, colour=lambda x, y: (x & 255) << 16 | (y & 255) << 8 | 128)
window = probe.Probe("probe", background, core.scratch() / "frames", env={"LC_ALL": "C"})
wid = x11.wait_window("Kelvaro")
window.expect_line(LAYOUT.outer_line())
ok("under openbox too the back buffer is the client size, %d x %d" % LAYOUT.client)

if not core.wait_until(10, lambda: framed(wid)):
    fail("openbox did not frame the probe's window")


box = probe.open_error_box(window, wid)
if not core.wait_until(10, lambda: framed(box)):
    fail("openbox did not frame the box")
assert_eq(x11.xprop(box, "WM_TRANSIENT_FOR"), "WM_TRANSIENT_FOR(WINDOW): window id # " + x11.hex_id(wid),
          "transient for")
assert_no_maximise(box, "the box")
bx, by, bw, bh = x11.geometry(box)
if bx < 0 or by < 0 or bx + bw > screen[0] or by + bh > screen[1]:
    fail("the box lies off the screen: %d x %d at (%d, %d)" % (bw, bh, bx, by))
dx, dy = (b - g for b, g in zip(x11.centre(box), x11.centre(wid)))
if abs(dx) > 1 or abs(dy) > 1:
    fail("the box is not over the game window's middle: off by (%d, %d)" % (dx, dy))
pictures.wait_picture(box, BoxReference("ファイル Bk.bmp は開けません.", "short").picture, "the box under openbox")
ok("the box: framed, transient for the game window, over its middle (%d, %d off), no maximise, same picture" % (
    dx, dy))

# Closed the way a user closes it with the frame's close button or Alt+F4:
# the window manager asks the box to close.
frames_now = window.frames()
x11.client_message(box, "_NET_CLOSE_WINDOW", 0, 2, to_root=True)
x11.wait_gone(box, 5)
window.wait_frames_above(frames_now, 5, "frames did not go on after openbox closed the box")
ok("closed through openbox, the box goes and the frames go on")

# A key held from before the box, repeating in it, dismisses nothing under
# openbox either.
x11.key_repeat(250, 30)
x11.move_pointer(wid, *probe.error_point())
box = x11.hold_key("Return", lambda: probe.open_error_box(window, wid))
x11.stays_open(box)
ok("under openbox, Return held from before the box and repeating leaves it open")

# The window manager dies with the box open: the focus falls back to the
# pointer, and Return over the box still dismisses it.
openbox.signal(signal.SIGKILL)
openbox.wait_exit()
x11.move_pointer(box, 20, 20)
x11.key("Return")
x11.wait_gone(box, 5)
window.wait_frames_above(window.frames(), 5, "frames did not go on after the box went")
ok("after openbox died with the box open, Return over the box dismisses it and the frames go on")

assert_eq(window.stop(), 0, "exit status of the probe")
