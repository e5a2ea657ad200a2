# What the game's real-window tests share: the programs under test, data
# files made here (a background whose every pixel differs, stage records) and
# exact comparisons of the window with pictures the game composes on the
# headless backend. Sourced after lib.sh, before start_xvfb.

game=${KELVARO_BUILD_DIR:?}/app/Kelvaro
reference=$KELVARO_BUILD_DIR/tests/window/window_reference
stage_tool=$KELVARO_BUILD_DIR/tools/stage/kelvaro-stage
[ -x "$game" ] || fail "the game is not built: $game"
[ -x "$reference" ] || fail "window_reference is not built: $reference"
[ -x "$stage_tool" ] || fail "the stage tool is not built: $stage_tool"


# --- Data ---------------------------------------------------------------------
# A 449 x 449 background in which every pixel has its own colour, so a band
# that is shifted or cut off shows in the pixels compared.
write_background() { write_bmp "$1" 449 449 "x * 5 + y" "y * 3" "x * 7"; }
background_colour() { # x y: the colour of the picture above, as 0xBBGGRR
  printf '0x%06X' $(((($1 * 5 + $2) & 255) << 16 | (($2 * 3) & 255) << 8 | (($1 * 7) & 255)))
}

# write_warned_font_config FILE: the installed fonts' configuration with an
# old <blank> element added, which fontconfig warns about on standard error
# (as it does with many fonts.conf files still).
write_warned_font_config() {
  printf '%s\n' '<?xml version="1.0"?>' \
    '<fontconfig><include>/etc/fonts/fonts.conf</include><blank><int>0x20</int></blank></fontconfig>' >"$1"
}

# write_stage FILE GOAL_X GOAL_Y GOAL_RADIUS [X Y RADIUS ATTRACT]...: one
# 592-byte stage record, the planets given being the live ones, built by the
# stage tool from its text.
write_stage() {
  local file=$1 goal="goal $2 $3 $4" text="$1.stage" slot=0
  shift 4
  while [ $# -ge 4 ]; do
    echo "planet $slot $1 $2 $3 $4"
    slot=$((slot + 1))
    shift 4
  done >"$text"
  echo "$goal" >>"$text"
  "$stage_tool" build "$text" "$file" || fail "the stage tool could not build $file"
  rm -f "$text"
}

# --- Eleven stages and the closing screen ----------------------------------------
# Stage k (0 to 10) has a goal at (10, 10) of radius 10 + k, which the ball
# at the origin touches at once (14 < 15 + k), and one planet in the ball's
# column, which never pulls: each clears in its first step and each looks
# different, so every cleared stage shows which file was read.
eleven_files=(St2 St3 St4 St5 St6 St7 St8 St13 St12 St10 St11)

# write_eleven_stages DIR: the background and the eleven stage files.
write_eleven_stages() {
  local k writers=()
  mkdir -p "$1"
  write_background "$1/Bk.bmp" &
  writers+=($!)
  for k in "${!eleven_files[@]}"; do
    write_stage "$1/${eleven_files[k]}.txt" 10 10 $((10 + k)) 0 $((100 + 25 * k)) 10 $((k % 2)) &
    writers+=($!)
  done
  for k in "${writers[@]}"; do wait "$k" || fail "could not write the eleven stages"; done
}

# start_eleven_references DIR: the headless game's pictures of each cleared
# stage ($SCRATCH/clearedK.ref.ppm) and of the closing screen
# ($SCRATCH/closing.ref.ppm), made in the background; wait_eleven_references
# waits for them.
eleven_jobs=()
start_eleven_references() {
  local k presses='press 0 200 200'
  for k in "${!eleven_files[@]}"; do
    reference "cleared$k" "$1" "$presses
frames $((40 * k + 35))
expect state gsComplete
expect stage $k" >/dev/null &
    eleven_jobs+=($!)
    presses+=$'\n'"press $((40 * k + 40)) 200 200"
  done
  reference closing "$1" "$presses
frames 450
expect state gsAllClear
expect stage 11" >/dev/null &
  eleven_jobs+=($!)
}
wait_eleven_references() {
  local job
  for job in "${eleven_jobs[@]}"; do wait "$job" || fail "no headless pictures of the eleven stages"; done
}

# clear_eleven_stages WID [SECONDS]: a click leaves the title, each stage as
# headless when cleared, a click for the next, up to the closing screen
# (waited for SECONDS, default 10); prints the snapshot of the closing screen.
clear_eleven_stages() {
  local wid=$1 k
  click "$wid" 225 225 1
  for k in "${!eleven_files[@]}"; do
    wait_picture "$wid" "$SCRATCH/cleared$k.ref.ppm" "stage $((k + 1)) cleared (${eleven_files[k]}.txt)" 15 >/dev/null
    click "$wid" 225 225 1
  done
  wait_picture "$wid" "$SCRATCH/closing.ref.ppm" "the closing screen" "${2:-10}"
}

# --- Pictures -----------------------------------------------------------------
# reference NAME DATA_DIR REPLAY_LINES: the client area the game composes on
# the headless backend after that replay in DATA_DIR; its outcome lines
# ("state ...", "stage ...", "ball ...", "box ...") in $SCRATCH/NAME.outcome,
# and the picture of its first error box, if any, in $SCRATCH/NAME.box.ppm.
reference() {
  local name=$1 data=$2
  printf 'data %s\n%s\n' "$data" "$3" >"$SCRATCH/$name.replay"
  "$reference" play "$SCRATCH/$name.replay" "$SCRATCH/$name.ref.ppm" "$SCRATCH/$name.box.ppm" \
    >"$SCRATCH/$name.outcome" ||
    fail "no reference picture $name: $(cat "$SCRATCH/$name.outcome")"
  echo "$SCRATCH/$name.ref.ppm"
}

# crash_screen SHOT REFERENCE "BOX_WIDTH BOX_HEIGHT": the bar field everywhere
# but under the "Bomb!!" box (its cell box, as `window_reference extent 30
# Bomb!!` prints it), which, like the band, must be the headless game's
# REFERENCE pixel for pixel; every cell's visible pixels a bar of height 0 to
# 4 (grey rows at the top, those of 3 and 4 hollow), the fifth row black, and
# all five heights present.
crash_screen() {
  python3 -c "$_PPM_READER"'
shot, ref = read_ppm(sys.argv[1]), read_ppm(sys.argv[2])
box_w, box_h = [int(v) for v in sys.argv[3].split()]
grey = 0xAAAAAA
def under_box(x, y): return x < box_w and y < box_h
for y in range(450):
    for x in range(450):
        fx, fy = x - 25, y - 25
        if not (0 <= fx < 400 and 0 <= fy < 400) or under_box(fx, fy):
            if colour(shot, x, y) != colour(ref, x, y):
                sys.exit("client (%d, %d) is 0x%06X, the headless game shows 0x%06X" % (
                    x, y, colour(shot, x, y), colour(ref, x, y)))
def bar(r, cx, cy):  # the colour of cell pixel (cx, cy) for a bar of height r
    if cy >= r: return 0
    if cy in (0, r - 1) or cx in (0, 9): return grey
    return 0
heights = set()
for j in range(80):
    for i in range(40):
        visible = [(cx, cy) for cy in range(5) for cx in range(10) if not under_box(10 * i + cx, 5 * j + cy)]
        if not visible: continue
        got = {(cx, cy): colour(shot, 25 + 10 * i + cx, 25 + 5 * j + cy) for cx, cy in visible}
        fits = [r for r in range(5) if all(got[p] == bar(r, *p) for p in visible)]
        if not fits:
            sys.exit("cell (%d, %d) at playfield (%d, %d) is no bar: %s" % (i, j, 10 * i, 5 * j,
                     " ".join("%06X" % got[p] for p in sorted(visible, key=lambda p: (p[1], p[0])))))
        if len(visible) == 50: heights.add(fits[0])
if heights != set(range(5)):
    sys.exit("bar heights seen: %s" % sorted(heights))
assert 0x0000FF in [colour(shot, 25 + x, 25 + y) for y in range(box_h) for x in range(box_w)], "no red Bomb!!"
'  "$1" "$2" "$3"
}
