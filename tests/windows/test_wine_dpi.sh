#!/usr/bin/env bash
# Kelvaro.exe at 192 DPI (test_wine_dpi.py), in the Wine prefix of its own
# that scripts/wine-env.sh sets up for that DPI; run by scripts/test inside
# its Wine round, whose lock it shares. The server of that prefix ends by
# itself 10 s after its last program, even if the test fails.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
KELVARO_WINE_DPI=192
source "$here/../../scripts/wine-env.sh"
wine_prepare_prefix
wine_start_server 10
status=0
python3 "$here/test_wine_dpi.py" "$@" || status=$?
wineserver -k >/dev/null 2>&1 || true
exit "$status"
