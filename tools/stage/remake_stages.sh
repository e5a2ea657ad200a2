#!/usr/bin/env bash
# Remakes everything that follows from the stage sources in data/: each
# data/St*.txt from its .stage text, the most forgiving plan found for each
# stage as a replay (each one starting from the title and clearing the stages
# before it with their own replays) and the whole game's replay in
# tests/replays/stages/, a preview of every stage with its path in
# docs/stages/, the table of figures in docs/stages/stages.md and the
# difficulty curves docs/stages/curve.png. The search for each stage starts
# from the fewest-press plan and from the plan of the stage's replay as it
# was, and ranks plans by a novice hand (presses up to 2 frames off) first,
# then by a practised one (up to 1). Stops at the first stage that is not
# solved.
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
  echo "Made by tools/stage/remake_stages.sh from the sources in data/, with"
  echo "\`kelvaro-stage rate --jitter 2,1\`. Presses at least 4 frames (200 ms) apart,"
  echo "within 3000 play frames. A player's press lands on its frame or up to J frames"
  echo "early or late, each of the 2J + 1 landings equally likely and each press on its"
  echo "own: J = 1 (±1 frame, 50 ms) is a practised hand, J = 2 (±2 frames, 100 ms) a"
  echo "new player's, a touch screen's or a tired hand's. The chance is the share of"
  echo "those landings that clear the stage, counted exactly over all of them. The plan"
  echo "each replay plays is the most forgiving one the search found, ranked by the"
  echo "chance at ±2 frames and then at ±1 frame: it starts from the fewest-press plan"
  echo "(which the solver proves fewest by searching every way with fewer first) and"
  echo "from the stage's plan before, and takes one move at a time (a press shifted, two"
  echo "neighbouring presses or the whole plan shifted, a press's planets swapped, a"
  echo "press dropped or added) while the chances rise, or stay and the narrowest window"
  echo "widens. Its chances are exact; no plan off that path is ruled out. A window is"
  echo "how many consecutive frames a press could be made in, the others kept, and the"
  echo "stage still cleared (measured up to 60 frames each way: 121 means at least"
  echo "that)."
  echo
  echo "![Chance of clearing each stage with its most forgiving plan, presses ±2 and ±1 frames off](curve.png)"
  echo
  echo "| stage | file | planets | presses | frames to the goal | chance at ±2 frames | chance at ±1 frame | narrowest window | fewest presses | their chance at ±2 frames | their chance at ±1 frame | their narrowest window | states searched | plans judged |"
  echo "|---|---|---|---|---|---|---|---|---|---|---|---|---|---|"
} >"$table"

figure() { grep -oP "$1" "$2" | head -1; }

previous=
novice=()
practised=()
for i in "${!names[@]}"; do
  stage=$((i + 1))
  name=${names[$i]}
  "$tool" build "$root/data/$name.stage" "$root/data/$name.txt"
  replay=$replays/$(printf 'stage%02d.replay' "$stage")
  from=()
  if [ -f "$replay" ] && grep -q '^# press 1: play frame' "$replay"; then
    cp "$replay" "$build/remake-from.replay"
    from=(--from "$build/remake-from.replay")
  fi
  if [ -z "$previous" ]; then
    "$tool" rate "$root/data/$name.txt" --jitter 2,1 "${from[@]}" --data ../../../data -o "$replay"
  else
    "$tool" rate --after "$previous" --jitter 2,1 "${from[@]}" --data ../../../data -o "$replay"
  fi
  "$tool" preview "$root/data/$name.txt" --replay "$replay" -o "$docs/$(printf 'stage%02d' "$stage").png"
  planets=$(grep -c '^planet' "$root/data/$name.stage")
  presses=$(figure '^# \K[0-9]+(?= press(es)?, [0-9]+ play frames)' "$replay")
  frames=$(figure '[0-9]+(?= play frames to the goal)' "$replay")
  chance2=$(figure '^# chance of clearing at ±2 frames: \K[0-9.]+' "$replay")
  chance1=$(figure '^# chance of clearing at ±1 frame: \K[0-9.]+' "$replay")
  window=$(figure '^# narrowest window \K[0-9]+' "$replay")
  fewest=$(figure '^# fewest-press plan: \K[0-9]+' "$replay")
  fewest2=$(figure '^# fewest-press plan: .*chance at ±2 frames \K[0-9.]+' "$replay")
  fewest1=$(figure '^# fewest-press plan: .*chance at ±1 frame \K[0-9.]+' "$replay")
  fewestWindow=$(figure '^# fewest-press plan: .*narrowest window \K[0-9]+' "$replay")
  states=$(figure '^# \K[0-9]+(?= states searched)' "$replay")
  judged=$(figure '^# most forgiving plan found: \K[0-9]+' "$replay")
  echo "| $stage | $name.txt | $planets | $presses | $frames | $chance2 % | $chance1 % | $window | $fewest | $fewest2 % | $fewest1 % | $fewestWindow | $states | $judged |" >>"$table"
  echo "stage $stage ($name.txt): presses $presses, chance $chance2 % at ±2 frames, $chance1 % at ±1 frame, narrowest window $window, fewest $fewest ($fewest2 %, $fewest1 %, window $fewestWindow), states $states"
  novice+=("$chance2")
  practised+=("$chance1")
  previous=$replay
done
rm -f "$build/remake-from.replay"
"$tool" curve "2:$(IFS=,; echo "${novice[*]}")" "1:$(IFS=,; echo "${practised[*]}")" -o "$docs/curve.png"
"$tool" finish "$previous" --data ../../../data -o "$replays/whole_game.replay"
echo "whole game: $replays/whole_game.replay"
