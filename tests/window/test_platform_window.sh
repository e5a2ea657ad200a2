#!/usr/bin/env bash
# The platform layer in a real window: window_probe lays its window out like
# the game's, shows a background picture made here and a known pattern in
# the playfield, prints every press the playfield gets and raises an error
# for a press at playfield (395, 395). Checked here: the window's caption,
# place, size and icons; the back buffer's size; every pixel of the client
# area; which presses reach the playfield and where; the error box, its
# picture and the frames it stops; an error at start-up, and an error where
# no box can be shown. test_error_box.sh looks at the box itself.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

probe=$(probe_program)

start_xvfb

# A 24-bit background a little larger than Image1 (449 x 449), so the picture
# must be cut off there and the window colour show in the last column and row.
write_bmp "$SCRATCH/background.bmp" 452 451 "x + y" "y * 7" "x * 3"

# The probe runs under the "C" locale: the error box must still show its
# Japanese text.
start_program probe env LC_ALL=C LANG=C "$probe" "$SCRATCH/background.bmp" "$SCRATCH/frames"
probe_pid=$PROGRAM_PID
wid=$(wait_window Kelvaro)
# The outer size is read before the window is shown: the client size.
expect_line probe "outer 450 450"

frames() { cat "$SCRATCH/frames" 2>/dev/null || echo 0; }
frames_above() { [ "$(frames)" -gt "$1" ]; }

# --- The window -------------------------------------------------------------
# Without a window manager the client area is where the window was placed.
assert_eq "$(xdotool getwindowname "$wid")" Kelvaro "caption"
assert_eq "$(window_geometry "$wid")" "292 120 450 450" "client area place and size"
hints=$(xprop -id "$wid" WM_NORMAL_HINTS)
[[ $hints == *"minimum size: 450 by 450"* && $hints == *"maximum size: 450 by 450"* ]] ||
  fail "the window must not be resizable; size hints: $hints"
pass "caption Kelvaro, client 450x450 at (292, 120), fixed size"

# Both icons reach the window manager as opaque ARGB: the 32 x 32 one red
# with a blue top-left quarter, the 16 x 16 one green with a blue
# bottom-right quarter (0xFFFF0000 red, 0xFF00FF00 green, 0xFF0000FF blue).
icon_images "$wid" | python3 -c '
import sys
images = {}
for line in sys.stdin:
    size, *pixels = line.split()
    images[size] = [int(p, 16) for p in pixels]
assert sorted(images) == ["16x16", "32x32"], "icon sizes %r" % sorted(images)
red, green, blue = 0xFFFF0000, 0xFF00FF00, 0xFF0000FF
for size, quarter, other, inside in [(32, blue, red, lambda x, y: x < 16 and y < 16),
                                     (16, blue, green, lambda x, y: x >= 8 and y >= 8)]:
    pixels = images["%dx%d" % (size, size)]
    for y in range(size):
        for x in range(size):
            expected = quarter if inside(x, y) else other
            assert pixels[y * size + x] == expected, "%d-pixel icon (%d, %d) is 0x%08X" % (size, x, y, pixels[y * size + x])
' || fail "window icons"
pass "both window icons, opaque, colours in place"

# --- The picture ------------------------------------------------------------
# Every client pixel: the playfield pattern at (25, 25) to (424, 424), the
# background elsewhere inside 449 x 449, the window colour 0xF0F0F0 beyond.
expected_client() {
  python3 -c "$_PROBE_PICTURE"'
for y in range(450):
    for x in range(450):
        print(x, y, "0x%06X" % probe_colour(x, y))'
}
wait_until 10 frames_above 3 || fail "no frames ran"
expected_client | check_pixels "$(snapshot "$wid" first)"
pass "band, playfield pattern and window colour, every pixel"

# --- Presses ----------------------------------------------------------------
# xdotool buttons: 1 left, 2 middle, 3 right. Client = playfield + 25.
while read -r button name x y; do
  click "$wid" $((x + 25)) $((y + 25)) "$button"
  expect_line probe "press $name $x $y"
done <<'EOF'
1 left 0 0
3 right 399 0
2 middle 0 399
1 left 399 399
3 right 200 137
2 middle 394 395
EOF
pass "presses of buttons 1, 2 and 3 at playfield corners and inside"

click "$wid" 75 85 1 2
expect_line probe "press left 50 60"
expect_line probe "press left 50 60"
pass "a double click is two presses"

# Presses on the band and in the window-colour column reach nothing: the next
# line printed is that of the press made after them.
for spot in "0 0" "24 200" "200 24" "425 300" "300 425" "449 449" "24 24" "425 425"; do
  click "$wid" $spot 1
  click "$wid" $spot 3
done
click "$wid" 125 125 2
expect_line probe "press middle 100 100"
pass "presses on the band reach nothing"

# While the left button, pressed on the playfield, is held, presses of other
# buttons anywhere on the screen reach the playfield, relative to it.
move_pointer "$wid" 125 125
button_down 1
expect_line probe "press left 100 100"
move_pointer "$wid" 700 300
click "$wid" 700 300 3
expect_line probe "press right 675 275"
click "$wid" -200 -50 2
expect_line probe "press middle -225 -75"
click "$wid" 10 10 3
expect_line probe "press right -15 -15"
button_up 1
# Released: the band is the band again.
click "$wid" 10 10 3
click "$wid" 126 127 3
expect_line probe "press right 101 102"
pass "the held left button keeps the pointer, outside the window too"

# --- The error box ----------------------------------------------------------
# The box of a press error: caption = the program's title, text with a full
# stop, in Japanese. No frame runs while it is open; presses on the game
# window meanwhile are dropped.

# The box, icon, text and button, is the picture the headless backend draws
# for the same text, pixel for pixel (under the "C" locale too).
box_picture=$(box_reference "ファイル Bk.bmp は開けません." bk_missing)
assert_box_picture() { # box, what raised the error
  wait_picture "$1" "$box_picture" "the box of $2" >/dev/null
}

check_error_box() { # what raised the error, for the messages
  local box before
  box=$(wait_box window_probe "$wid")
  before=$(frames)
  click "$wid" 75 75 1
  click "$wid" 75 75 3
  sleep 1
  assert_eq "$(frames)" "$before" "frames while the box of $1 is open"
  assert_box_picture "$box" "$1"
  dismiss_box "$box"
  wait_gone "$box"
  wait_until 5 frames_above "$before" || fail "frames did not go on after the box of $1"
}

click "$wid" 420 420 2
expect_line probe "press middle 395 395"
check_error_box "a middle press"
pass "error box of a middle press: its picture, frames stopped until dismissed"

# A left press that raises: the left button is released while the box is
# open, and that release must not leave the playfield holding the pointer.
move_pointer "$wid" 420 420
button_down 1
expect_line probe "press left 395 395"
box=$(wait_box window_probe "$wid")
button_up 1
dismiss_box "$box"
wait_gone "$box"
click "$wid" 10 10 3
click "$wid" 430 200 2
click "$wid" 130 140 1
expect_line probe "press left 105 115"
pass "after the box of a left press, presses during the box dropped and the band is the band"

# The box lay over the middle of the window; once it is gone the window is
# whole again, every pixel as before.
wait_until 5 frames_above "$(($(frames) + 2))" || fail "frames stopped"
expected_client | check_pixels "$(snapshot "$wid" after_box)"
pass "the window is whole again after the box"

# --- Quitting ---------------------------------------------------------------
# SIGTERM reaches the program as the game's own quit request.
stop_program "$probe_pid"
assert_eq "$EXIT_STATUS" 0 "exit status after a quit request"
[ ! -s "$SCRATCH/probe.err" ] || fail "the probe wrote to stderr: $(cat "$SCRATCH/probe.err")"
pass "a quit request ends the loop"

# --- An error before the window is shown ------------------------------------
# Without its background picture the probe's start-up fails: the box comes
# up before the window is shown and before any frame; once it is dismissed
# the window shows the window colour where the picture would be.
mkdir "$SCRATCH/no_picture"
start_program startup env -C "$SCRATCH/no_picture" LC_ALL=C LANG=C "$probe" Bk.bmp frames
startup_pid=$PROGRAM_PID
box=$(wait_box window_probe)
[ -z "$(xdotool search --onlyvisible --name '^Kelvaro$' 2>/dev/null)" ] ||
  fail "the window is shown while the start-up error box is open"
[ ! -e "$SCRATCH/no_picture/frames" ] || fail "a frame ran while the start-up error box was open"
assert_box_picture "$box" "the start-up"
dismiss_box "$box"
wid=$(wait_window Kelvaro)
startup_frames() { cat "$SCRATCH/no_picture/frames" 2>/dev/null || echo 0; }
startup_frames_above() { [ "$(startup_frames)" -gt "$1" ]; }
wait_until 10 startup_frames_above 3 || fail "no frames ran after the start-up error"
expected_client | awk '$1 < 25 || $1 > 424 || $2 < 25 || $2 > 424 { $3 = "0xF0F0F0" } 1' |
  check_pixels "$(snapshot "$wid" startup)"
pass "a start-up error box comes before the window, which then shows the window colour"

# The close box ends the program.
close_window "$wid"
wait_exit "$startup_pid"
assert_eq "$EXIT_STATUS" 0 "exit status after closing the window (its standard error: $(cat "$SCRATCH/startup.err"))"
pass "closing the window ends the program"

# --- No box at all ----------------------------------------------------------
# Only where a test names SDL's dummy driver does the probe run without a
# window; it says so, and an error goes to standard error as "caption: text",
# and the program goes on.
env -C "$SCRATCH/no_picture" -u DISPLAY SDL_VIDEODRIVER=dummy LC_ALL=C \
  timeout 2 "$probe" Bk.bmp frames_without_display >"$SCRATCH/dummy.out" 2>"$SCRATCH/dummy.err" || true
assert_eq "$(cat "$SCRATCH/dummy.err")" 'Kelvaro: no window: SDL_VIDEODRIVER asks for "dummy", which shows nothing
window_probe: ファイル Bk.bmp は開けません.' "standard error on the dummy driver"
[ "$(cat "$SCRATCH/no_picture/frames_without_display")" -gt 3 ] || fail "no frames ran on the dummy driver"
pass "on the dummy driver the probe says so, and the error goes to standard error"
