#!/usr/bin/env python3
"""Playing in a real window, with stages made here. A click leaves the title,
the 30-frame countdown runs, the ball follows the pull of one attracting
planet onto the goal, and the cleared stage stands still with the ball
where the rules put it: every pixel as the game's own code composes it on
the headless backend. In a stage whose ball never moves, presses on the
planets flip their colours, with any button; a press on the band beside a
planet flips nothing."""
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from windowtest import core, game, pictures, x11  # noqa: E402
from windowtest.core import assert_eq, fail, ok  # noqa: E402
from windowtest.layout import LAYOUT  # noqa: E402

core.start_xvfb()
folder = core.scratch()
mx, my = LAYOUT.field.width // 2, LAYOUT.field.height // 2  # a press in the middle leaves a screen

# --- From the title onto the goal -----------------------------------------------
# One attracting planet at (300, 300): from (2k, 2k) every step's terms are
# 3 * (300 - 2k) / round(sqrt(2) * (300 - 2k)), about 2.12, which round to 2,
# so the ball moves by (2, 2). The goal at (60, 60), radius 10, is touched
# when the rounded distance drops below 15: at (50, 50), 14, after 25 steps;
# at (48, 48) it is still 17.
goal = folder / "goal"
goal.mkdir()
game.write_background(goal / "Bk.bmp")
game.write_stage(goal / "St2.txt", (60, 60, 10), (300, 300, 30, 1))

# The ball's path: the headless game's picture after each step, made side by side.
requests = {"title": (goal, "frames 2"), "ready": (goal, "press 0 %d %d\nframes 1\nexpect state gsReady" % (mx, my)),
            "complete": (goal, "press 0 %d %d\nframes 60\nexpect state gsComplete\nexpect ball 50 50" % (mx, my))}
for step in range(1, 26):
    requests["step%d" % step] = (goal, "press 0 %d %d\nframes %d\nexpect ball %d %d" % (
        mx, my, 30 + step, 2 * step, 2 * step))
made = game.references(requests)
assert_eq(made["step24"].outcome, ["state gsPlay", "stage 0", "ball 48 48"], "headless game after 24 steps")
assert_eq(made["step25"].outcome, ["state gsComplete", "stage 0", "ball 50 50"], "headless game after 25 steps")
complete = made["complete"].picture

playing = core.start("goal", [game.game()], cwd=goal, env={"LC_ALL": "C"})
wid = x11.wait_window("Kelvaro")
pictures.wait_picture(wid, made["title"].picture, "the title screen")


def watch_pictures(seconds, since, expected):
    """From the click on, every picture the window shows must be one that
    the headless game shows, in the game's order (EXPECTED, (label,
    picture) pairs): a picture that is none of them (half a frame, a ball
    off its path) fails. Returns (label, seconds since SINCE) as each is
    first seen, until the last is."""
    index_of = {picture.pixels: i for i, (_, picture) in enumerate(expected)}
    seen, last, deadline = [], 0, time.monotonic() + seconds
    while time.monotonic() < deadline:
        i = index_of.get(pictures.snapshot(wid, "watched").pixels)
        if i is None:
            fail("after %s the window showed a picture of none of them (kept in watched.ppm)" % " ".join(
                label for label, _ in seen))
        if i < last:
            fail("%s came after %s" % (expected[i][0], expected[last][0]))
        if not seen or seen[-1][0] != expected[i][0]:
            seen.append((expected[i][0], time.time() - since))
        last = i
        if i == len(expected) - 1:
            return seen
    fail("no %s within %s s; seen: %s" % (expected[-1][0], seconds, " ".join(label for label, _ in seen)))


path = [("step%d" % step, made["step%d" % step].picture) for step in range(1, 26)]
clicked = time.time()
x11.click(wid, *LAYOUT.middle(), 1)
sightings = watch_pictures(20, clicked, [("title", made["title"].picture), ("ready", made["ready"].picture), *path,
                                         ("complete", complete)])
print("pictures seen: " + " ".join(label for label, _ in sightings))

# The frames are the clock: step k shows (30 + k) frames after the click is
# taken, and every frame sleeps 50 ms first, so no step can be seen sooner
# than (30 + k) * 50 ms after the click, however the snapshots lag; a
# shorter countdown shows steps too soon. A snapshot comes at most a moment
# after its frame, so a step first seen more than a second after its time
# means a countdown far longer than 30 frames. The fitted line through the
# sightings is printed for the record only: under load the snapshots' lag
# moves it.
seen = dict(sightings)
if "ready" not in seen:
    fail("the countdown in the real window: the countdown's Ready? screen never showed")
steps = sorted((int(label[4:]), t) for label, t in seen.items() if label.startswith("step"))
if len(steps) < 3 or steps[-1][0] - steps[0][0] < 10:
    fail("the countdown in the real window: too few steps seen: %s" % steps)
for k, t in steps:
    due = (30 + k) * 0.05
    if t < due - 0.001:
        fail("the countdown in the real window: step %d seen %.3f s after the click, before its %.2f s: "
             "a countdown under 30 frames" % (k, t, due))
first_k, first_t = steps[0]
if first_t > (30 + first_k) * 0.05 + 1.0:
    fail("the countdown in the real window: step %d seen only %.3f s after the click" % (first_k, first_t))
mean_k = sum(k for k, _ in steps) / len(steps)
mean_t = sum(t for _, t in steps) / len(steps)
frame = sum((k - mean_k) * (t - mean_t) for k, t in steps) / sum((k - mean_k) ** 2 for k, _ in steps)
print("fitted: a frame takes %.0f ms; from the click to step 0 %.1f frames" % (
    frame * 1000, (mean_t - frame * mean_k) / frame))
# 30 frames of "Ready?", 25 steps, one frame of "Complete!!", each sleeping 50 ms.
if seen["complete"] < 56 * 0.05 - 0.05:
    fail("the countdown in the real window: the cleared stage came %.2f s after the click" % seen["complete"])
ok("title, a countdown of some 30 frames, the ball's path and the cleared stage, each picture as headless")

# The cleared stage stands still; the ball shows only outside the goal.
time.sleep(0.5)
shot = pictures.snapshot(wid, "frozen")
pictures.expect_same(shot, complete, "the cleared stage did not stand still")
blue = 0xFF0000
pictures.check_pixels(shot, [(*LAYOUT.client_of(x, y), c) for x, y, c in [
    (45, 50, blue), (50, 45, blue), (50, 50, 0x000000), (50, 60, blue), (60, 50, blue)]], "the cleared stage")
if 0x00FFFF not in shot.colours(*LAYOUT.client_of(0, 0), *LAYOUT.client_of(200, 40)):
    fail("the cleared stage shows no Complete!! caption")
ok("the cleared stage stands still with the ball at (50, 50) by the goal, under Complete!!")
playing.stop()

# --- Flipping planets -----------------------------------------------------------
# Both planets lie in column 0, the ball's column, so neither pulls and the
# ball stays at (0, 0); each shows its right half.
still = folder / "still"
still.mkdir()
game.write_background(still / "Bk.bmp")
game.write_stage(still / "St2.txt", (300, 300, 20), (0, 150, 25, 1), (0, 300, 25, 0))

presses = "press 0 %d %d right" % (mx, my)
flips = 0


def flip_step(lines, expected_0, expected_1, what):
    """The picture after the presses LINES, then the two planets' colours."""
    global presses, flips
    presses += "\n" + lines
    flips += 1
    ref = game.reference("flip%d" % flips, still, presses + "\nframes 90\nexpect state gsPlay\nexpect ball 0 0")
    shot = pictures.wait_picture(wid, ref.picture, what)
    pictures.check_pixels(shot, [(*LAYOUT.client_of(24, 150), expected_0), (*LAYOUT.client_of(24, 300), expected_1)],
                          what)
    ok(what)


playing = core.start("still", [game.game()], cwd=still, env={"LC_ALL": "C"})
wid = x11.wait_window("Kelvaro")
pictures.wait_picture(wid, game.reference("still_title", still, "frames 2").picture, "the title screen")
x11.click(wid, *LAYOUT.middle(), 3)
pictures.wait_picture(wid, game.reference("still_ready", still, presses + "\nframes 1").picture,
                      "Ready? after a right-button click on the title")
pictures.wait_picture(wid, game.reference("still_play", still, presses + "\nframes 40").picture, "the stage in play")
ok("a right-button click leaves the title; the countdown ends in play")

x11.click(wid, *LAYOUT.client_of(10, 150), 1)
flip_step("press 40 10 150", 0x00FF00, 0x00FF00, "a left click flips the attracting planet to lime")

# The band at playfield (-15, 300) is 15 from planet 1's centre: were it
# passed on, it would flip planet 1 too.
x11.click(wid, *LAYOUT.client_of(-15, 300), 1)
x11.click(wid, *LAYOUT.client_of(10, 300), 3)
flip_step("press 41 10 300 right", 0x00FF00, 0x0000FF,
          "a right click flips the repelling planet to red, a band click nothing")

x11.click(wid, *LAYOUT.client_of(10, 150), 2)
flip_step("press 42 10 150 middle", 0x0000FF, 0x0000FF, "a middle click flips planet 0 back to red")

# A double click flips twice; one more click makes the count odd.
x11.click(wid, *LAYOUT.client_of(10, 300), 1, 2)
x11.click(wid, *LAYOUT.client_of(10, 300), 1)
flip_step("press 43 10 300\npress 43 10 300\npress 43 10 300", 0x0000FF, 0x00FF00, "a double click and a click: three flips")
