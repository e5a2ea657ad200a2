#!/usr/bin/env bash
# The screens of a crash and of the game's end in a real window, with stages
# made here. The crash screen: grey bars in cells of 10 x 5 whose fifth row
# stays black, new bars in every frame, "Bomb!!" in red on its black box
# exactly as the headless game draws it. The closing screen, reached through
# eleven stages that each clear in their first step: every cleared stage and
# the closing screen as the headless game composes them, its Japanese lines
# drawn as real glyphs, and presses there change nothing.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

source "$(dirname "$0")/game_lib.sh"

start_xvfb

# --- Data for the closing screen ------------------------------------------------
# The headless pictures of the eleven stages are made side by side while the
# crash screen is tested.
write_eleven_stages "$SCRATCH/eleven"
start_eleven_references "$SCRATCH/eleven"
closing=$SCRATCH/closing.ref.ppm

# --- The crash screen -------------------------------------------------------------
# One attracting planet at (30, 30), radius 20, pulls the ball by (2, 2) a
# step; at (14, 14) the rounded distance is 23, below 20 + 5: a crash in the
# seventh step. The goal lies far off.
mkdir "$SCRATCH/crash"
write_background "$SCRATCH/crash/Bk.bmp"
write_stage "$SCRATCH/crash/St2.txt" 350 350 10 30 30 20 1

crashed=$(reference crashed "$SCRATCH/crash" 'press 0 200 200
frames 45
expect state gsBomb
expect ball 14 14')
retried=$(reference retried "$SCRATCH/crash" 'press 0 200 200
press 45 200 200
frames 46
expect state gsReady
expect ball 0 0')
bomb_caption=$("$reference" extent 30 'Bomb!!')  # "WIDTH HEIGHT" of its black box

start_program crash env -C "$SCRATCH/crash" LC_ALL=C "$game"
wid=$(wait_window Kelvaro)
click "$wid" 225 225 1
_crash_shown() { shot=$(snapshot "$wid" crash) && crash_screen "$shot" "$crashed" "$bomb_caption" 2>/dev/null; }
wait_until 10 _crash_shown || { crash_screen "$(snapshot "$wid" crash)" "$crashed" "$bomb_caption" || true; fail "no crash screen within $WAIT_LIMIT s"; }
first=$shot
pass "crash screen: grey bars of heights 0 to 4, fifth rows black, Bomb!! as headless"

# New bars in every frame: a later picture is a crash screen too, another one.
_other_bars() { shot=$(snapshot "$wid" crash_later) && ! cmp -s "$shot" "$first" && crash_screen "$shot" "$crashed" "$bomb_caption"; }
wait_until 5 _other_bars || fail "the bar field did not change"
pass "the bar field changes from frame to frame"

# A click retries: the stage is read again, the ball back at (0, 0), "Ready?".
click "$wid" 225 225 1
wait_picture "$wid" "$retried" "Ready? for the retried stage" >/dev/null
pass "a click on the crash screen retries the stage"
stop_program "$PROGRAM_PID"

# --- Eleven stages and the closing screen -------------------------------------
wait_eleven_references
start_program eleven env -C "$SCRATCH/eleven" LC_ALL=C "$game"
wid=$(wait_window Kelvaro)
shot=$(clear_eleven_stages "$wid")
pass "eleven stages cleared one after the other, then the closing screen, each as headless"

# Lines 2 to 4 mix Japanese into their text (line 4 is nothing else). A
# face without the glyphs leaves them out or draws the same empty box for
# each; real glyphs give yellow strokes that differ from column to column.
python3 -c "$_PPM_READER"'
image = read_ppm(sys.argv[1])
yellow = 0x00FFFF
for top in (70, 90, 120):
    rows = range(top + 25, top + 45)
    columns = [tuple(colour(image, x, y) == yellow for y in rows) for x in range(25, 425)]
    inked = [x for x, column in enumerate(columns) if any(column)]
    assert inked, "no yellow in the line at %d" % top
    span = columns[min(inked):max(inked) + 1]
    assert any(not all(column) for column in span), "the line at %d is a yellow rectangle" % top
    kinds = len(set(span))
    assert kinds >= 12, "the line at %d has only %d kinds of column" % (top, kinds)
    width = max(inked) - min(inked) + 1
    assert width >= 100, "the line at %d is %d pixels wide" % (top, width)
' "$shot" || fail "the closing screen's Japanese lines"
pass "the closing screen's Japanese lines are drawn as glyphs"

# The closing screen is final: presses of any button leave it as it is.
click "$wid" 225 225 1
click "$wid" 35 35 3
click "$wid" 300 300 2
sleep 1
picture_diff "$(snapshot "$wid" closing_later)" "$closing" || fail "presses changed the closing screen"
pass "presses on the closing screen change nothing"
close_window "$wid"
wait_exit "$PROGRAM_PID"
assert_eq "$EXIT_STATUS" 0 "exit status after closing the window"
