#!/usr/bin/env python3
"""Kelvaro.exe in a real window under Wine, compared with the Linux build's
headless game: the title screen, a press that leaves it, play up to a
cleared stage, the crash screen's bar cells by their shapes, the closing
screen after eleven stages, presses of each button; the window's outer
corner and client size as Windows reports them; Windows' own error box with
its text, caption and stop icon when Bk.bmp is missing; and "I/O エラー (32)"
for a stage file that another program holds open without sharing.

Started by test_wine_game.sh, which sets Wine up. Needs KELVARO_BUILD_DIR
(the Linux build: window_reference) and KELVARO_WINDOWS_BUILD_DIR (the
Windows build); scripts/test sets both and starts the Wine server first."""
import os
import re
import shutil
import signal
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "window"))
from windowtest import core, game, pictures, wine, x11  # noqa: E402
from windowtest.core import assert_eq, fail, ok  # noqa: E402
from windowtest.layout import LAYOUT  # noqa: E402

helper = wine.windows_program("tests/windows/wine_helper.exe")
core.start_xvfb()
folder = core.scratch()
mx, my = LAYOUT.field.width // 2, LAYOUT.field.height // 2

# --- The title screen, the window's place, a press and play -----------------------
# The goal lies at (10, 10) with radius 10, which the ball at the origin
# touches in its first step; the one planet lies in the ball's column, so it
# never pulls.
goal = folder / "goal"
goal.mkdir()
game.write_background(goal / "Bk.bmp")
game.write_stage(goal / "St2.txt", (10, 10, 10), (0, 200, 30, 1))
made = game.references({"title": (goal, "frames 3"),
                        "complete": (goal, "press 0 %d %d\nframes 40\nexpect state gsComplete" % (mx, my))})

playing = wine.start_game("title", goal)
wid = x11.wait_window("Kelvaro", 30)
window = (wine.ask("window", "Kelvaro") or "").splitlines()
assert_eq(window[0].split()[:2] if window else None, [str(v) for v in LAYOUT.place], "the window's outer top-left corner")
assert_eq(window[-1] if window else None, "client %d %d" % LAYOUT.client, "the client size")
pictures.wait_picture(wid, made["title"].picture, "the title screen", 20)
ok("the title screen, every pixel as the Linux build composes it headless; outer corner at %s" % (LAYOUT.place,))

# What Windows reads from the program file, and the window's two icons,
# against the desktop icons the Linux build makes from the same pictures.
version = core.project_version(wine.windows_build())
exe = wine.windows_program("app/Kelvaro.exe")
resources = wine.ask("resources", "Z:" + str(exe).replace("/", "\\"), must=True).splitlines()
icons = sorted((line for line in resources if line.startswith("icon ")), key=lambda line: int(line.split()[1]))
assert_eq(icons, ["icon 16 16", "icon 32 32", "icon 48 48", "icon 256 256"], "the sizes of the program's icon")
for expected in ["version ProductName Kelvaro", "version ProductVersion " + version, "version FileVersion " + version,
                 "version FileDescription Kelvaro", "version OriginalFilename Kelvaro.exe",
                 "dpiAwareness PerMonitorV2, PerMonitor"]:
    if expected not in resources:
        fail('the program\'s resources lack "%s": %s' % (expected, resources))
if not any(re.match(r"version LegalCopyright Copyright .*MIT licence", line) for line in resources):
    fail("no licence in the version: %s" % resources)
# Wine hands the window's big and small icons to X as _NET_WM_ICON.
images = dict(x11.icon_images(wid))
assert_eq(sorted(images), ["16x16", "32x32"], "the window's icons' sizes")
for size in (16, 32):
    png = core.build_dir() / ("desktop/icons/%dx%d/apps/kelvaro.png" % (size, size))
    rgb = subprocess.run(["convert", png, "-depth", "8", "rgb:-"], capture_output=True, check=True).stdout
    wanted = [0xFF000000 | rgb[i] << 16 | rgb[i + 1] << 8 | rgb[i + 2] for i in range(0, len(rgb), 3)]
    if images["%dx%d" % (size, size)] != wanted:
        fail("the window's icons: the %d-pixel window icon differs from the picture" % size)
ok("Kelvaro.exe's icon (16, 32, 48, 256), version %s and per-monitor DPI awareness; both window icons, "
   "pixel for pixel" % version)
x11.click(wid, *LAYOUT.middle(), 1)
pictures.wait_picture(wid, made["complete"].picture, "the cleared stage after a press", 15)
ok("a press leaves the title; the countdown and play clear the stage as headless")
wine.close_game(playing)

# --- Presses of each button ----------------------------------------------------
# Planet 0 attracts at (10, 150), planet 1 repels at (10, 300); both lie in
# the ball's column and never pull, and the goal is far off.
still = folder / "still"
still.mkdir()
game.write_background(still / "Bk.bmp")
game.write_stage(still / "St2.txt", (350, 350, 10), (0, 150, 20, 1), (0, 300, 20, 0))
playing = wine.start_game("still", still)
wid = x11.wait_window("Kelvaro", 30)
pictures.wait_picture(wid, game.reference("still_title", still, "frames 2").picture, "the title screen", 20)
x11.click(wid, *LAYOUT.middle(), 3)
presses = "press 0 %d %d right" % (mx, my)
pictures.wait_picture(wid, game.reference("still_play", still, presses + "\nframes 40").picture,
                      "play after a right-button press on the title", 15)
for button, y, name, frame, what in [(1, 150, "", 40, "a left press flips the attracting planet"),
                                     (3, 300, " right", 41, "a right press flips the repelling planet"),
                                     (2, 150, " middle", 42, "a middle press flips planet 0 back")]:
    x11.click(wid, *LAYOUT.client_of(10, y), button)
    presses += "\npress %d 10 %d%s" % (frame, y, name)
    pictures.wait_picture(wid, game.reference("flip%d" % frame, still, presses + "\nframes %d" % (frame + 1)).picture,
                          what, 10)
    ok(what)
wine.close_game(playing)

# --- The crash screen --------------------------------------------------------------
# One attracting planet at (30, 30) pulls the ball into it in the seventh step.
crash = folder / "crash"
crash.mkdir()
game.write_background(crash / "Bk.bmp")
game.write_stage(crash / "St2.txt", (350, 350, 10), (30, 30, 20, 1))
crashed = game.reference("crashed", crash, "press 0 %d %d\nframes 45\nexpect state gsBomb" % (mx, my))
bomb_caption = game.extent(30, "Bomb!!")
playing = wine.start_game("crash", crash)
wid = x11.wait_window("Kelvaro", 30)
pictures.wait_picture(wid, game.reference("crash_title", crash, "frames 2").picture, "the title screen", 20)
x11.click(wid, *LAYOUT.middle(), 1)
game.wait_crash_screen(wid, crashed.picture, bomb_caption, 15)
ok("the crash screen: every cell a bar of height 0 to 4 by its shape, Bomb!! as headless")
wine.close_game(playing)

# --- Eleven stages and the closing screen ------------------------------------------
eleven = folder / "eleven"
game.write_eleven_stages(eleven)
made = game.eleven_references(eleven)
playing = wine.start_game("eleven", eleven)
wid = x11.wait_window("Kelvaro", 30)
game.clear_eleven_stages(wid, made, 20)
ok("eleven stages cleared, then the closing screen with its Japanese lines, as headless")
wine.close_game(playing)

# --- Without Bk.bmp: Windows' own error box ------------------------------------------
no_background = folder / "no_background"
no_background.mkdir()
shutil.copy(goal / "St2.txt", no_background)
playing = wine.start_game("no_background", no_background)
assert_eq(wine.wait_box_text(), "ファイル Bk.bmp は開けません.", "the error box's text")
box = x11.wait_box("Kelvaro")
shot = pictures.snapshot(box, "box")
red = sum(1 for y in range(shot.height) for x in range(shot.width)
          if (lambda c: (c & 0xFF) > 180 and (c >> 8 & 0xFF) < 90 and (c >> 16 & 0xFF) < 90)(shot.colour(x, y)))
if red < 100:
    fail("the error box shows no stop icon: only %d red pixels" % red)
ok("without Bk.bmp: Windows' error box captioned Kelvaro, its text, its stop icon")
wine.ask("box-ok", "Kelvaro", must=True)
x11.wait_gone(box)
wid = x11.wait_window("Kelvaro", 15)
pictures.wait_picture(wid, game.reference("no_background", no_background, "frames 3").picture,
                      "the window colour around a black playfield", 15)
ok("after the box: the window colour around a black playfield with the stage caption")
wine.close_game(playing)

# --- A stage file held open without sharing -------------------------------------------
held = folder / "held"
held.mkdir()
shutil.copy(goal / "Bk.bmp", held)
shutil.copy(goal / "St2.txt", held)
holder = core.start("holder", ["wine", helper, "hold", "St2.txt", 60], cwd=held)
holder.expect_line("held\r", 30)
playing = wine.start_game("held", held)
assert_eq(wine.wait_box_text(), "I/O エラー (32)", "the error box's text for a stage file held without sharing")
box = x11.wait_box("Kelvaro")
wine.ask("box-ok", "Kelvaro", must=True)
x11.wait_gone(box)
wid = x11.wait_window("Kelvaro", 15)
# The failed load leaves the reset values: five planets on the ball's start.
no_stage = folder / "no_stage"
no_stage.mkdir()
shutil.copy(goal / "Bk.bmp", no_stage)
pictures.wait_picture(wid, game.reference("reset_title", no_stage, "frames 3").picture,
                      "the title screen with the reset values after the box", 15)
ok("a stage file held without sharing: I/O エラー (32), then the title screen")
wine.close_game(playing)
holder.signal(signal.SIGTERM)
