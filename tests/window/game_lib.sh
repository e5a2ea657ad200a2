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
