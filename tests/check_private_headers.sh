#!/usr/bin/env bash
# A game folder's include path reaches the platform's public headers but not
# the real window's: compiles one line against the include folders a game
# library gets (given after the compiler, separated by ";").
#   check_private_headers.sh COMPILER "DIR;DIR;..."
set -u
compiler=$1
flags=()
IFS=';' read -ra dirs <<<"$2"
for dir in "${dirs[@]}"; do flags+=("-I$dir"); done
compiles() { echo "#include \"$1\"" | "$compiler" -std=c++20 -fsyntax-only -x c++ "${flags[@]}" - 2>/dev/null; }
status=0
for header in platform/graphics.h platform/files.h stage/game_record.h; do
  compiles "$header" || { echo "a public header is out of reach: $header"; status=1; }
done
for header in platform/sdl_backend.h harness/headless_game.h app/kelvaro.h; do
  compiles "$header" && { echo "the game folder reaches $header"; status=1; }
done
[ $status -eq 0 ] && echo "draw/ reaches the public platform and stage headers, nothing more"
exit $status
