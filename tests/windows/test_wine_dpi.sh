#!/usr/bin/env bash
# Kelvaro.exe on a screen of 192 DPI (Windows' 200 % display scaling), in a
# Wine prefix of its own whose LogPixels is 192: the game, DPI-aware by its
# manifest, takes the whole-number factor 2 from the monitor's DPI, as the
# X11 desktop's Xft.dpi gives it. The client area is 900 x 900 with every
# 2 x 2 block one pixel of the 96-DPI picture (nearest-neighbour, nothing
# smoothed), the outer corner lies at (584, 240), Windows reports the
# window per-monitor DPI-aware, and presses at window pixel (x, y) act at
# client pixel (x div 2, y div 2): a press that leaves the title and one
# that flips a planet, each matched against the Linux build's headless game.
#
# Needs KELVARO_BUILD_DIR (the Linux build: window_reference) and
# KELVARO_WINDOWS_BUILD_DIR (the Windows build); run by scripts/test inside
# its Wine round, whose lock it shares. It starts the server of its prefix.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../window/lib.sh"
source "$here/../window/game_lib.sh"
KELVARO_WINE_DPI=192
source "$here/../../scripts/wine-env.sh"

windows_build=${KELVARO_WINDOWS_BUILD_DIR:?}
exe=$windows_build/app/Kelvaro.exe
helper=$windows_build/tests/windows/wine_helper.exe
wine_prepare_prefix
wine_start_server 10  # it ends by itself 10 s after the last program, even if this test fails
ask() { timeout 20 wine "$helper" "$@" </dev/null 2>/dev/null | tr -d '\r'; }
doubled() { # REFERENCE: the reference picture with every pixel a 2 x 2 block
  convert "$1" -sample 200% "ppm:${1%.ppm}.x2.ppm"
  echo "${1%.ppm}.x2.ppm"
}

# A screen on which a 900 x 900 window fits.
start_xvfb 1600x1200x24

# Planet 0 attracts at (10, 150), planet 1 repels at (10, 300); both lie in
# the ball's column and never pull, and the goal is far off.
mkdir "$SCRATCH/still"
write_background "$SCRATCH/still/Bk.bmp"
write_stage "$SCRATCH/still/St2.txt" 350 350 10 0 150 20 1 0 300 20 0
start_program scaled env -C "$SCRATCH/still" wine "$exe"
wid=$(wait_window Kelvaro 30)
window=$(ask window Kelvaro)
assert_eq "$(tail -n1 <<<"$window")" "client 900 900" "the client size at 192 DPI"
assert_eq "$(head -n1 <<<"$window" | cut -d' ' -f1-2)" "584 240" "the outer corner at 192 DPI"
assert_eq "$(ask awareness Kelvaro)" "per-monitor" "the window's DPI awareness"
wait_picture "$wid" "$(doubled "$(reference title "$SCRATCH/still" 'frames 3')")" \
  "the title screen doubled" 20 >/dev/null
pass "at 192 DPI: a per-monitor aware window of 900 x 900 at (584, 240), every 2 x 2 block one pixel of the title screen"

# Window (451, 451) is client (225, 225), playfield (200, 200); window
# (71, 351) is client (35, 175), playfield (10, 150): planet 0. Unmapped, it
# would miss the planet.
click "$wid" 451 451 1
presses='press 0 200 200'
wait_picture "$wid" "$(doubled "$(reference play "$SCRATCH/still" "$presses
frames 40")")" "play after a press on the doubled title" 15 >/dev/null
click "$wid" 71 351 1
wait_picture "$wid" "$(doubled "$(reference flipped "$SCRATCH/still" "$presses
press 40 10 150
frames 41")")" "planet 0 flipped by a press on its doubled picture" 10 >/dev/null
pass "presses at window (x, y) act at client (x div 2, y div 2): the title left, planet 0 flipped"
close_window_of() { ask close Kelvaro >/dev/null; }
wait_until 10 close_window_of || fail "no game window to close"
wait_exit "$PROGRAM_PID" 10
assert_eq "$EXIT_STATUS" 0 "exit status after the close box"
wineserver -k >/dev/null 2>&1 || true
