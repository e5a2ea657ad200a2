#!/usr/bin/env python3
"""For an install checked from a shell script: starts a private X server and
COMMAND on it, and waits until the game's window shows the title screen
exactly as the headless game composes it from the data in DATA (after three
frames); then stops COMMAND. Says what failed and exits 1 when it does not.

    shows_title.py DATA WHAT -- COMMAND...

COMMAND runs with DISPLAY naming the server; WHAT names the screen in the
messages. The window is waited for 20 s and the picture for 20 s (both
stretched by KELVARO_WAIT_FACTOR). Needs KELVARO_BUILD_DIR (window_reference)."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from windowtest import core, game, pictures, x11  # noqa: E402

if len(sys.argv) < 5 or sys.argv[3] != "--":
    sys.exit(__doc__)
data, what, command = sys.argv[1], sys.argv[2], sys.argv[4:]
core.start_xvfb()
title = game.reference("title", data, "frames 3").picture
shown = core.start("shown", command)
wid = x11.wait_window("Kelvaro", 20)
pictures.wait_picture(wid, title, what, 20)
shown.stop()
