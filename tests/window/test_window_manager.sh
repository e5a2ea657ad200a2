#!/usr/bin/env bash
# The game window and the error box under a real window manager (openbox):
# what the window manager makes of our hints (no maximise, no resize,
# minimise and close; the box a dialog of the game window), both icons in
# the property, maximise and resize requests refused, the back buffer's size
# (the client size: it is read before the window is shown), and the box
# closed through the window manager.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/game_lib.sh"

probe=$(probe_program)
command -v openbox >/dev/null || fail "openbox is not installed (scripts/packages/test)"

start_xvfb
start_openbox
openbox_pid=$PROGRAM_PID

# openbox's own list of what the user may do with a window.
allowed_actions() { xprop -id "$1" _NET_WM_ALLOWED_ACTIONS | sed 's/.*= //; s/, /\n/g' | sort | tr '\n' ' '; }
assert_no_maximise() { # WID WHAT
  local actions
  actions=$(allowed_actions "$1")
  [[ $actions == *_NET_WM_ACTION_CLOSE* && $actions == *_NET_WM_ACTION_MOVE* ]] ||
    fail "$2: openbox does not offer close and move: $actions"
  [[ $actions != *MAXIMIZE* && $actions != *RESIZE* ]] || fail "$2: openbox offers maximise or resize: $actions"
}
client_size() { read -r _ _ w h <<<"$(window_geometry "$1")"; echo "${w}x$h"; }

# --- The game ---------------------------------------------------------------------
start_program game env -C "$KELVARO_SOURCE_DIR/data" LC_ALL=C "$game"
game_pid=$PROGRAM_PID
wid=$(wait_window Kelvaro)
_framed() { xprop -id "$wid" _NET_FRAME_EXTENTS | grep -q '= '; }
wait_until 10 _framed || fail "openbox did not frame the game window"
assert_no_maximise "$wid" "the game window"
[[ $(allowed_actions "$wid") == *_NET_WM_ACTION_MINIMIZE* ]] || fail "openbox offers no minimise: $(allowed_actions "$wid")"
assert_eq "$(xprop -id "$wid" _MOTIF_WM_HINTS)" "_MOTIF_WM_HINTS(_MOTIF_WM_HINTS) = 0x3, 0x2c, 0x3a, 0x0, 0x0" \
  "Motif hints: move, minimise and close; border, title, menu and minimise box"
pass "openbox offers move, minimise and close, no maximise and no resize"

icon_images "$wid" | python3 -c '
import sys
sizes = []
for line in sys.stdin:
    size, *pixels = line.split()
    width, height = map(int, size.split("x"))
    assert len(pixels) == width * height, "icon %s holds %d pixels" % (size, len(pixels))
    assert all(int(p, 16) >> 24 == 0xFF for p in pixels), "icon %s is not opaque" % size
    assert len(set(pixels)) > 2, "icon %s is blank" % size
    sizes.append(size)
assert sorted(sizes) == ["16x16", "32x32"], "icon sizes %r" % sizes
' || fail "the game's icons"
pass "the game's 32 x 32 and 16 x 16 icons in _NET_WM_ICON"

# Asked to maximise (as a pager or a keyboard binding would) or to take
# another size, the window stays 450 x 450.
client_message "$wid" _NET_WM_STATE root 1 _NET_WM_STATE_MAXIMIZED_VERT _NET_WM_STATE_MAXIMIZED_HORZ 1
xdotool windowsize "$wid" 700 600 2>/dev/null || true
sleep 0.7
assert_eq "$(client_size "$wid")" "450x450" "client size after maximise and resize requests"
[[ $(xprop -id "$wid" _NET_WM_STATE) != *MAXIMIZED* ]] || fail "openbox maximised the window: $(xprop -id "$wid" _NET_WM_STATE)"
pass "maximise and resize requests leave the client 450 x 450"

close_window "$wid"
wait_exit "$game_pid"
assert_eq "$EXIT_STATUS" 0 "exit status after closing the game under openbox"

# --- The back buffer and the error box ------------------------------------------------
write_bmp "$SCRATCH/background.bmp" 449 449 "x" "y" "128"
start_program probe env LC_ALL=C "$probe" "$SCRATCH/background.bmp" "$SCRATCH/frames"
probe_pid=$PROGRAM_PID
wid=$(wait_window Kelvaro)
expect_line probe "outer 450 450"
pass "under openbox too the back buffer is the client size, 450 x 450"

wait_until 10 _framed || fail "openbox did not frame the probe's window"
click "$wid" 420 420 2
expect_line probe "press middle 395 395"
box=$(wait_box window_probe "$wid")
_box_framed() { xprop -id "$box" _NET_FRAME_EXTENTS | grep -q '= '; }
wait_until 10 _box_framed || fail "openbox did not frame the box"
assert_eq "$(xprop -id "$box" WM_TRANSIENT_FOR)" "WM_TRANSIENT_FOR(WINDOW): window id # $(printf '0x%x' "$wid")" "transient for"
assert_no_maximise "$box" "the box"
read -r bx by bw bh <<<"$(window_geometry "$box")"
[ "$bx" -ge 0 ] && [ "$by" -ge 0 ] && [ $((bx + bw)) -le 1024 ] && [ $((by + bh)) -le 768 ] ||
  fail "the box lies off the screen: $bw x $bh at ($bx, $by)"
read -r gx gy gw gh <<<"$(window_geometry "$wid")"
dx=$((bx + bw / 2 - gx - gw / 2)) dy=$((by + bh / 2 - gy - gh / 2))
[ "${dx#-}" -le 1 ] && [ "${dy#-}" -le 1 ] || fail "the box is not over the game window's middle: off by ($dx, $dy)"
wait_picture "$box" "$(box_reference "ファイル Bk.bmp は開けません." short)" "the box under openbox" >/dev/null
pass "the box: framed, transient for the game window, over its middle ($dx, $dy off), no maximise, same picture"

# Closed the way a user closes it with the frame's close button or Alt+F4:
# the window manager asks the box to close.
frames_now=$(cat "$SCRATCH/frames")
client_message "$box" _NET_CLOSE_WINDOW root 0 2
wait_gone "$box" 5
_frames_go_on() { [ "$(cat "$SCRATCH/frames")" -gt "$frames_now" ]; }
wait_until 5 _frames_go_on || fail "frames did not go on after openbox closed the box"
pass "closed through openbox, the box goes and the frames go on"

# A key held from before the box, repeating in it, dismisses nothing under
# openbox either.
key_repeat 250 30
open_probe_box() {
  click "$wid" 420 420 2
  expect_line probe "press middle 395 395"
  box=$(wait_box window_probe "$wid")
}
move_pointer "$wid" 420 420
hold_key Return open_probe_box
stays_open "$box"
pass "under openbox, Return held from before the box and repeating leaves it open"

# The window manager dies with the box open: the focus falls back to the
# pointer, and Return over the box still dismisses it.
kill -KILL "$openbox_pid"
wait_exit "$openbox_pid"
move_pointer "$box" 20 20
xdotool key Return 2>/dev/null
wait_gone "$box" 5
frames_now=$(cat "$SCRATCH/frames")
wait_until 5 _frames_go_on || fail "frames did not go on after the box went"
pass "after openbox died with the box open, Return over the box dismisses it and the frames go on"

stop_program "$probe_pid"
assert_eq "$EXIT_STATUS" 0 "exit status of the probe"
