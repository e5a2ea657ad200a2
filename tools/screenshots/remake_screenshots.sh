#!/usr/bin/env bash
# The screenshots in docs/screenshots/, made by the game itself: the title,
# stage 3 in play, the crash screen and the closing screen.
#
#   remake_screenshots.sh BUILD_DIR            writes them anew
#   remake_screenshots.sh BUILD_DIR --check    makes them in a scratch folder
#                                              and fails unless they equal the
#                                              committed ones pixel for pixel
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "$1" && pwd)
whole=$root/tests/replays/stages/whole_game.replay
shots=(
  "title=$whole@1"
  "play=$whole@430"   # stage 3, the ball on its way to the goal
  "crash=$root/tools/screenshots/crash.replay"
  "closing=$whole"
)
out=$root/docs/screenshots
if [ "${2-}" = --check ]; then
  out=$(mktemp -d)
  trap 'rm -rf "$out"' EXIT
fi
"$build/tools/screenshots/kelvaro-screenshots" "$out" "${shots[@]}"
[ "${2-}" = --check ] || exit 0
status=0
for shot in "${shots[@]}"; do
  name=${shot%%=*}
  differ=$(compare -metric AE "$out/$name.png" "$root/docs/screenshots/$name.png" null: 2>&1) || true
  if [ "$differ" != 0 ]; then
    echo "screenshot $name: $differ pixels differ from docs/screenshots/$name.png; run $0 BUILD_DIR" >&2
    status=1
  fi
done
[ $status -eq 0 ] && echo "screenshots: all ${#shots[@]} equal the committed ones"
exit $status
