#!/usr/bin/env python3
"""The game in unkind environments, in a real window:
  - no font at all (an empty font configuration): the game plays from the
    title onto the goal with its texts as bare cell boxes and says so once
    on standard error; with only a Latin face it draws in that face and
    says so once;
  - its face file cut to nothing while the game runs: the game plays on,
    glyphs drawn before as they were, new ones missing (their cell boxes);
  - standard streams closed or standard error a broken pipe, and a program
    path longer than PATH_MAX;
  - floods of presses with pointer motion: every press reaches the
    playfield while the frames go on, memory stays within 5 MB of what the
    game held before, and SIGTERM, SIGINT or the close box ends the game
    within a second, whatever is still waiting;
  - a background picture at the pixel limit (8192 x 8192): the window shows
    its top-left corner exactly and the game holds no more memory than with
    a 449 x 449 one.
Figures (memory, time to quit) are printed on the "ok" lines."""
import os
import re
import shutil
import signal
import struct
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from windowtest import core, game, pictures, probe, x11  # noqa: E402
from windowtest.core import assert_eq, fail, ok  # noqa: E402
from windowtest.layout import LAYOUT  # noqa: E402

core.start_xvfb()
folder = core.scratch()
mx, my = LAYOUT.field.width // 2, LAYOUT.field.height // 2


# The one stage of these tests: the ball runs onto the goal by itself.
goal = folder / "goal"
goal.mkdir()
game.write_background(goal / "Bk.bmp")
game.write_stage(goal / "St2.txt", (60, 60, 10), (300, 300, 30, 1))
goal_replay = "press 0 %d %d\nframes 60\nexpect state gsComplete" % (mx, my)


def goal_frame():
    """The first frame after the press that ends in gsComplete: the ball
    reaches the goal in it, and no caption shows yet."""
    replay = folder / "goal-frame.replay"
    for frames in range(1, 61):
        replay.write_text("data %s\npress 0 %d %d\nframes %d\nexpect state gsComplete\n" % (goal, mx, my, frames))
        if subprocess.run([game.reference_program(), "play", replay, os.devnull], stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL).returncode == 0:
            return frames
    fail("the goal stage is not cleared within 60 frames")


# The same pictures under the installed fonts, for the face cut short below:
# the title, and the frame in which the ball reaches the goal.
installed = game.references({"installed-title": (goal, "frames 2"),
                             "installed-goal-frame": (goal, "press 0 %d %d\nframes %d" % (mx, my, goal_frame()))})


def goal_pictures(name, data=goal):
    """The title and the cleared stage as the headless game draws them under
    the font configuration now set."""
    made = game.references({name + "-title": (data, "frames 2"), name + "-complete": (data, goal_replay)})
    return made[name + "-title"].picture, made[name + "-complete"].picture


def play_to_the_goal(name):
    """The game, started as NAME, goes from the title onto the goal and shows
    the cleared stage as the headless game under the same fonts does; then
    closes."""
    title, complete = goal_pictures(name)
    playing = core.start(name, [game.game()], cwd=goal, env={"LC_ALL": "C"})
    wid = x11.wait_window("Kelvaro")
    pictures.wait_picture(wid, title, "the title screen under " + name)
    x11.click(wid, *LAYOUT.middle())
    pictures.wait_picture(wid, complete, "the cleared stage under " + name)
    if x11.find_box("Kelvaro", wid):
        fail("an error box came up under " + name)
    x11.close_window(wid)
    assert_eq(playing.wait_exit(), 0, "exit status under " + name)
    return playing


# --- No font at all ----------------------------------------------------------------
os.environ["FONTCONFIG_FILE"] = str(game.font_config("no_font"))
playing = play_to_the_goal("no_font")
assert_eq(playing.errors().rstrip("\n"),
          "Kelvaro: no font is installed; the texts show as their empty boxes. The package fonts-ipafont-gothic "
          "gives the game's face.", "standard error without any font")
# The cell boxes are there: "Stage1" is 6 half-ems (7 pixels at 10 points)
# by one em (13 pixels), and its black box hides the planet under it.
assert_eq(game.extent(10, "Stage1"), (42, 13), "the stage caption's box without a font")
(folder / "caption").mkdir()
game.write_background(folder / "caption" / "Bk.bmp")
game.write_stage(folder / "caption" / "St2.txt", (330, 340, 15), (380, 12, 15, 1))
caption = game.reference("caption", folder / "caption", "frames 2").picture
field_pixels = lambda picture, x1, y1, x2, y2: picture.colours(*LAYOUT.client_of(x1, y1), *LAYOUT.client_of(x2, y2))
if 0xFFFFFF in field_pixels(caption, 0, 0, LAYOUT.field.width, LAYOUT.field.height):
    fail("the cell boxes without a font: ink of a glyph without a font")
if 0x0000FF in field_pixels(caption, 350, 0, 392, 13):
    fail("the cell boxes without a font: the planet shows inside the stage caption box")
if 0x0000FF not in field_pixels(caption, 365, 13, 395, 27):
    fail("the cell boxes without a font: the planet is missing below the stage caption box")
ok("no font: the game plays onto the goal, texts as their boxes, one line on standard error")

# --- Only a Latin face ---------------------------------------------------------------
os.environ["FONTCONFIG_FILE"] = str(game.font_config("latin", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"))
playing = play_to_the_goal("latin")
lines = playing.errors().splitlines()
if len(lines) != 1 or not re.fullmatch(r'Kelvaro: no Japanese gothic font is installed; the texts are drawn in '
                                       r'"DejaVu Sans", .* The package fonts-ipafont-gothic gives the game.s face\.',
                                       lines[0]):
    fail("standard error with only a Latin face: " + playing.errors())
ok("only a Latin face: the game plays onto the goal in it, one line on standard error")

# --- The face file cut to nothing during play -----------------------------------------------
# The face is read from its file as glyphs are needed. The title draws its
# glyphs at 50 and 10 points before the cut; "Ready?" and "Complete!!" at 30
# points come only after it, as missing glyphs: their cell boxes, black on
# the black playfield. So the cleared stage looks as the frame that reached
# the goal, with "Stage1" as before; the game plays on and says nothing.
os.environ["FONTCONFIG_FILE"] = str(game.font_config("cut", "/usr/share/fonts/opentype/ipafont-gothic/ipagp.ttf"))
playing = core.start("cut", [game.game()], cwd=goal, env={"LC_ALL": "C"})
wid = x11.wait_window("Kelvaro")
pictures.wait_picture(wid, installed["installed-title"].picture, "the title screen before the cut")
os.truncate(folder / "cut" / "fonts" / "ipagp.ttf", 0)
x11.click(wid, *LAYOUT.middle())
pictures.wait_picture(wid, installed["installed-goal-frame"].picture, "the cleared stage after the cut, its caption missing")
x11.close_window(wid)
assert_eq(playing.wait_exit(), 0, "exit status after the face file was cut")
if playing.errors():
    fail("the game wrote to standard error: " + playing.errors())
ok("a face file cut to nothing during play: the game plays on, new glyphs missing, those drawn before kept")
del os.environ["FONTCONFIG_FILE"]

# --- Standard streams closed or broken ------------------------------------------------------
# Started without standard error (`kelvaro 2>&-`), or without all three
# standard streams, the game holds them on the null device before the X
# connection is opened, so what is written to standard error cannot land in
# the X protocol: fontconfig's warning about an old <blank> element (which
# many fonts.conf files still have), or the game's own line about a missing
# face. It plays onto the goal and ends on SIGTERM.
game.write_warned_font_config(folder / "blank.conf")
no_font_config = game.font_config("closed_no_font")
for config, streams, writer in [(folder / "blank.conf", "2>&-", "fontconfig's warning about <blank>"),
                                (no_font_config, "2>&-", "the game's line about the missing face"),
                                (folder / "blank.conf", "0<&- 1>&- 2>&-", "fontconfig's warning about <blank>")]:
    os.environ["FONTCONFIG_FILE"] = str(config)
    title, complete = goal_pictures("closed")
    playing = core.start("closed", ["sh", "-c", 'exec "$@" ' + streams, "sh", game.game()], cwd=goal,
                         env={"LC_ALL": "C"})
    wid = x11.wait_window("Kelvaro")
    pictures.wait_picture(wid, title, "the title with %s (%s)" % (streams, writer))
    assert_eq(os.readlink("/proc/%d/fd/2" % playing.pid), "/dev/null", "standard error with " + streams)
    x11.click(wid, *LAYOUT.middle())
    pictures.wait_picture(wid, complete, "the cleared stage with %s (%s)" % (streams, writer))
    assert_eq(playing.stop(), 0, "exit status after SIGTERM with " + streams)
    ok("%s, %s: the game plays onto the goal and ends on SIGTERM" % (streams, writer))

# Standard error a pipe whose reader has gone: the no-face line and the box's
# text for a short stage file (no face, so no box) are dropped; the game is
# not ended by SIGPIPE (which a program started here gets as the default, as
# a shell starts it) and shows its title after the failed load.
os.environ["FONTCONFIG_FILE"] = str(no_font_config)
short = folder / "short"
short.mkdir()
game.write_background(short / "Bk.bmp")
(short / "St2.txt").write_bytes((goal / "St2.txt").read_bytes()[:100])
title = game.reference("broken-title", short, "frames 2").picture
reader, writer = os.pipe()
os.close(reader)
playing = core.start("broken", [game.game()], cwd=short, env={"LC_ALL": "C"}, stderr=writer)
os.close(writer)
wid = x11.wait_window("Kelvaro")
pictures.wait_picture(wid, title, "the title with standard error a broken pipe")
x11.close_window(wid)
assert_eq(playing.wait_exit(), 0, "exit status with standard error a broken pipe")
ok("standard error a pipe with no reader: the lines are dropped, the game shows its title and closes with 0")
del os.environ["FONTCONFIG_FILE"]

# --- A program path longer than PATH_MAX -------------------------------------------------------
# The kernel cannot give the program's path, so the game takes its name from
# the name it was started by: the box of its missing Bk.bmp is captioned
# "Kelvaro", and the box and the game window keep the class "Kelvaro".
deep = folder / "deep"
deep.mkdir()
here = os.getcwd()
os.chdir(deep)
for _ in range(22):  # 22 folders of 200 characters: 4,400 and more
    os.mkdir("d" * 200)
    os.chdir("d" * 200)
shutil.copy(game.game(), "Kelvaro")
os.chdir(here)
# bash names a program it starts by its whole path, which is too long here; env does not.
playing = core.start("deep", ["bash", "-c", 'cd "$1" && while cd d*/ 2>/dev/null; do :; done; exec env ./Kelvaro',
                              "bash", deep])
box = x11.wait_box("Kelvaro")
assert_eq(x11.xprop(box, "WM_CLASS"), 'WM_CLASS(STRING) = "Kelvaro", "Kelvaro"', "the class of the box")
x11.dismiss_box(box)
wid = x11.wait_window("Kelvaro")
assert_eq(x11.xprop(wid, "WM_CLASS"), 'WM_CLASS(STRING) = "Kelvaro", "Kelvaro"', "the class of the game window")
x11.close_window(wid)
assert_eq(playing.wait_exit(), 0, "exit status of the game under a path longer than PATH_MAX")
ok("a program path longer than PATH_MAX: the box captioned Kelvaro, both windows of class Kelvaro")

# --- Floods -----------------------------------------------------------------------------------
# Every press of a flood reaches the playfield, in a window laid out like
# the game's that prints each one, and its frames go on meanwhile.
probe.write_background(folder / "probe.bmp", colour=lambda x, y: (x & 255) << 16 | (y & 255) << 8 | ((x ^ y) & 255))
window = probe.Probe("probe", folder / "probe.bmp", folder / "probe.frames")
wid = x11.wait_window("Kelvaro")
x11.move_pointer(wid, *LAYOUT.middle())
# The window can appear before the probe's first frame has written its count.
window.wait_frames_above(0, 10, "the probe counted no frame")
frames_before = window.frames()
sent = x11.flood_clicks(5000, 4)
frames_during = window.frames() - frames_before
# The probe also prints its outer size once; only its press lines count.
presses = lambda: [line for line in window.program.lines() if line.startswith("press ")]
if not core.wait_until(10, lambda: len(presses()) >= sent):
    fail("%d of %d presses reached the playfield" % (len(presses()), sent))
if any(line != "press left %d %d" % (mx, my) for line in presses()):
    fail("a press reached the playfield elsewhere")
if frames_during < 40:
    fail("only %d frames ran during 4 s of flood" % frames_during)
window.stop()
ok("a flood of %d presses in 4 s: every one reached the playfield, %d frames ran meanwhile" % (sent, frames_during))


def flood_and_quit(how):
    """The game on the real stages, warmed up by slow presses through its
    states, then flooded at 5000 presses a second; 3 s in, HOW (term, int
    or close) asks it to quit. Checks memory and the time to quit."""
    data = folder / ("flood_" + how)
    shutil.copytree(game.source_dir() / "data", data)
    # A job started in the background of a script starts with SIGINT
    # ignored, and the game keeps ignoring a signal that it was started with.
    playing = core.start("flood_" + how, ["env", "--default-signal=INT", game.game()], cwd=data, env={"LC_ALL": "C"})
    wid = x11.wait_window("Kelvaro")
    x11.move_pointer(wid, *LAYOUT.middle())
    x11.flood_clicks(10, 4)
    before = core.memory_kb(playing.pid, must=True)
    flooder = x11.flood("flooder_" + how, 5000, 8)
    most = 0
    for _ in range(12):
        time.sleep(0.25)
        most = max(most, core.memory_kb(playing.pid, must=True))
    # Timed from the moment the request is made: the close box's message is
    # sent when close_window returns.
    if how == "close":
        x11.close_window(wid)
        started = time.monotonic()
    else:
        started = time.monotonic()
        playing.signal({"term": signal.SIGTERM, "int": signal.SIGINT}[how])
    status = playing.wait_exit(5)
    took = int((time.monotonic() - started) * 1000)
    flooder.signal(signal.SIGTERM)
    assert_eq(status, 0, "exit status after %s during a flood" % how)
    grown = most - before
    if grown > 5120:
        fail("memory grew by %d kB during the flood (from %d kB)" % (grown, before))
    if took >= 1000:
        fail("the game took %d ms to end after %s during a flood" % (took, how))
    if playing.errors():
        fail("the game wrote to standard error: " + playing.errors())
    ok("flood, then %s: resident %d kB before, at most %d kB during (+%d kB), ended after %d ms" % (
        how, before, most, grown, took))


for how in ("term", "int", "close"):
    flood_and_quit(how)

# --- A background at the pixel limit ------------------------------------------------------------
# 8192 x 8192 at 24 bits, 192 MB, as a sparse file whose top-left corner is
# the usual background: the window shows exactly the usual title, and the
# game's peak memory is that of the game with the usual background.
huge = folder / "huge"
huge.mkdir()
shutil.copy(goal / "St2.txt", huge)
side = 8192
stride = side * 3
with open(huge / "Bk.bmp", "wb") as bitmap:
    bitmap.write(b"BM" + struct.pack("<IHHI", 0, 0, 0, 54) +
                 struct.pack("<IiiHHIIiiII", 40, side, side, 1, 24, 0, 0, 2835, 2835, 0, 0))
    bitmap.truncate(54 + stride * side)
    for y in range(LAYOUT.image.height):  # bottom-up: the top rows lie at the end
        bitmap.seek(54 + stride * (side - 1 - y))
        bitmap.write(b"".join(struct.pack("<I", game.background_colour(x, y))[2::-1]
                              for x in range(LAYOUT.image.width)))
peaks = []
for name in ("goal", "huge"):
    playing = core.start("huge_" + name, [game.game()], cwd=folder / name, env={"LC_ALL": "C"})
    wid = x11.wait_window("Kelvaro")
    pictures.wait_picture(wid, installed["installed-title"].picture, "the title over the background in " + name)
    peaks.append(core.memory_kb(playing.pid, "VmHWM", must=True))
    resident = core.memory_kb(playing.pid, must=True)
    assert_eq(playing.stop(), 0, "exit status with the background of " + name)
if peaks[1] > peaks[0] + 1024:
    fail("peak memory %d kB with the %d x %d background, %d kB with %d x %d" % (
        peaks[1], side, side, peaks[0], LAYOUT.image.width, LAYOUT.image.height))
ok("a 192 MB background: its corner shown exactly, peak %d kB (resident %d kB) against %d kB with %d x %d" % (
    peaks[1], resident, peaks[0], LAYOUT.image.width, LAYOUT.image.height))
