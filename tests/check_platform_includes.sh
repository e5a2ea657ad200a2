#!/usr/bin/env bash
# Fails when a game folder includes a window-system or font-library header:
# only platform/ (and the program entry) may see SDL, X11, FreeType or fontconfig.
set -u
cd "$1" || exit 2
hits=$(grep -nE '#\s*include\s*[<"](SDL|SDL2/|X11/|ft2build|freetype|fontconfig)' \
         app/kelvaro.* stage motion draw -r 2>/dev/null)
if [ -n "$hits" ]; then
  echo "platform headers included outside platform/:"; echo "$hits"; exit 1
fi
echo "game folders include no platform headers"
