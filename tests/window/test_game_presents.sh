#!/usr/bin/env bash
# What the game puts on the screen, counted by the X server (present_counter
# reads its DAMAGE reports of the game window):
#   - a screen that does not change (the title) is presented once and then
#     not again: no present in a second;
#   - an exposure on that still screen is repainted at once, and the frame
#     after it shows the title again, pixel for pixel;
#   - in play, one present a frame, each only the ball's old and new box,
#     never the whole playfield;
#   - started where no D-Bus session is named or found, the game starts no
#     dbus-launch (a stand-in on PATH would note it).
# Figures (presents, rectangles, the largest one) are printed on the "ok" lines.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/game_lib.sh"

counter=$KELVARO_BUILD_DIR/tests/window/present_counter
[ -x "$counter" ] || fail "present_counter is not built: $counter"

start_xvfb

# A stage whose ball swings between two places for good, moving in every
# frame: four attracting planets and one repelling one hold it there.
mkdir "$SCRATCH/swing"
write_background "$SCRATCH/swing/Bk.bmp"
write_stage "$SCRATCH/swing/St2.txt" 385 385 10 81 234 12 0 158 269 10 1 145 218 10 1 214 99 12 1 91 195 10 1
title=$(reference title "$SCRATCH/swing" 'frames 2')

# A stand-in for dbus-launch, found on PATH before any real one would be.
mkdir "$SCRATCH/bin"
printf '#!/bin/sh\ntouch "%s/dbus-launched"\nexit 1\n' "$SCRATCH" >"$SCRATCH/bin/dbus-launch"
chmod +x "$SCRATCH/bin/dbus-launch"

# count WID SECONDS: "presents N rects M largest W H" over that time.
count() { "$counter" "$1" "$2" || fail "present_counter could not watch window $1"; }

start_program game env -C "$SCRATCH/swing" -u DBUS_SESSION_BUS_ADDRESS -u XDG_RUNTIME_DIR \
  PATH="$SCRATCH/bin:$PATH" "$game"
wid=$(wait_window Kelvaro)
wait_picture "$wid" "$title" "the title" >/dev/null
[ ! -e "$SCRATCH/dbus-launched" ] || fail "the game started dbus-launch"
pass "no D-Bus session named or found: no dbus-launch started"

# --- A still screen ----------------------------------------------------------------
read -r _ presents _ rects _ _ _ <<<"$(count "$wid" 1)"
assert_eq "$presents" 0 "presents in a second of the title"
pass "the title, still: $presents presents in a second"

# --- An exposure on it ----------------------------------------------------------------
# xmessage, put over the playfield without a window manager, then gone: the
# game is told to repaint what it uncovered.
"$counter" "$wid" 1.5 >"$SCRATCH/exposed.count" &
counting=$!
xmessage -geometry 300x260+350+180 -timeout 1 "cover" >/dev/null 2>&1 &
cover=$!
wait "$cover" || true
wait_picture "$wid" "$title" "the title after the exposure" 1 >/dev/null
wait "$counting" || fail "present_counter could not watch the exposure"
read -r _ presents _ rects _ width height <"$SCRATCH/exposed.count"
[ "$presents" -ge 2 ] || fail "$presents presents around the exposure, expected the repaint and the next frame"
pass "an exposure of the still title: repainted at once, the title back pixel for pixel ($presents presents, largest ${width}x$height)"

# --- Play ------------------------------------------------------------------------------
# Once "Ready?" has run out (30 frames), the ball moves in every frame.
click "$wid" 225 225
sleep 2.5
read -r _ presents _ rects _ width height <<<"$(count "$wid" 2)"
# 50 ms frames: 40 in two seconds, fewer when the machine is slow.
[ "$presents" -ge 30 ] && [ "$presents" -le 41 ] || fail "$presents presents in 2 s of play, expected one a frame"
[ "$rects" -le $((2 * presents)) ] || fail "$rects rectangles in $presents presents"
[ $((width * height)) -le $((30 * 30)) ] || fail "a present of ${width}x$height in play, more than the ball's boxes"
pass "play: $presents presents in 2 s, $rects rectangles, the largest ${width}x$height"

stop_program "$PROGRAM_PID"
