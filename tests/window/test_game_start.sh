#!/usr/bin/env bash
# The game's start in a real window, with data made here: the title screen
# (background band, the first stage's planets, the ball's quarter arc, the
# goal, "Stage1" over the red "Kelvaro"), every pixel as the game's own code
# composes it on the headless backend; and a start without Bk.bmp, whose
# error box comes before the window, which then shows the window colour
# around a black playfield with only the stage caption and ignores presses.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

source "$(dirname "$0")/game_lib.sh"

start_xvfb

# --- The title screen ---------------------------------------------------------
# Planet 0 attracts and lies over the title's letters, planet 1 repels,
# planet 2 reaches into the stage caption's box; the goal sits lower right.
mkdir "$SCRATCH/title"
write_background "$SCRATCH/title/Bk.bmp"
write_stage "$SCRATCH/title/St2.txt" 330 340 15 \
  60 40 20 1 \
  200 220 30 0 \
  380 12 15 1

title=$(reference title "$SCRATCH/title" 'frames 3')
stage_caption=$("$reference" extent 10 Stage1)  # "WIDTH HEIGHT" of its black box
read -r caption_width caption_height <<<"$stage_caption"
assert_eq "$(head -n1 "$SCRATCH/title.outcome")" "state gsTitle" "headless state after start-up"

start_program title env -C "$SCRATCH/title" LC_ALL=C "$game"
wid=$(wait_window Kelvaro)
assert_eq "$(window_geometry "$wid")" "292 120 450 450" "client area place and size"
shot=$(wait_picture "$wid" "$title" "the title screen")
pass "the title screen, every pixel as the game composes it headless"

# The same picture read against what the data says: client = playfield + 25.
{
  for spot in "0 0" "24 24" "448 0" "0 448" "448 448" "200 24" "425 200" "425 425" "24 300" "300 448"; do
    echo "$spot $(background_colour $spot)"
  done
  for spot in "449 0" "449 449" "0 449" "200 449" "449 300"; do echo "$spot 0xF0F0F0"; done
  # Each planet's circle touches its box at the middle of each side; inside black.
  echo "65 65 0x0000FF"; echo "104 65 0x0000FF"; echo "85 45 0x0000FF"; echo "85 65 0x000000"
  echo "195 245 0x00FF00"; echo "254 245 0x00FF00"; echo "225 215 0x00FF00"; echo "225 274 0x00FF00"
  echo "225 245 0x000000"
  echo "340 365 0xFF0000"; echo "369 365 0xFF0000"; echo "355 350 0xFF0000"; echo "355 365 0x000000"
  # The ball at (0, 0), radius 5: a quarter arc in the playfield's corner.
  echo "29 25 0xFF0000"; echo "25 29 0xFF0000"; echo "25 25 0x000000"; echo "31 31 0x000000"
} | check_pixels "$shot"

python3 -c "$_PPM_READER"'
image = read_ppm(sys.argv[1])
width, height = [int(v) for v in sys.argv[2:4]]
def pixels(x1, y1, x2, y2):  # playfield box, right and bottom excluded
    return [colour(image, x + 25, y + 25) for y in range(y1, y2) for x in range(x1, x2)]
# "Stage1" in white from (350, 0): white inside its box, nothing white anywhere else.
caption = pixels(350, 0, 350 + width, height)
assert 0xFFFFFF in caption, "no white Stage1 caption at (350, 0)"
elsewhere = pixels(0, 0, 350, 400) + pixels(350, height, 400, 400)
assert 0xFFFFFF not in elsewhere, "white outside the stage caption box"
# Its black box hides planet 2 under it: the planet shows only below the box.
assert 0x0000FF not in caption, "planet 2 shows inside the stage caption box"
assert 0x0000FF in pixels(365, height, 395, 27), "planet 2 missing below the stage caption box"
# "Kelvaro" in red under the first stage: red letters left of planet 0 and
# right of it, none where planet 0 covers them.
assert 0x0000FF in pixels(0, 0, 39, 60), "no red title letters left of planet 0"
assert 0x0000FF in pixels(81, 0, 180, 60), "no red title letters right of planet 0"
assert 0x0000FF not in pixels(50, 30, 70, 50), "title letters show inside planet 0"
' "$shot" "$caption_width" "$caption_height" || fail "the title screen's captions"
pass "band, window colour, planet colours, ball arc, goal, Stage1 over the red title"

stop_program "$PROGRAM_PID"
assert_eq "$EXIT_STATUS" 0 "exit status after a quit request"
[ ! -s "$SCRATCH/title.err" ] || fail "the game wrote to standard error: $(cat "$SCRATCH/title.err")"

# --- Without Bk.bmp -------------------------------------------------------------
# The box comes up while the game window exists but is not shown yet: of
# the top-level windows captioned Kelvaro, one is viewable (the box) and
# one is not (the game window).
mkdir "$SCRATCH/no_background"
cp "$SCRATCH/title/St2.txt" "$SCRATCH/no_background/"
no_background=$(reference no_background "$SCRATCH/no_background" 'press 0 60 40
press 1 200 200 right
press 2 0 0 middle
frames 20')
grep -qx "box ファイル Bk.bmp は開けません." "$SCRATCH/no_background.outcome" ||
  fail "headless start-up without Bk.bmp: $(cat "$SCRATCH/no_background.outcome")"

start_program no_background env -C "$SCRATCH/no_background" LC_ALL=C "$game"
box=$(wait_box Kelvaro)
map_states() {
  local id
  for id in $(xwininfo -root -tree | awk 'index($0, "\"Kelvaro\":") { print $1 }'); do
    xwininfo -id "$id" | awk '/Map State:/ { print $3 }'
  done | sort | tr '\n' ' '
}
assert_eq "$(map_states)" "IsUnMapped IsViewable " "map states of the windows captioned Kelvaro while the box is open"

# The box is the one the game raises headless, pixel for pixel: the stop
# icon, the Japanese text (under the "C" locale) and the OK button.
wait_picture "$box" "$SCRATCH/no_background.box.ppm" "the start-up error box" >/dev/null
assert_eq "$(xprop -id "$box" _NET_WM_NAME)" '_NET_WM_NAME(UTF8_STRING) = "Kelvaro"' "the box's caption"
sleep 0.5
assert_eq "$(map_states)" "IsUnMapped IsViewable " "map states after the box stood open for a while"
pass "without Bk.bmp the error box comes first, the game window stays unmapped"

dismiss_box "$box"
wait_gone "$box"
wid=$(wait_window Kelvaro)
shot=$(wait_picture "$wid" "$no_background" "the window colour around a black playfield")
python3 -c "$_PPM_READER"'
image = read_ppm(sys.argv[1])
width, height = [int(v) for v in sys.argv[2:4]]
for y in range(450):
    for x in range(450):
        c = colour(image, x, y)
        fx, fy = x - 25, y - 25
        if not (0 <= fx < 400 and 0 <= fy < 400):
            assert c == 0xF0F0F0, "(%d, %d) is 0x%06X, not the window colour" % (x, y, c)
        elif not (350 <= fx < 350 + width and fy < height):
            assert c == 0, "playfield (%d, %d) is 0x%06X, not black" % (fx, fy, c)
        else:
            assert c in (0, 0xFFFFFF) or (c & 0xFF) == (c >> 8 & 0xFF) == (c >> 16), \
                "the stage caption holds 0x%06X" % c
assert any(colour(image, x, y) == 0xFFFFFF for x in range(375, 425) for y in range(25, 45)), "no Stage1"
' "$shot" "$caption_width" "$caption_height" || fail "the window without Bk.bmp"
pass "after the box: window colour, black playfield, only the Stage1 caption"

# Presses of every button on the playfield, on the origin where the bodies
# lie, on a double click: nothing changes and no box comes up. The picture
# is steady, so only a wait shows that nothing follows.
click "$wid" 85 65 1
click "$wid" 225 225 3
click "$wid" 25 25 2
click "$wid" 26 26 1 2
sleep 1.5
picture_diff "$(snapshot "$wid" after_presses)" "$no_background" ||
  fail "presses changed the picture of a start without Bk.bmp"
[ -z "$(find_box Kelvaro "$wid")" ] || fail "a box came up after presses"
kill -0 "$PROGRAM_PID" 2>/dev/null || fail "the game ended after presses"
pass "presses change nothing after a start without Bk.bmp"

close_window "$wid"
wait_exit "$PROGRAM_PID"
assert_eq "$EXIT_STATUS" 0 "exit status after closing the window"
# The box was shown, so the error went nowhere else.
[ ! -s "$SCRATCH/no_background.err" ] ||
  fail "the game wrote to standard error: $(cat "$SCRATCH/no_background.err")"
