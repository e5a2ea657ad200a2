#!/usr/bin/env bash
# The platform layer in a real window: window_probe lays its window out like
# the game's, shows a background picture made here and a known pattern in
# the playfield, prints every press the playfield gets and raises an error
# for a press at playfield (395, 395). Checked here: the window's caption,
# place and size; every pixel of the client area; which presses reach the
# playfield and where; the error box, its text and the frames it stops; an
# error at start-up, and an error where no box can be shown.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

probe=${KELVARO_BUILD_DIR:?}/tests/window/window_probe
[ -x "$probe" ] || fail "window_probe is not built: $probe"

start_xvfb

# A 24-bit background a little larger than Image1 (449 x 449), so the picture
# must be cut off there and the window colour show in the last column and row.
write_bmp "$SCRATCH/background.bmp" 452 451 "x + y" "y * 7" "x * 3"

# The probe runs under the "C" locale: the error box must still show its
# Japanese text.
start_program probe env LC_ALL=C LANG=C "$probe" "$SCRATCH/background.bmp" "$SCRATCH/frames"
probe_pid=$PROGRAM_PID
wid=$(wait_window Kelvaro)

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

# The probe's 32 x 32 icon is red with a blue top-left quarter; the window
# manager gets it as opaque ARGB: 0xFFFF0000 red, 0xFF0000FF blue.
xprop -id "$wid" -f _NET_WM_ICON 32c _NET_WM_ICON | python3 -c '
import sys
values = [int(v) for v in sys.stdin.read().split("=", 1)[1].split(",")]
assert values[:2] == [32, 32], "icon size %r" % values[:2]
pixels = values[2:]
red, blue = 0xFFFF0000, 0xFF0000FF
for x, y in [(0, 0), (15, 15), (16, 0), (0, 16), (31, 31), (15, 16)]:
    expected = blue if x < 16 and y < 16 else red
    got = pixels[y * 32 + x]
    assert got == expected, "icon pixel (%d, %d) is 0x%08X, expected 0x%08X" % (x, y, got, expected)
' || fail "window icon"
pass "window icon, opaque, colours in place"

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

# "ファイル Bk.bmp は開けません." is about 230 pixels wide in the box's font;
# without Japanese glyphs only "Bk.bmp ." would show, some 50 pixels, and
# under a locale whose character type is not UTF-8 no text at all.
assert_japanese_box_text() { # box, what raised the error
  local width
  width=$(box_text_width "$(snapshot "$1" box)")
  [ "$width" -ge 180 ] || fail "the box of $2 shows a text line $width pixels wide, not the Japanese text"
}

check_error_box() { # what raised the error, for the messages
  local box before
  box=$(wait_box window_probe "$wid")
  before=$(frames)
  click "$wid" 75 75 1
  click "$wid" 75 75 3
  sleep 1
  assert_eq "$(frames)" "$before" "frames while the box of $1 is open"
  assert_japanese_box_text "$box" "$1"
  dismiss_box "$box"
  wait_gone "$box"
  wait_until 5 frames_above "$before" || fail "frames did not go on after the box of $1"
}

click "$wid" 420 420 2
expect_line probe "press middle 395 395"
check_error_box "a middle press"
pass "error box of a middle press: caption, Japanese text, frames stopped until dismissed"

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

# The box lay over the right of the window (SDL centres it off to the side);
# once it is gone the window is whole again, every pixel as before.
wait_until 5 frames_above "$(($(frames) + 2))" || fail "frames stopped"
expected_client | check_pixels "$(snapshot "$wid" after_box)"
pass "the window is whole again after the box"

# --- Quitting ---------------------------------------------------------------
# SIGTERM reaches the program as SDL's quit request.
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
assert_japanese_box_text "$box" "the start-up"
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
assert_eq "$EXIT_STATUS" 0 "exit status after closing the window"
pass "closing the window ends the program"

# --- No box at all ----------------------------------------------------------
# Where no message box can be shown (no display), the error goes to standard
# error as "caption: text", and the program goes on.
env -C "$SCRATCH/no_picture" -u DISPLAY SDL_VIDEODRIVER=dummy LC_ALL=C \
  timeout 2 "$probe" Bk.bmp frames_without_display >"$SCRATCH/dummy.out" 2>"$SCRATCH/dummy.err" || true
assert_eq "$(cat "$SCRATCH/dummy.err")" "window_probe: ファイル Bk.bmp は開けません." "standard error without a display"
[ "$(cat "$SCRATCH/no_picture/frames_without_display")" -gt 3 ] || fail "no frames ran without a display"
pass "without a display the error goes to standard error"
