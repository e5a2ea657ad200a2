#!/usr/bin/env bash
# The game in unkind environments, in a real window:
#   - no font at all (an empty font configuration): the game plays from the
#     title onto the goal with its texts as bare cell boxes and says so once
#     on standard error; with only a Latin face it draws in that face and
#     says so once;
#   - its face file cut to nothing while the game runs: the game plays on,
#     glyphs drawn before as they were, new ones missing (their cell boxes);
#   - floods of presses with pointer motion: every press reaches the
#     playfield while the frames go on, memory stays within 5 MB of what the
#     game held before, and SIGTERM, SIGINT or the close box ends the game
#     within a second, whatever is still waiting;
#   - a background picture at the pixel limit (8192 x 8192): the window shows
#     its top-left corner exactly and the game holds no more memory than with
#     a 449 x 449 one.
# Figures (memory, time to quit) are printed on the "ok" lines.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

source "$(dirname "$0")/game_lib.sh"

probe=$KELVARO_BUILD_DIR/tests/window/window_probe
[ -x "$probe" ] || fail "window_probe is not built: $probe"
data=${KELVARO_SOURCE_DIR:?}/data

start_xvfb

# --- Helpers --------------------------------------------------------------------
# font_config NAME FONT...: a fontconfig set-up that knows only copies of the
# fonts given (none at all when none is given); prints its file. The copies
# lie in $SCRATCH/NAME/fonts.
font_config() {
  local name=$1 font
  shift
  mkdir -p "$SCRATCH/$name/fonts"
  for font in "$@"; do cp "$font" "$SCRATCH/$name/fonts/"; done
  cat >"$SCRATCH/$name/fonts.conf" <<EOF
<?xml version="1.0"?>
<fontconfig><dir>$SCRATCH/$name/fonts</dir><cachedir>$SCRATCH/$name/cache</cachedir></fontconfig>
EOF
  echo "$SCRATCH/$name/fonts.conf"
}

rss_kb() { awk '/^VmRSS:/ { print $2 }' "/proc/$1/status"; }
hwm_kb() { awk '/^VmHWM:/ { print $2 }' "/proc/$1/status"; }

# flood_clicks RATE SECONDS: left clicks where the pointer is, RATE a second,
# each with a pointer move away and back, through the XTest extension.
# Prints how many clicks it sent. Started in the background as
# `python3 "$flood_script" RATE SECONDS &`, $! is its own process.
flood_script=$SCRATCH/flood.py
cat >"$flood_script" <<'EOF'
import ctypes, sys, time
x11, xtst = ctypes.CDLL("libX11.so.6"), ctypes.CDLL("libXtst.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XFlush.argtypes = x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
xtst.XTestFakeRelativeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_ulong]
display = x11.XOpenDisplay(None)
if not display:
    sys.exit("no display")
rate, seconds = float(sys.argv[1]), float(sys.argv[2])
batch, sent, start = max(1, int(rate / 100)), 0, time.monotonic()
while time.monotonic() - start < seconds:
    for _ in range(batch):
        xtst.XTestFakeRelativeMotionEvent(display, 1, 0, 0)
        xtst.XTestFakeRelativeMotionEvent(display, -1, 0, 0)
        xtst.XTestFakeButtonEvent(display, 1, 1, 0)
        xtst.XTestFakeButtonEvent(display, 1, 0, 0)
    sent += batch
    x11.XFlush(display)
    delay = start + sent / rate - time.monotonic()
    if delay > 0:
        time.sleep(delay)
x11.XSync(display, 0)
x11.XCloseDisplay(display)
print(sent)
EOF
flood_clicks() { python3 "$flood_script" "$@"; }

# A command prefix that puts SIGINT back to its default before it runs the
# rest: a job started in the background of a script starts with SIGINT
# ignored, and the game keeps ignoring a signal that it was started with.
with_sigint=(python3 -c 'import os, signal, sys; signal.signal(signal.SIGINT, signal.SIG_DFL); os.execvp(sys.argv[1], sys.argv[1:])')

# The one stage of these tests: the ball runs onto the goal by itself.
mkdir "$SCRATCH/goal"
write_background "$SCRATCH/goal/Bk.bmp"
write_stage "$SCRATCH/goal/St2.txt" 60 60 10 300 300 30 1
goal_replay='press 0 200 200
frames 60
expect state gsComplete'
# The same pictures under the installed fonts, for the face cut short below:
# the title, and the frame in which the ball reaches the goal, which shows
# no caption yet (the first frame that ends in gsComplete).
installed_title=$(reference installed-title "$SCRATCH/goal" 'frames 2')
goal_frame=1
until "$reference" play <(printf 'data %s\npress 0 200 200\nframes %d\nexpect state gsComplete\n' \
  "$SCRATCH/goal" "$goal_frame") /dev/null >/dev/null 2>&1; do
  goal_frame=$((goal_frame + 1))
  [ "$goal_frame" -le 60 ] || fail "the goal stage is not cleared within 60 frames"
done
installed_goal_frame=$(reference installed-goal-frame "$SCRATCH/goal" "press 0 200 200
frames $goal_frame")

# play_to_the_goal NAME: the game, started as NAME, goes from the title onto
# the goal and shows the cleared stage as the headless game under the same
# fonts does; then closes.
play_to_the_goal() {
  local name=$1 title complete wid
  title=$(reference "$name-title" "$SCRATCH/goal" 'frames 2' 2>/dev/null)
  complete=$(reference "$name-complete" "$SCRATCH/goal" "$goal_replay" 2>/dev/null)
  start_program "$name" env -C "$SCRATCH/goal" LC_ALL=C "$game"
  wid=$(wait_window Kelvaro)
  wait_picture "$wid" "$title" "the title screen under $name" >/dev/null
  click "$wid" 225 225
  wait_picture "$wid" "$complete" "the cleared stage under $name" >/dev/null
  [ -z "$(find_box Kelvaro "$wid")" ] || fail "an error box came up under $name"
  close_window "$wid"
  wait_exit "$PROGRAM_PID"
  assert_eq "$EXIT_STATUS" 0 "exit status under $name"
}

# --- No font at all ----------------------------------------------------------------
export FONTCONFIG_FILE
FONTCONFIG_FILE=$(font_config no_font)
play_to_the_goal no_font
assert_eq "$(cat "$SCRATCH/no_font.err")" \
  "Kelvaro: no font is installed; the texts show as their empty boxes. The package fonts-ipafont-gothic gives the game's face." \
  "standard error without any font"
# The cell boxes are there: "Stage1" is 6 half-ems (7 pixels at 10 points)
# by one em (13 pixels), and its black box hides the planet under it.
assert_eq "$("$reference" extent 10 Stage1 2>/dev/null)" "42 13" "the stage caption's box without a font"
mkdir "$SCRATCH/caption"
write_background "$SCRATCH/caption/Bk.bmp"
write_stage "$SCRATCH/caption/St2.txt" 330 340 15 380 12 15 1
caption=$(reference caption "$SCRATCH/caption" 'frames 2' 2>/dev/null)
python3 -c "$_PPM_READER"'
image = read_ppm(sys.argv[1])
def pixels(x1, y1, x2, y2):
    return [colour(image, x + 25, y + 25) for y in range(y1, y2) for x in range(x1, x2)]
assert 0xFFFFFF not in pixels(0, 0, 400, 400), "ink of a glyph without a font"
assert 0x0000FF not in pixels(350, 0, 392, 13), "the planet shows inside the stage caption box"
assert 0x0000FF in pixels(365, 13, 395, 27), "the planet is missing below the stage caption box"
' "$caption" || fail "the cell boxes without a font"
pass "no font: the game plays onto the goal, texts as their boxes, one line on standard error"

# --- Only a Latin face ---------------------------------------------------------------
FONTCONFIG_FILE=$(font_config latin /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf)
play_to_the_goal latin
grep -qx 'Kelvaro: no Japanese gothic font is installed; the texts are drawn in "DejaVu Sans", .* The package fonts-ipafont-gothic gives the game.s face\.' \
  "$SCRATCH/latin.err" && [ "$(wc -l <"$SCRATCH/latin.err")" -eq 1 ] ||
  fail "standard error with only a Latin face: $(cat "$SCRATCH/latin.err")"
pass "only a Latin face: the game plays onto the goal in it, one line on standard error"

# --- The face file cut to nothing during play -----------------------------------------------
# The face is read from its file as glyphs are needed. The title draws its
# glyphs at 50 and 10 points before the cut; "Ready?" and "Complete!!" at 30
# points come only after it, as missing glyphs: their cell boxes, black on
# the black playfield. So the cleared stage looks as the frame that reached
# the goal, with "Stage1" as before; the game plays on and says nothing.
FONTCONFIG_FILE=$(font_config cut /usr/share/fonts/opentype/ipafont-gothic/ipagp.ttf)
start_program cut env -C "$SCRATCH/goal" LC_ALL=C "$game"
wid=$(wait_window Kelvaro)
wait_picture "$wid" "$installed_title" "the title screen before the cut" >/dev/null
truncate -s 0 "$SCRATCH/cut/fonts/ipagp.ttf"
click "$wid" 225 225
wait_picture "$wid" "$installed_goal_frame" "the cleared stage after the cut, its caption missing" >/dev/null
close_window "$wid"
wait_exit "$PROGRAM_PID"
assert_eq "$EXIT_STATUS" 0 "exit status after the face file was cut"
[ ! -s "$SCRATCH/cut.err" ] || fail "the game wrote to standard error: $(cat "$SCRATCH/cut.err")"
pass "a face file cut to nothing during play: the game plays on, new glyphs missing, those drawn before kept"
unset FONTCONFIG_FILE

# --- Standard streams closed or broken ------------------------------------------------------
# Started without standard error (`kelvaro 2>&-`), or without all three
# standard streams, the game holds them on the null device before the X
# connection is opened, so what is written to standard error cannot land in
# the X protocol: fontconfig's warning about an old <blank> element (which
# many fonts.conf files still have), or the game's own line about a missing
# face. It plays onto the goal and ends on SIGTERM.
write_warned_font_config "$SCRATCH/blank.conf"
no_font_config=$(font_config closed_no_font)
# font configuration | streams closed | what writes to standard error
while IFS='|' read -r config streams writer; do
  export FONTCONFIG_FILE=$config
  title=$(reference closed-title "$SCRATCH/goal" 'frames 2' 2>/dev/null)
  complete=$(reference closed-complete "$SCRATCH/goal" "$goal_replay" 2>/dev/null)
  start_program closed sh -c "exec \"\$@\" $streams" sh env -C "$SCRATCH/goal" LC_ALL=C "$game"
  wid=$(wait_window Kelvaro)
  wait_picture "$wid" "$title" "the title with $streams ($writer)" >/dev/null
  assert_eq "$(readlink "/proc/$PROGRAM_PID/fd/2")" /dev/null "standard error with $streams"
  click "$wid" 225 225
  wait_picture "$wid" "$complete" "the cleared stage with $streams ($writer)" >/dev/null
  stop_program "$PROGRAM_PID"
  assert_eq "$EXIT_STATUS" 0 "exit status after SIGTERM with $streams"
  pass "$streams, $writer: the game plays onto the goal and ends on SIGTERM"
done <<EOF_CASES
$SCRATCH/blank.conf|2>&-|fontconfig's warning about <blank>
$no_font_config|2>&-|the game's line about the missing face
$SCRATCH/blank.conf|0<&- 1>&- 2>&-|fontconfig's warning about <blank>
EOF_CASES

# Standard error a pipe whose reader has gone: the no-face line and the box's
# text for a short stage file (no face, so no box) are dropped; the game is
# not ended by SIGPIPE and shows its title after the failed load.
export FONTCONFIG_FILE=$no_font_config
mkdir "$SCRATCH/short"
write_background "$SCRATCH/short/Bk.bmp"
head -c 100 "$SCRATCH/goal/St2.txt" >"$SCRATCH/short/St2.txt"
title=$(reference broken-title "$SCRATCH/short" 'frames 2' 2>/dev/null)
broken_pipe=(python3 -c 'import os, signal, sys
signal.signal(signal.SIGPIPE, signal.SIG_DFL)  # as a shell starts a program
reader, writer = os.pipe()
os.close(reader)
os.dup2(writer, 2)
os.execvp(sys.argv[1], sys.argv[1:])')
start_program broken "${broken_pipe[@]}" env -C "$SCRATCH/short" LC_ALL=C "$game"
wid=$(wait_window Kelvaro)
wait_picture "$wid" "$title" "the title with standard error a broken pipe" >/dev/null
close_window "$wid"
wait_exit "$PROGRAM_PID"
assert_eq "$EXIT_STATUS" 0 "exit status with standard error a broken pipe"
pass "standard error a pipe with no reader: the lines are dropped, the game shows its title and closes with 0"
unset FONTCONFIG_FILE

# --- A program path longer than PATH_MAX -------------------------------------------------------
# The kernel cannot give the program's path, so the game takes its name from
# the name it was started by: the box of its missing Bk.bmp is captioned
# "Kelvaro", and the box and the game window keep the class "Kelvaro".
deep=$SCRATCH/deep
mkdir "$deep"
(
  cd "$deep"
  for _ in $(seq 22); do # 22 folders of 200 characters: 4,400 and more
    mkdir "$(printf 'd%.0s' $(seq 200))" && cd "$_"
  done
  cp "$game" Kelvaro
) || fail "could not make a program path longer than PATH_MAX"
# bash names a program it starts by its whole path, which is too long here; env does not.
start_program deep bash -c 'cd "$1" && while cd d*/ 2>/dev/null; do :; done; exec env ./Kelvaro' bash "$deep"
box=$(wait_box Kelvaro)
assert_eq "$(xprop -id "$box" WM_CLASS)" 'WM_CLASS(STRING) = "Kelvaro", "Kelvaro"' "the class of the box"
dismiss_box "$box"
wid=$(wait_window Kelvaro)
assert_eq "$(xprop -id "$wid" WM_CLASS)" 'WM_CLASS(STRING) = "Kelvaro", "Kelvaro"' "the class of the game window"
close_window "$wid"
wait_exit "$PROGRAM_PID"
assert_eq "$EXIT_STATUS" 0 "exit status of the game under a path longer than PATH_MAX"
pass "a program path longer than PATH_MAX: the box captioned Kelvaro, both windows of class Kelvaro"

# --- Floods -----------------------------------------------------------------------------------
# Every press of a flood reaches the playfield, in a window laid out like
# the game's that prints each one, and its frames go on meanwhile.
write_bmp "$SCRATCH/probe.bmp" 449 449 "x" "y" "x ^ y"
start_program probe "$probe" "$SCRATCH/probe.bmp" "$SCRATCH/probe.frames"
wid=$(wait_window Kelvaro)
move_pointer "$wid" 225 225
# The window can appear before the probe's first frame has written its count.
_frames_counted() { [ -s "$SCRATCH/probe.frames" ]; }
wait_until 10 _frames_counted || fail "the probe counted no frame"
frames_before=$(cat "$SCRATCH/probe.frames")
sent=$(flood_clicks 5000 4)
frames_during=$(($(cat "$SCRATCH/probe.frames") - frames_before))
# The probe also prints its outer size once; only its press lines count.
_presses() { grep '^press ' "$(output_of probe)"; }
_all_taken() { [ "$(_presses | wc -l)" -ge "$sent" ]; }
wait_until 10 _all_taken || fail "$(_presses | wc -l) of $sent presses reached the playfield"
[ "$(_presses | grep -cvx 'press left 200 200')" -eq 0 ] || fail "a press reached the playfield elsewhere"
[ "$frames_during" -ge 40 ] || fail "only $frames_during frames ran during 4 s of flood"
stop_program "$PROGRAM_PID"
pass "a flood of $sent presses in 4 s: every one reached the playfield, $frames_during frames ran meanwhile"

# flood_and_quit HOW: the game on the real stages, warmed up by slow presses
# through its states, then flooded at 5000 presses a second; 3 s in, HOW
# (term, int or close) asks it to quit. Checks memory and the time to quit.
flood_and_quit() {
  local how=$1 pid wid before most=0 now flooder started ended
  mkdir -p "$SCRATCH/flood_$how"
  cp "$data"/* "$SCRATCH/flood_$how/"
  start_program "flood_$how" "${with_sigint[@]}" env -C "$SCRATCH/flood_$how" LC_ALL=C "$game"
  pid=$PROGRAM_PID
  wid=$(wait_window Kelvaro)
  move_pointer "$wid" 225 225
  flood_clicks 10 4 >/dev/null
  before=$(rss_kb "$pid")
  python3 "$flood_script" 5000 8 >/dev/null &
  flooder=$!
  for _ in $(seq 12); do
    sleep 0.25
    now=$(rss_kb "$pid")
    [ "$now" -le "$most" ] || most=$now
  done
  # Timed from the moment the request is made: the close box's message is
  # sent when close_window returns.
  case $how in
    term) started=$(date +%s%N) && kill -TERM "$pid" ;;
    int) started=$(date +%s%N) && kill -INT "$pid" ;;
    close) close_window "$wid" && started=$(date +%s%N) ;;
  esac
  wait_exit "$pid" 5
  ended=$(date +%s%N)
  kill "$flooder" 2>/dev/null || true
  wait "$flooder" 2>/dev/null || true
  assert_eq "$EXIT_STATUS" 0 "exit status after $how during a flood"
  local grown=$((most - before)) took=$(((ended - started) / 1000000))
  [ "$grown" -le 5120 ] || fail "memory grew by $grown kB during the flood (from $before kB)"
  [ "$took" -lt 1000 ] || fail "the game took $took ms to end after $how during a flood"
  [ ! -s "$SCRATCH/flood_$how.err" ] || fail "the game wrote to standard error: $(cat "$SCRATCH/flood_$how.err")"
  pass "flood, then $how: resident $before kB before, at most $most kB during (+$grown kB), ended after $took ms"
}
flood_and_quit term
flood_and_quit int
flood_and_quit close

# --- A background at the pixel limit ------------------------------------------------------------
# 8192 x 8192 at 24 bits, 192 MB, as a sparse file whose top-left 449 x 449
# is the usual background: the window shows exactly the usual title, and the
# game's peak memory is that of the game with the usual background.
mkdir "$SCRATCH/huge"
cp "$SCRATCH/goal/St2.txt" "$SCRATCH/huge/"
python3 - "$SCRATCH/huge/Bk.bmp" <<'EOF'
import struct, sys
width = height = 8192
stride = width * 3
header = b"BM" + struct.pack("<IHHI", 0, 0, 0, 54)
header += struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, 0, 2835, 2835, 0, 0)
with open(sys.argv[1], "wb") as f:
    f.write(header)
    f.truncate(54 + stride * height)
    for y in range(449):  # bottom-up: the top rows lie at the end
        f.seek(54 + stride * (height - 1 - y))
        f.write(bytes(b for x in range(449) for b in ((x * 5 + y) & 255, (y * 3) & 255, (x * 7) & 255)))
EOF
peaks=()
for folder in goal huge; do
  start_program "huge_$folder" env -C "$SCRATCH/$folder" LC_ALL=C "$game"
  wid=$(wait_window Kelvaro)
  wait_picture "$wid" "$installed_title" "the title over the background in $folder" >/dev/null
  peaks+=("$(hwm_kb "$PROGRAM_PID")")
  resident=$(rss_kb "$PROGRAM_PID")
  stop_program "$PROGRAM_PID"
  assert_eq "$EXIT_STATUS" 0 "exit status with the background of $folder"
done
[ "${peaks[1]}" -le $((peaks[0] + 1024)) ] ||
  fail "peak memory ${peaks[1]} kB with the 8192 x 8192 background, ${peaks[0]} kB with 449 x 449"
pass "a 192 MB background: its corner shown exactly, peak ${peaks[1]} kB (resident $resident kB) against ${peaks[0]} kB with 449 x 449"
