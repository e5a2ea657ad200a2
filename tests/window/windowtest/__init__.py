"""The real-window tests' toolkit: a private X server, the programs under
test, their windows, input, snapshots and exact comparisons.

A test is a Python program that starts its own Xvfb and drives real windows
in it:

    from windowtest import core, x11, pictures
    from windowtest.layout import LAYOUT

    core.start_xvfb()
    game = core.start("game", [GAME], cwd=folder)
    wid = x11.wait_window("Kelvaro")
    core.ok("the window came up")

core     failures ("FAIL: ..." and exit 1), "ok: ..." lines, waits that a
         loaded machine stretches (KELVARO_WAIT_FACTOR, 3), the server, the
         scratch folder and the programs started, stopped at exit, their
         memory
x11      windows (find, wait, geometry, properties), the pointer and the
         keyboard, client messages, the server's outputs, press floods,
         presents counted
pictures snapshots, PPM and BMP files, pixel checks and exact comparisons
layout   the window's layout and the probe's pictures, as window_probe
         prints them: client size, place, image box, playfield box, window
         colour, the probe's error presses, pattern and icons
game     the game's own tests: programs, data written here, the headless
         game's reference pictures, the eleven stages, the crash screen

Colours are written as the game writes them, 0xBBGGRR: 0x0000FF is red.
Window coordinates are client pixels, playfield coordinates are the
game's.
"""
