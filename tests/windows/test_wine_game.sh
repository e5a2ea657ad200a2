#!/usr/bin/env bash
# Kelvaro.exe in a real window under Wine: the prefix as scripts/wine-env.sh
# sets it up, then test_wine_game.py on the window tests' toolkit.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../scripts/wine-env.sh"
wine_prepare_prefix
exec python3 "$here/test_wine_game.py" "$@"
