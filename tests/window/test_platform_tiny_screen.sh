#!/usr/bin/env bash
# The window on a screen smaller than it, with a desktop scale factor of 2
# asked for: window_probe (see test_platform_window.sh) on a 640 x 480
# screen at Xft.dpi 192. No factor fits, so the window is exactly the
# unscaled one, at its own place, running off the screen's edge; the part
# that shows is the unscaled picture and takes presses as usual.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

probe=${KELVARO_BUILD_DIR:?}/tests/window/window_probe
[ -x "$probe" ] || fail "window_probe is not built: $probe"

# -noreset keeps the root window's resources after xprop leaves.
start_xvfb 640x480x24 -noreset
xprop -root -f RESOURCE_MANAGER 8s -set RESOURCE_MANAGER "Xft.dpi:	192
"
write_bmp "$SCRATCH/background.bmp" 452 451 "x + y" "y * 7" "x * 3"
start_program probe "$probe" "$SCRATCH/background.bmp" "$SCRATCH/frames"
probe_pid=$PROGRAM_PID
wid=$(wait_window Kelvaro)
assert_eq "$(window_geometry "$wid")" "292 120 450 450" "client area on a 640 x 480 screen"
expect_line probe "outer 450 450"
pass "no factor fits: the window keeps its unscaled size and place"

frames() { cat "$SCRATCH/frames" 2>/dev/null || echo 0; }
frames_above() { [ "$(frames)" -gt "$1" ]; }
wait_until 10 frames_above 3 || fail "no frames ran"
# The screen shows client columns 0 to 347 and rows 0 to 359.
shot=$SCRATCH/screen.ppm
import -window root -depth 8 "ppm:$shot" 2>/dev/null || fail "could not capture the screen"
python3 -c "$_PPM_READER$_PROBE_PICTURE"'
image = read_ppm(sys.argv[1])
wrong = [(x, y) for y in range(360) for x in range(348) if colour(image, 292 + x, 120 + y) != probe_colour(x, y)]
sys.exit("client pixels differ, first %r" % wrong[:5] if wrong else 0)' "$shot"
pass "the part on the screen is the unscaled picture"

click "$wid" 125 125 1
expect_line probe "press left 100 100"
click "$wid" 340 350 3
expect_line probe "press right 315 325"
pass "presses on the part that shows reach the playfield unscaled"
stop_program "$probe_pid" 10
