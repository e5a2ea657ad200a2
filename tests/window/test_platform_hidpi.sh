#!/usr/bin/env bash
# The window on a desktop with a scale factor: window_probe (see
# test_platform_window.sh) on a 2000 x 1200 screen. Checked here: which
# factor each setting of Xft.dpi and GDK_SCALE gives (the client size); at
# Xft.dpi 192 every 2 x 2 block of the 900 x 900 client is one pixel of the
# unscaled picture, and a press at client (2x, 2y) or (2x + 1, 2y + 1) acts
# at (x, y); a factor too large for the screen falls back to the largest
# that fits, also for an Xft.dpi far too large for any screen; the error
# box is drawn at the game's scale, as big as the game's pixels.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

probe=${KELVARO_BUILD_DIR:?}/tests/window/window_probe
[ -x "$probe" ] || fail "window_probe is not built: $probe"

start_xvfb 2000x1200x24 -noreset
write_bmp "$SCRATCH/background.bmp" 452 451 "x + y" "y * 7" "x * 3"

# The desktop's X resources, as xrdb leaves them in the root window; a
# program reads them when it opens the display. "" removes them. The server
# runs with -noreset: a reset, when the last client leaves, would drop them.
set_xft_dpi() {
  if [ -n "$1" ]; then
    xprop -root -f RESOURCE_MANAGER 8s -set RESOURCE_MANAGER "Xft.dpi:	$1
Xft.antialias:	1
"
  else
    xprop -root -remove RESOURCE_MANAGER
  fi
}

# Starts the probe with the given GDK_SCALE ("" for none); sets wid.
start_probe() {
  local gdk_scale=$1
  if [ -n "$gdk_scale" ]; then
    start_program probe env GDK_SCALE="$gdk_scale" "$probe" "$SCRATCH/background.bmp" "$SCRATCH/frames"
  else
    start_program probe env -u GDK_SCALE "$probe" "$SCRATCH/background.bmp" "$SCRATCH/frames"
  fi
  probe_pid=$PROGRAM_PID
  wid=$(wait_window Kelvaro)
}

# --- The factor of each setting ----------------------------------------------
# Xft.dpi, GDK_SCALE, the expected client place and size. The place scales
# with the factor; at factor 1 it is exactly the unscaled one.
while IFS='|' read -r dpi gdk_scale expected what; do
  set_xft_dpi "$dpi"
  start_probe "$gdk_scale"
  assert_eq "$(window_geometry "$wid")" "$expected" "client area with $what"
  expect_line probe "outer 450 450"  # the game's pixels, whatever the factor
  stop_program "$probe_pid" 10
done <<'EOF'
96||292 120 450 450|Xft.dpi 96
191||292 120 450 450|Xft.dpi 191
192||584 240 900 900|Xft.dpi 192
||292 120 450 450|no Xft.dpi
|2|584 240 900 900|GDK_SCALE 2 alone
192|1|292 120 450 450|GDK_SCALE 1 over Xft.dpi 192
96|2x|292 120 450 450|a GDK_SCALE that is no number
288||584 240 900 900|Xft.dpi 288, whose factor 3 does not fit 1200 rows
1e12||584 240 900 900|Xft.dpi 1e12
1e300||584 240 900 900|Xft.dpi 1e300
EOF
pass "Xft.dpi and GDK_SCALE give the factor, the largest that fits the screen"

# --- The picture, doubled ------------------------------------------------------
set_xft_dpi 192
start_probe ""
expect_line probe "outer 450 450"
frames() { cat "$SCRATCH/frames" 2>/dev/null || echo 0; }
frames_above() { [ "$(frames)" -gt "$1" ]; }
wait_until 10 frames_above 3 || fail "no frames ran"
# On a loaded machine the window's first exposure can come after the first
# frames, and its repaint shows the background over the playfield until the
# next frame: the doubled picture is waited for, not caught in one shot.
doubled_shows() {
  shot=$(snapshot "$wid" doubled)
  python3 -c "$_PPM_READER$_PROBE_PICTURE"'
image = read_ppm(sys.argv[1])
assert image[:2] == (900, 900), "snapshot is %dx%d" % image[:2]
wrong = [(x, y) for y in range(900) for x in range(900) if colour(image, x, y) != probe_colour(x // 2, y // 2)]
for x, y in wrong[:10]:
    print("  (%d, %d): 0x%06X, expected 0x%06X" % (x, y, colour(image, x, y), probe_colour(x // 2, y // 2)),
          file=sys.stderr)
sys.exit(1 if wrong else 0)' "$shot" 2>"$SCRATCH/doubled.err"
}
wait_until 2 doubled_shows || { cat "$SCRATCH/doubled.err" >&2; fail "the doubled picture differs from the unscaled one"; }
pass "every 2 x 2 block of the 900 x 900 client is one pixel of the 450 x 450 picture"

# --- Presses, halved -----------------------------------------------------------
# Window pixel (2x, 2y) and (2x + 1, 2y + 1) are client pixel (x, y), which is
# playfield (x - 25, y - 25).
while read -r button name x y; do
  click "$wid" $((2 * x + 50)) $((2 * y + 50)) "$button"
  expect_line probe "press $name $x $y"
  click "$wid" $((2 * x + 51)) $((2 * y + 51)) "$button"
  expect_line probe "press $name $x $y"
done <<'EOF'
1 left 0 0
3 right 399 399
2 middle 137 200
EOF
# The band stays the band: client (24, 24) is window (48..49, 48..49).
click "$wid" 49 49 1
click "$wid" 850 850 1
click "$wid" 250 250 1
expect_line probe "press left 100 100"
pass "presses at window (2x, 2y) and (2x + 1, 2y + 1) act at client (x, y)"

# --- The error box, doubled ----------------------------------------------------
# Laid out for the screen in game pixels (1000 x 600) and drawn with each
# pixel a 2 x 2 block, centred over the game window; OK takes a click at
# its doubled place.
click "$wid" 840 840 2
expect_line probe "press middle 395 395"
box=$(wait_box window_probe "$wid")
wait_picture "$box" "$(box_reference "ファイル Bk.bmp は開けません." doubled 2000 1200 2)" "the doubled box" >/dev/null
read -r bx by bw bh <<<"$(window_geometry "$box")"
assert_eq "$((bx + bw / 2)) $((by + bh / 2))" "1034 690" "the box's centre (the game window's is 1034, 690)"
click "$box" $((bw - 2 * (12 + 38))) $((bh - 2 * 21)) 1
wait_gone "$box" 5
pass "the box at the game's scale: ${bw} x ${bh}, each pixel a 2 x 2 block, centred, OK at its doubled place"
stop_program "$probe_pid" 10
