#!/usr/bin/env bash
# Kelvaro.exe in a real window under Wine, compared with the Linux build's
# headless game: the title screen, a press that leaves it, play up to a
# cleared stage, the crash screen's bar cells by their shapes, the closing
# screen after eleven stages, presses of each button; the window's outer
# corner and client size as Windows reports them; Windows' own error box
# with its text, caption and stop icon when Bk.bmp is missing; and
# "I/O エラー (32)" for a stage file that another program holds open without
# sharing.
#
# Needs KELVARO_BUILD_DIR (the Linux build: window_reference) and
# KELVARO_WINDOWS_BUILD_DIR (the Windows build); scripts/test sets both and
# starts the Wine server first.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../window/lib.sh"
source "$here/../window/game_lib.sh"
source "$here/../../scripts/wine-env.sh"

windows_build=${KELVARO_WINDOWS_BUILD_DIR:?}
exe=$windows_build/app/Kelvaro.exe
helper=$windows_build/tests/windows/wine_helper.exe
[ -f "$exe" ] || fail "the Windows game is not built: $exe"
[ -f "$helper" ] || fail "wine_helper is not built: $helper"
wine_prepare_prefix

# The helper's answer without the CR that the Windows runtime adds.
ask() { timeout 20 wine "$helper" "$@" </dev/null 2>/dev/null | tr -d '\r'; }
start_game() { start_program "$1" env -C "$2" wine "$exe"; }
# Closes the game as its close box does and expects it to end normally. The
# helper is asked again while it finds no window to close, so that one slow
# or missed look at Wine's window list does not fail the run.
close_game() {
  _close_asked() { ask close Kelvaro >/dev/null; }
  wait_until 10 _close_asked || fail "no game window to close within $WAIT_LIMIT s"
  wait_exit "$PROGRAM_PID" 10
  assert_eq "$EXIT_STATUS" 0 "exit status after the close box"
}
wait_box_text() {
  local text=""
  _box_up() { text=$(ask box-text Kelvaro) && [ -n "$text" ]; }
  wait_until 15 _box_up || fail "no error box captioned Kelvaro within $WAIT_LIMIT s"
  echo "$text"
}

start_xvfb

# --- The title screen, the window's place, a press and play -----------------------
# The goal lies at (10, 10) with radius 10, which the ball at the origin
# touches in its first step; the one planet lies in the ball's column, so it
# never pulls.
mkdir "$SCRATCH/goal"
write_background "$SCRATCH/goal/Bk.bmp"
write_stage "$SCRATCH/goal/St2.txt" 10 10 10 0 200 30 1
title=$(reference title "$SCRATCH/goal" 'frames 3')
complete=$(reference complete "$SCRATCH/goal" 'press 0 200 200
frames 40
expect state gsComplete')

start_game title "$SCRATCH/goal"
wid=$(wait_window Kelvaro 30)
window=$(ask window Kelvaro)
assert_eq "$(head -n1 <<<"$window" | cut -d' ' -f1-2)" "292 120" "the window's outer top-left corner"
assert_eq "$(tail -n1 <<<"$window")" "client 450 450" "the client size"
wait_picture "$wid" "$title" "the title screen" 20 >/dev/null
pass "the title screen, every pixel as the Linux build composes it headless; outer corner at (292, 120)"

# What Windows reads from the program file, and the window's two icons,
# against the desktop icons the Linux build makes from the same pictures.
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$windows_build/CMakeCache.txt")
resources=$(ask resources "Z:${exe//\//\\}")
assert_eq "$(grep '^icon ' <<<"$resources" | sort -n -k2 | tr '\n' ' ')" "icon 16 16 icon 32 32 icon 48 48 icon 256 256 " \
  "the sizes of the program's icon"
for expected in "version ProductName Kelvaro" "version ProductVersion $version" "version FileVersion $version" \
  "version FileDescription Kelvaro" "version OriginalFilename Kelvaro.exe" "dpiAwareness PerMonitorV2, PerMonitor"; do
  grep -qxF "$expected" <<<"$resources" || fail "the program's resources lack \"$expected\": $resources"
done
grep -q '^version LegalCopyright Copyright .*MIT licence' <<<"$resources" || fail "no licence in the version: $resources"
# Wine hands the window's big and small icons to X as _NET_WM_ICON.
icon_images "$wid" | python3 -c '
import subprocess, sys
folder = sys.argv[1]
images = dict(line.split(" ", 1) for line in sys.stdin.read().splitlines())
assert sorted(images) == ["16x16", "32x32"], "window icons of %r pixels" % sorted(images)
for size in (16, 32):
    png = "%s/%dx%d/apps/kelvaro.png" % (folder, size, size)
    rgb = subprocess.run(["convert", png, "-depth", "8", "rgb:-"], capture_output=True, check=True).stdout
    wanted = ["FF%02X%02X%02X" % tuple(rgb[i:i + 3]) for i in range(0, len(rgb), 3)]
    assert images["%dx%d" % (size, size)].split() == wanted, "the %d-pixel window icon differs from the picture" % size
' "$KELVARO_BUILD_DIR/desktop/icons" || fail "the window's icons"
pass "Kelvaro.exe's icon (16, 32, 48, 256), version $version and per-monitor DPI awareness; both window icons, pixel for pixel"
click "$wid" 225 225 1
wait_picture "$wid" "$complete" "the cleared stage after a press" 15 >/dev/null
pass "a press leaves the title; the countdown and play clear the stage as headless"
close_game

# --- Presses of each button ----------------------------------------------------
# Planet 0 attracts at (10, 150), planet 1 repels at (10, 300); both lie in
# the ball's column and never pull, and the goal is far off.
mkdir "$SCRATCH/still"
write_background "$SCRATCH/still/Bk.bmp"
write_stage "$SCRATCH/still/St2.txt" 350 350 10 0 150 20 1 0 300 20 0
start_game still "$SCRATCH/still"
wid=$(wait_window Kelvaro 30)
wait_picture "$wid" "$(reference still_title "$SCRATCH/still" 'frames 2')" "the title screen" 20 >/dev/null
click "$wid" 225 225 3
wait_picture "$wid" "$(reference still_play "$SCRATCH/still" 'press 0 200 200 right
frames 40')" "play after a right-button press on the title" 15 >/dev/null
presses='press 0 200 200 right'
flip() { # BUTTON CLIENT_Y REPLAY_BUTTON FRAME WHAT
  click "$wid" 35 "$2" "$1"
  presses+=$'\n'"press $4 10 $(($2 - 25))${3:+ $3}"
  wait_picture "$wid" "$(reference "flip$4" "$SCRATCH/still" "$presses
frames $(($4 + 1))")" "$5" 10 >/dev/null
  pass "$5"
}
flip 1 175 "" 40 "a left press flips the attracting planet"
flip 3 325 right 41 "a right press flips the repelling planet"
flip 2 175 middle 42 "a middle press flips planet 0 back"
close_game

# --- The crash screen --------------------------------------------------------------
# One attracting planet at (30, 30) pulls the ball into it in the seventh step.
mkdir "$SCRATCH/crash"
write_background "$SCRATCH/crash/Bk.bmp"
write_stage "$SCRATCH/crash/St2.txt" 350 350 10 30 30 20 1
crashed=$(reference crashed "$SCRATCH/crash" 'press 0 200 200
frames 45
expect state gsBomb')
bomb_caption=$("$reference" extent 30 'Bomb!!')
start_game crash "$SCRATCH/crash"
wid=$(wait_window Kelvaro 30)
wait_picture "$wid" "$(reference crash_title "$SCRATCH/crash" 'frames 2')" "the title screen" 20 >/dev/null
click "$wid" 225 225 1
_crash_shown() { shot=$(snapshot "$wid" crash) && crash_screen "$shot" "$crashed" "$bomb_caption" 2>/dev/null; }
wait_until 15 _crash_shown || { crash_screen "$(snapshot "$wid" crash)" "$crashed" "$bomb_caption" || true; fail "no crash screen within $WAIT_LIMIT s"; }
pass "the crash screen: every cell a bar of height 0 to 4 by its shape, Bomb!! as headless"
close_game

# --- Eleven stages and the closing screen ------------------------------------------
write_eleven_stages "$SCRATCH/eleven"
start_eleven_references "$SCRATCH/eleven"
wait_eleven_references
start_game eleven "$SCRATCH/eleven"
wid=$(wait_window Kelvaro 30)
clear_eleven_stages "$wid" 20 >/dev/null
pass "eleven stages cleared, then the closing screen with its Japanese lines, as headless"
close_game

# --- Without Bk.bmp: Windows' own error box ------------------------------------------
mkdir "$SCRATCH/no_background"
cp "$SCRATCH/goal/St2.txt" "$SCRATCH/no_background/"
start_game no_background "$SCRATCH/no_background"
assert_eq "$(wait_box_text)" "ファイル Bk.bmp は開けません." "the error box's text"
box=$(wait_box Kelvaro)
python3 -c "$_PPM_READER"'
image = read_ppm(sys.argv[1])
width, height, _ = image
red = sum(1 for y in range(height) for x in range(width)
          if (lambda c: (c & 0xFF) > 180 and (c >> 8 & 0xFF) < 90 and (c >> 16 & 0xFF) < 90)(colour(image, x, y)))
sys.exit(0 if red >= 100 else "only %d red pixels: no stop icon" % red)' "$(snapshot "$box" box)" ||
  fail "the error box shows no stop icon"
pass "without Bk.bmp: Windows' error box captioned Kelvaro, its text, its stop icon"
ask box-ok Kelvaro >/dev/null
wait_gone "$box"
wid=$(wait_window Kelvaro 15)
wait_picture "$wid" "$(reference no_background "$SCRATCH/no_background" 'frames 3')" \
  "the window colour around a black playfield" 15 >/dev/null
pass "after the box: the window colour around a black playfield with the stage caption"
close_game

# --- A stage file held open without sharing -------------------------------------------
mkdir "$SCRATCH/held"
cp "$SCRATCH/goal/Bk.bmp" "$SCRATCH/goal/St2.txt" "$SCRATCH/held/"
start_program holder env -C "$SCRATCH/held" wine "$helper" hold St2.txt 60
holder=$PROGRAM_PID
expect_line holder $'held\r' 30
start_game held "$SCRATCH/held"
assert_eq "$(wait_box_text)" "I/O エラー (32)" "the error box's text for a stage file held without sharing"
box=$(wait_box Kelvaro)
ask box-ok Kelvaro >/dev/null
wait_gone "$box"
wid=$(wait_window Kelvaro 15)
# The failed load leaves the reset values: five planets on the ball's start.
mkdir "$SCRATCH/no_stage"
cp "$SCRATCH/goal/Bk.bmp" "$SCRATCH/no_stage/"
wait_picture "$wid" "$(reference reset_title "$SCRATCH/no_stage" 'frames 3')" \
  "the title screen with the reset values after the box" 15 >/dev/null
pass "a stage file held without sharing: I/O エラー (32), then the title screen"
close_game
kill "$holder" 2>/dev/null || true
