#!/usr/bin/env bash
# A server with two screens of different sizes (1024 x 768 and 800 x 600):
# window_probe (see test_platform_window.sh) opens on the screen that DISPLAY
# names, at its usual place, and its error box comes up on that screen too,
# laid out for it and centred over the window.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

probe=$(probe_program)

start_xvfb 1024x768x24 -screen 1 800x600x24
server=$DISPLAY
write_bmp "$SCRATCH/background.bmp" 449 449 "x + y" "y * 7" "x * 3"

# The top-level windows named Kelvaro on one screen of the server.
game_windows_on() { DISPLAY=$server.$1 xwininfo -root -children | grep -c '"Kelvaro"' || true; }

for screen in 1 0; do
  export DISPLAY=$server.$screen
  start_program "probe$screen" env LC_ALL=C "$probe" "$SCRATCH/background.bmp" "$SCRATCH/frames$screen"
  pid=$PROGRAM_PID
  wid=$(wait_window Kelvaro)
  assert_eq "$(game_windows_on "$screen") $(game_windows_on $((1 - screen)))" "1 0" \
    "game windows on screen $screen and on the other"
  assert_eq "$(window_geometry "$wid")" "292 120 450 450" "the client area on screen $screen"
  stop_program "$pid"
  pass "DISPLAY=$DISPLAY: the window opens on screen $screen at (292, 120)"
done

# The box of the probe on screen 1: laid out for its 800 x 600 and over the
# window's middle, (517, 345).
export DISPLAY=$server.1
start_program box env LC_ALL=C "$probe" "$SCRATCH/background.bmp" "$SCRATCH/frames_box"
wid=$(wait_window Kelvaro)
click "$wid" 420 420 2
expect_line box "outer 450 450"
expect_line box "press middle 395 395"
box=$(wait_box window_probe "$wid")
assert_eq "$(DISPLAY=$server.1 xwininfo -root -children | grep -c '"window_probe":')" 1 "boxes on screen 1"
wait_picture "$box" "$(box_reference "ファイル Bk.bmp は開けません." second 800 600)" "the box on screen 1" >/dev/null
read -r bx by bw bh <<<"$(window_geometry "$box")"
assert_eq "$((bx + bw / 2)) $((by + bh / 2))" "517 345" "the box's centre"
dismiss_box "$box"
wait_gone "$box"
pass "the error box comes up on screen 1, laid out for it, over the window's middle"
