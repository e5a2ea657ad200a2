#!/usr/bin/env bash
# Remakes everything that follows from the stage sources in data/: each
# data/St*.txt from its .stage text, the most forgiving plan found for each
# stage as a replay (each one starting from the title and clearing the stages
# before it with their own replays) and the whole game's replay in
# tests/replays/stages/, a preview of every stage with its path in
# docs/stages/, the table of figures in docs/stages/stages.md and the
# difficulty curve docs/stages/curve.png. The search for each stage starts
# from the fewest-press plan and from the plan of the stage's replay as it
# was. Stops at the first stage that is not solved.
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
  echo "\`kelvaro-stage rate\`. Presses at least 4 frames (200 ms) apart, within"
  echo "3000 play frames. A player's press lands on its frame or one frame early or"
  echo "late, each equally likely and each press on its own; the chance is the"
  echo "share of those landings that clear the stage, counted exactly over all of"
  echo "them. The plan each replay plays is the most forgiving one the search"
  echo "found: it starts from the fewest-press plan (which the solver proves"
  echo "fewest by searching every way with fewer first) and from the stage's plan"
  echo "before, and takes one move at a time (a press shifted, two neighbouring"
  echo "presses or the whole plan shifted, a press's planets swapped, a press"
  echo "dropped or added) while the chance rises, or stays and the narrowest"
  echo "window widens. Its chance is exact; no plan off that path is ruled out."
  echo "A window is how many consecutive frames a press could be made in, the"
  echo "others kept, and the stage still cleared (measured up to 60 frames each"
  echo "way: 121 means at least that)."
  echo
  echo "![Chance of clearing each stage with its most forgiving plan](curve.png)"
  echo
  echo "| stage | file | planets | presses | frames to the goal | chance | narrowest window | fewest presses | their chance | their narrowest window | states searched | plans judged |"
  echo "|---|---|---|---|---|---|---|---|---|---|---|---|"
} >"$table"

figure() { grep -oP "$1" "$2" | head -1; }

previous=
chances=()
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
    "$tool" rate "$root/data/$name.txt" "${from[@]}" --data ../../../data -o "$replay"
  else
    "$tool" rate --after "$previous" "${from[@]}" --data ../../../data -o "$replay"
  fi
  "$tool" preview "$root/data/$name.txt" --replay "$replay" -o "$docs/$(printf 'stage%02d' "$stage").png"
  planets=$(grep -c '^planet' "$root/data/$name.stage")
  presses=$(figure '^# \K[0-9]+(?= press(es)?, [0-9]+ play frames)' "$replay")
  frames=$(figure '[0-9]+(?= play frames to the goal)' "$replay")
  chance=$(figure '^# chance of clearing: \K[0-9.]+' "$replay")
  window=$(figure '^# narrowest window \K[0-9]+' "$replay")
  fewest=$(figure '^# fewest-press plan: \K[0-9]+' "$replay")
  fewestChance=$(figure '^# fewest-press plan: .*chance \K[0-9.]+' "$replay")
  fewestWindow=$(figure '^# fewest-press plan: .*narrowest window \K[0-9]+' "$replay")
  states=$(figure '^# \K[0-9]+(?= states searched)' "$replay")
  judged=$(figure '^# most forgiving plan found: \K[0-9]+' "$replay")
  echo "| $stage | $name.txt | $planets | $presses | $frames | $chance % | $window | $fewest | $fewestChance % | $fewestWindow | $states | $judged |" >>"$table"
  echo "stage $stage ($name.txt): presses $presses, chance $chance %, narrowest window $window, fewest $fewest ($fewestChance %, window $fewestWindow), states $states"
  chances+=("$chance")
  previous=$replay
done
rm -f "$build/remake-from.replay"
"$tool" curve "${chances[@]}" -o "$docs/curve.png"
"$tool" finish "$previous" --data ../../../data -o "$replays/whole_game.replay"
echo "whole game: $replays/whole_game.replay"
