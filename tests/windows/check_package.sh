#!/usr/bin/env bash
# The Windows zip as a player unpacks it (check_package.py), under Wine as
# scripts/wine-env.sh sets it up.
#
#   tests/windows/check_package.sh ZIP      (KELVARO_BUILD_DIR: the Linux build)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../scripts/wine-env.sh"
wine_prepare_prefix
exec python3 "$here/check_package.py" "$@"
