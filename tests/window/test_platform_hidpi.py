#!/usr/bin/env python3
"""The window on a desktop with a scale factor: window_probe (see
test_platform_window.py) on a 2000 x 1200 screen. Checked here: which factor
each setting of Xft.dpi and GDK_SCALE gives (the client size and place); at
Xft.dpi 192 every 2 x 2 block of the doubled client is one pixel of the
unscaled picture, and a press at window (2x, 2y) or (2x + 1, 2y + 1) acts at
client (x, y), also left of the window and above it; a factor too large for the screen falls back to the largest
that fits, also for an Xft.dpi far too large for any screen; the error box
is drawn at the game's scale, as big as the game's pixels."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from windowtest import core, pictures, probe, x11  # noqa: E402
from windowtest.core import assert_eq, ok  # noqa: E402
from windowtest.game import BoxReference  # noqa: E402
from windowtest.layout import LAYOUT  # noqa: E402

screen = (2000, 1200)
# The server runs with -noreset: a reset, when the last client leaves,
# would drop the desktop's X resources.
core.start_xvfb("%dx%dx24" % screen, "-noreset")
folder = core.scratch()
background = folder / "background.bmp"
background_size = probe.write_larger_background(background)


def set_xft_dpi(dpi):
    x11.set_resources("Xft.dpi:\t%s\nXft.antialias:\t1\n" % dpi if dpi else None)


def start_probe(gdk_scale):
    """The probe with that GDK_SCALE ("" for none); returns it and its window."""
    if gdk_scale:
        started = probe.Probe("probe", background, folder / "frames", env={"GDK_SCALE": gdk_scale})
    else:
        started = probe.Probe("probe", background, folder / "frames", unset=["GDK_SCALE"])
    return started, x11.wait_window("Kelvaro")


def scaled_geometry(factor):
    return tuple(v * factor for v in (*LAYOUT.place, *LAYOUT.client))


# --- The factor of each setting ----------------------------------------------
# Xft.dpi, GDK_SCALE, the factor the window gets. The place scales with the
# factor; at factor 1 it is exactly the unscaled one.
for dpi, gdk_scale, factor, what in [
        ("96", "", 1, "Xft.dpi 96"),
        ("191", "", 1, "Xft.dpi 191"),
        ("192", "", 2, "Xft.dpi 192"),
        ("", "", 1, "no Xft.dpi"),
        ("", "2", 2, "GDK_SCALE 2 alone"),
        ("192", "1", 1, "GDK_SCALE 1 over Xft.dpi 192"),
        ("96", "2x", 1, "a GDK_SCALE that is no number"),
        ("288", "", 2, "Xft.dpi 288, whose factor 3 does not fit %d rows" % screen[1]),
        ("1e12", "", 2, "Xft.dpi 1e12"),
        ("1e300", "", 2, "Xft.dpi 1e300")]:
    set_xft_dpi(dpi)
    window, wid = start_probe(gdk_scale)
    assert_eq(x11.geometry(wid), scaled_geometry(factor), "client area with " + what)
    window.expect_line(LAYOUT.outer_line())  # the game's pixels, whatever the factor
    window.stop(10)
ok("Xft.dpi and GDK_SCALE give the factor, the largest that fits the screen")

# --- The picture, doubled ------------------------------------------------------
set_xft_dpi("192")
window, wid = start_probe("")
window.expect_line(LAYOUT.outer_line())
window.wait_frames_above(3, 10, "no frames ran")
# On a loaded machine the window's first exposure can come after the first
# frames, and its repaint shows the background over the playfield until the
# next frame: the doubled picture is waited for, not caught in one shot.
pictures.wait_picture(wid, pictures.scaled(probe.client(background_size), 2), "the doubled picture", 2)
ok("every 2 x 2 block of the %d x %d client is one pixel of the %d x %d picture" % (
    *scaled_geometry(2)[2:], *LAYOUT.client))

# --- Presses, halved -----------------------------------------------------------
# Window pixel (2x, 2y) and (2x + 1, 2y + 1) are client pixel (x, y).
for button, name, x, y in [(1, "left", 0, 0), (3, "right", LAYOUT.field.width - 1, LAYOUT.field.height - 1),
                           (2, "middle", 137, 200)]:
    cx, cy = LAYOUT.client_of(x, y)
    x11.click(wid, 2 * cx, 2 * cy, button)
    window.expect_line("press %s %d %d" % (name, x, y))
    x11.click(wid, 2 * cx + 1, 2 * cy + 1, button)
    window.expect_line("press %s %d %d" % (name, x, y))
# The band stays the band: the last band pixels before the playfield and
# the first after it, doubled.
x11.click(wid, 2 * LAYOUT.field.left - 1, 2 * LAYOUT.field.top - 1, 1)
x11.click(wid, 2 * LAYOUT.field.right, 2 * LAYOUT.field.bottom, 1)
x11.click(wid, *(2 * v for v in LAYOUT.client_of(100, 100)), 1)
window.expect_line("press left 100 100")
ok("presses at window (2x, 2y) and (2x + 1, 2y + 1) act at client (x, y)")

# While the left button, pressed on the playfield, is held, presses anywhere
# on the screen reach the playfield, left of the window and above it too,
# at the client pixel whose block holds them: rounding down.
x11.move_pointer(wid, *(2 * v for v in LAYOUT.client_of(100, 100)))
x11.button_down(1)
window.expect_line("press left 100 100")
for window_pixel, client_pixel in [((-1, -1), (-1, -1)), ((-2, -3), (-1, -2)), ((-4, -5), (-2, -3))]:
    x11.click(wid, *window_pixel, 3)
    window.expect_line("press right %d %d" % LAYOUT.field_of(*client_pixel))
x11.button_up(1)
ok("with the left button held, window pixels left of and above the window act at the client pixel of their block")

# --- The error box, doubled ----------------------------------------------------
# Laid out for the screen in game pixels and drawn with each pixel a 2 x 2
# block, centred over the game window; OK takes a click at its doubled place.
box = probe.open_error_box(window, wid, 2)
doubled = BoxReference("ファイル Bk.bmp は開けません.", "doubled", screen, 2)
pictures.wait_picture(box, doubled.picture, "the doubled box")
window_centre = tuple(2 * (place + size // 2) for place, size in zip(LAYOUT.place, LAYOUT.client))
assert_eq(x11.centre(box), window_centre, "the box's centre (the game window's is %d, %d)" % window_centre)
_, _, bw, bh = x11.geometry(box)
x11.click(box, *doubled.ok_point(), 1)
x11.wait_gone(box, 5)
ok("the box at the game's scale: %d x %d, each pixel a 2 x 2 block, centred, OK at its doubled place" % (bw, bh))
window.stop(10)
