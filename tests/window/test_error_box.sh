#!/usr/bin/env bash
# The error box in a real window, raised by window_probe's error presses:
# its picture against the one the headless backend draws (icon, text,
# button), its caption and what it tells the window system (a modal dialog
# of the game window, centred over it); every way that dismisses it and the
# ways that must not; the game window repainting while it is open; a long
# message wrapped to the screen; SIGTERM and SIGINT with a box open, and
# SIGKILL, which must leave no window and no process behind.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

probe=$(probe_program)

start_xvfb

# A background that fills Image1 exactly, so a repaint shows it everywhere
# but in the last column and row.
write_bmp "$SCRATCH/background.bmp" 449 449 "x + y" "y * 7" "x * 3"
# A message far too long for one line: words, a paragraph break, and a run
# of Japanese without spaces that must break between its characters.
python3 -c '
import sys
words = " ".join("stage%d.txt" % i for i in range(120))
sys.stdout.write("Cannot read " + words + ".\n" + "ファイルは開けません" * 40 + ".")' >"$SCRATCH/long.txt"

# A background job of a script starts with SIGINT ignored; the probe gets
# it back as the default, as from a terminal.
start_probe() { # [NAME]: starts the probe with the background, sets pid and wid
  start_program "${1:-probe}" env --default-signal=INT LC_ALL=C "$probe" "$SCRATCH/background.bmp" "$SCRATCH/frames" "$SCRATCH/long.txt"
  pid=$PROGRAM_PID
  wid=$(wait_window Kelvaro)
  expect_line "${1:-probe}" "outer 450 450"
}
frames() { cat "$SCRATCH/frames" 2>/dev/null || echo 0; }
frames_above() { [ "$(frames)" -gt "$1" ]; }

open_box() { # [NAME]: raises the probe's short error with a middle press; sets box
  click "$wid" 420 420 2
  expect_line "${1:-probe}" "press middle 395 395"
  box=$(wait_box window_probe "$wid")
}

start_probe
wait_until 10 frames_above 2 || fail "no frames ran"

# --- The picture and the window -----------------------------------------------
open_box
shot=$(wait_picture "$box" "$(box_reference "ファイル Bk.bmp は開けません." short)" "the box")
# Read on its own too: a red disc with a white middle, dark text right of
# it on white, and a button in the band below whose border is the focus blue.
python3 -c "$_PPM_READER"'
image = read_ppm(sys.argv[1])
width, height, _ = image
pixels = [(x, y, colour(image, x, y)) for y in range(height) for x in range(width)]
red = [(x, y) for x, y, c in pixels if c == 0x2311E8]
assert len(red) > 500, "no stop icon: %d red pixels" % len(red)
left, right = min(x for x, _ in red), max(x for x, _ in red)
top, bottom = min(y for _, y in red), max(y for _, y in red)
assert right - left == 31 and bottom - top == 31, "the disc is not 32 pixels across"
assert colour(image, (left + right) // 2, (top + bottom) // 2) == 0xFFFFFF, "no white cross in the disc"
dark = lambda c: max(c & 255, c >> 8 & 255, c >> 16) < 0x60
text = [x for x, y, c in pixels if dark(c) and x > right + 4 and y < bottom + 10]
assert text and max(text) - min(text) > 150, "no text line right of the icon"
blue = [(x, y) for x, y, c in pixels if c == 0xD77800]
assert blue, "no focus border"
bx1, bx2 = min(x for x, _ in blue), max(x for x, _ in blue)
by1, by2 = min(y for _, y in blue), max(y for _, y in blue)
assert (bx2 - bx1 + 1, by2 - by1 + 1) == (75, 23), "the button is %dx%d" % (bx2 - bx1 + 1, by2 - by1 + 1)
assert by1 > bottom, "the button is not below the icon"
assert any(dark(colour(image, x, y)) for x in range(bx1 + 2, bx2 - 1) for y in range(by1 + 2, by2 - 1)), "no label on the button"
assert colour(image, 1, 1) == 0xFFFFFF and colour(image, 1, height - 2) == 0xF0F0F0, "panel and band colours"
' "$shot" || fail "the box's picture"
pass "the box's icon, text and button, pixel for pixel as drawn headless"

assert_eq "$(xprop -id "$box" _NET_WM_NAME)" '_NET_WM_NAME(UTF8_STRING) = "window_probe"' "caption"
assert_eq "$(xprop -id "$box" _NET_WM_WINDOW_TYPE)" "_NET_WM_WINDOW_TYPE(ATOM) = _NET_WM_WINDOW_TYPE_DIALOG" "window type"
assert_eq "$(xprop -id "$box" _NET_WM_STATE)" "_NET_WM_STATE(ATOM) = _NET_WM_STATE_MODAL" "window state"
assert_eq "$(xprop -id "$box" WM_TRANSIENT_FOR)" "WM_TRANSIENT_FOR(WINDOW): window id # $(printf '0x%x' "$wid")" "transient for"
read -r bx by bw bh <<<"$(window_geometry "$box")"
assert_eq "$((bx + bw / 2)) $((by + bh / 2))" "517 345" "the box's centre (the game window's is 517, 345)"
assert_eq "$(children_of "$pid")" "" "processes the probe started for its box"
dismiss_box "$box"
wait_gone "$box"
pass "caption window_probe; a modal dialog transient for the game window, centred on it; no process of its own"

# --- Dismissing ----------------------------------------------------------------
# The OK button's centre in box pixels: 75 x 23, 12 from the right, in the
# middle of the 42-pixel band at the bottom.
ok_button() { read -r _ _ bw bh <<<"$(window_geometry "$1")"; echo "$((bw - 12 - 38)) $((bh - 21))"; }
for way in Return KP_Enter space Escape click close_box; do
  open_box
  before=$(frames)
  case $way in
    click) click "$box" $(ok_button "$box") 1 ;;
    close_box) close_window "$box" ;;
    *) press_key "$box" "$way" ;;
  esac
  wait_gone "$box" 5
  wait_until 5 frames_above "$before" || fail "frames did not go on after dismissing with $way"
done
pass "Return, keypad Enter, Space, Escape, a click on OK and the close box dismiss it; frames go on"

open_box
before=$(frames)
press_key "$box" a
press_key "$box" Tab
click "$box" $(ok_button "$box") 3
click "$box" 5 5 1
# Pressed on OK, released beside it: no click.
read -r okx oky <<<"$(ok_button "$box")"
move_pointer "$box" "$okx" "$oky"
button_down 1
move_pointer "$box" 5 5
button_up 1
# The game window's close box waits for the box.
close_window "$wid"
sleep 0.7
xwininfo -id "$box" >/dev/null 2>&1 || fail "the box went without being dismissed"
kill -0 "$pid" 2>/dev/null || fail "closing the game window under the box ended the probe"
assert_eq "$(frames)" "$before" "frames while the box is open"
pass "other keys, other buttons, clicks beside OK and the game window's close box leave it open"

# --- The game window repaints while the box is open ------------------------------
# Moved off the window, the box uncovers the playfield, which then shows the
# background picture as any repaint does; no frame runs.
xdotool windowmove "$box" 760 600
expected_repaint() {
  python3 - <<'PYEOF'
for y in range(450):
    for x in range(450):
        c = 0xF0F0F0 if x == 449 or y == 449 else ((x * 3) & 255) | ((y * 7) & 255) << 8 | ((x + y) & 255) << 16
        print(x, y, "0x%06X" % c)
PYEOF
}
sleep 0.5
expected_repaint | check_pixels "$(snapshot "$wid" repainted)"
assert_eq "$(frames)" "$before" "frames while the box is open"
dismiss_box "$box"
wait_gone "$box"
pass "uncovered while the box is open, the window repaints (background over the playfield), no frame runs"

# --- Keys held from before, keys where the focus follows the pointer ----------------
# With key repeat on (the first repeat 250 ms after a press), a dismissing
# key pressed 0.2 s before the box shows and released 0.8 s after it has
# repeated in the box all that time: it dismisses nothing, whether the
# game window took the press or no window did. Pressed again, it dismisses
# the box.
key_repeat 250 30
# key | the window that has the focus when the key goes down
while read -r key focus; do
  move_pointer "$wid" 420 420
  focus_to "${focus/game/$wid}"
  hold_key "$key" open_box
  stays_open "$box"
  press_key "$box" "$key"
  wait_gone "$box" 5
done <<'EOF_KEYS'
Return game
space game
Return none
EOF_KEYS
pass "Return and Space held from before the box (pressed in the game window or in none): no dismissal; pressed again: dismissed"

# Once the focus follows the pointer (PointerRoot, as when a window manager
# dies), the box takes keys while the pointer is over it.
open_box
focus_to pointer
move_pointer "$box" 20 20
xdotool key Return 2>/dev/null
wait_gone "$box" 5
pass "with the focus following the pointer, Return over the box dismisses it"

# --- A long message --------------------------------------------------------------
click "$wid" 30 420 1
expect_line probe "press left 5 395"
box=$(wait_box window_probe "$wid")
wait_picture "$box" "$(box_reference "$(cat "$SCRATCH/long.txt")" long)" "the long message's box" >/dev/null
read -r bx by bw bh <<<"$(window_geometry "$box")"
[ "$bx" -ge 0 ] && [ "$by" -ge 0 ] && [ $((bx + bw)) -le 1024 ] && [ $((by + bh)) -le 768 ] ||
  fail "the box runs off the 1024 x 768 screen: $bw x $bh at ($bx, $by)"
[ "$bw" -le 768 ] || fail "the box is $bw pixels wide, more than three quarters of the screen"
[ "$bh" -gt 200 ] || fail "the long message was not wrapped: the box is $bh pixels high"
dismiss_box "$box"
wait_gone "$box"
pass "a long message wraps into a ${bw} x ${bh} box that stays on the screen, as drawn headless"

# --- Signals ---------------------------------------------------------------------
# SIGTERM and SIGINT end the program at once with a box open, as they do
# without one; the window goes with it.
stop_with_box() { # SIGNAL NAME: sets took, the milliseconds until the probe ended
  start_probe "$2"
  open_box "$2"
  local start=$EPOCHREALTIME
  kill "-$1" "$pid"
  # Polled every 5 ms for a figure finer than wait_until's tenths.
  while kill -0 "$pid" 2>/dev/null; do
    took=$(((${EPOCHREALTIME/./} - ${start/./}) / 1000))
    [ "$took" -lt 2000 ] || fail "SIG$1 with a box open did not end the probe within 2 s"
    sleep 0.005
  done
  took=$(((${EPOCHREALTIME/./} - ${start/./}) / 1000))
  wait_exit "$pid"
  assert_eq "$EXIT_STATUS" 0 "exit status after SIG$1 with a box open"
  wait_gone "$box" 2
  wait_gone "$wid" 2
}
stop_program "$pid"
for signal in TERM INT; do
  stop_with_box "$signal" "probe_$signal"
  [ "$took" -lt 1000 ] || fail "SIG$signal with a box open took $took ms"
  pass "SIG$signal with a box open ends the probe in $took ms, exit 0, box and window gone"
done

# Before the window is shown (an error at start-up) it is never shown.
mkdir "$SCRATCH/no_picture"
start_program startup env -C "$SCRATCH/no_picture" LC_ALL=C "$probe" Bk.bmp frames
pid=$PROGRAM_PID
box=$(wait_box window_probe)
kill -TERM "$pid"
wait_exit "$pid" 2
assert_eq "$EXIT_STATUS" 0 "exit status after SIGTERM with the start-up box open"
grep -qx "outer 450 450" "$(output_of startup)" || fail "the start-up probe did not start"
[ ! -e "$SCRATCH/no_picture/frames" ] || fail "a frame ran after SIGTERM with the start-up box open"
pass "SIGTERM with the start-up box open ends the probe before its window or any frame"

# SIGKILL: the box was a window of the killed program, so it goes with it;
# nothing of the probe stays on the screen or in the process table.
start_probe probe_kill
open_box probe_kill
assert_eq "$(children_of "$pid")" "" "processes the probe started for its box"
kill -KILL "$pid"
wait_exit "$pid" 2
wait_gone "$box" 2
wait_gone "$wid" 2
assert_eq "$(xwininfo -root -children | grep -c '"' || true)" 0 "top-level windows left after SIGKILL"
pass "SIGKILL with a box open leaves no box, no window and no process behind"
