#!/usr/bin/env bash
# Remakes everything that follows from the stage sources in data/: each
# data/St*.txt from its .stage text, a winning replay per stage (each one
# starting from the title and clearing the stages before it with their own
# replays) and the whole game's replay in tests/replays/stages/, a preview of
# every stage with its winning path in docs/stages/, and the table of figures
# in docs/stages/stages.md. Stops at the first stage that is not solved.
#
#   tools/stage/remake_stages.sh [BUILD_DIR]      (default: build)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
tool=$build/tools/stage/kelvaro-stage
[ -x "$tool" ] || { echo "no $tool: build the kelvaro-stage target first" >&2; exit 1; }

names=(St2 St3 St4 St5 St6 St7 St8 St13 St12 St10 St11)
replays=$root/tests/replays/stages
docs=$root/docs/stages
mkdir -p "$replays" "$docs"

table=$docs/stages.md
{
  echo "# The eleven stages"
  echo
  echo "Made by tools/stage/remake_stages.sh from the sources in data/. Presses at"
  echo "least 4 frames (200 ms) apart. Presses are the fewest that clear the stage"
  echo "within 3000 play frames: the solver searched every way with fewer first."
  echo "A window is how many consecutive frames a press could be made in, the"
  echo "others kept, and the stage still cleared (measured up to 60 frames each way)."
  echo
  echo "| stage | file | planets | presses | frames to the goal | smallest window | states searched |"
  echo "|---|---|---|---|---|---|---|"
} >"$table"

previous=
for i in "${!names[@]}"; do
  stage=$((i + 1))
  name=${names[$i]}
  "$tool" build "$root/data/$name.stage" "$root/data/$name.txt"
  replay=$replays/$(printf 'stage%02d.replay' "$stage")
  if [ -z "$previous" ]; then
    "$tool" solve "$root/data/$name.txt" --data ../../../data -o "$replay"
  else
    "$tool" solve --after "$previous" --data ../../../data -o "$replay"
  fi
  "$tool" preview "$root/data/$name.txt" --replay "$replay" -o "$docs/$(printf 'stage%02d' "$stage").png"
  planets=$(grep -c '^planet' "$root/data/$name.stage")
  presses=$(grep -oP '^# \K[0-9]+(?= press)' "$replay")
  frames=$(grep -oP '[0-9]+(?= play frames to the goal)' "$replay")
  window=$(grep -oP '^# smallest window \K[0-9]+' "$replay" || echo "-")
  states=$(grep -oP '^# \K[0-9]+(?= states searched)' "$replay")
  echo "| $stage | $name.txt | $planets | $presses | $frames | $window | $states |" >>"$table"
  echo "stage $stage ($name.txt): presses $presses, frames $frames, smallest window $window, states $states"
  previous=$replay
done
"$tool" finish "$previous" --data ../../../data -o "$replays/whole_game.replay"
echo "whole game: $replays/whole_game.replay"
