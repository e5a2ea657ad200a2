# What the game's real-window tests share: the programs under test, data
# files made here (a background whose every pixel differs, stage records) and
# exact comparisons of the window with pictures the game composes on the
# headless backend. Sourced after lib.sh, before start_xvfb.

game=${KELVARO_BUILD_DIR:?}/app/Kelvaro
reference=$KELVARO_BUILD_DIR/tests/window/window_reference
[ -x "$game" ] || fail "the game is not built: $game"
[ -x "$reference" ] || fail "window_reference is not built: $reference"


# --- Data ---------------------------------------------------------------------
# A 449 x 449 background in which every pixel has its own colour, so a band
# that is shifted or cut off shows in the pixels compared.
write_background() { write_bmp "$1" 449 449 "x * 5 + y" "y * 3" "x * 7"; }
background_colour() { # x y: the colour of the picture above, as 0xBBGGRR
  printf '0x%06X' $(((($1 * 5 + $2) & 255) << 16 | (($2 * 3) & 255) << 8 | (($1 * 7) & 255)))
}

# write_stage FILE GOAL_X GOAL_Y GOAL_RADIUS [X Y RADIUS ATTRACT]...: one
# 592-byte stage record, the planets given being the live ones.
write_stage() {
  python3 - "$@" <<'EOF'
import struct, sys
name, goal, planets = sys.argv[1], [int(v) for v in sys.argv[2:5]], [int(v) for v in sys.argv[5:]]
def body(x, y, radius, attract=0):  # X, Y, DX, DY, Radius, Spare, Attract and three fill bytes
    return struct.pack("<6iB3x", x, y, 0, 0, radius, 0, attract)
bodies = [body(*planets[i:i + 4]) for i in range(0, len(planets), 4)]
record = struct.pack("<i", len(bodies) - 1) + b"".join(bodies) + body(0, 0, 0) * (20 - len(bodies))
open(name, "wb").write(record + body(*goal))
EOF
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
