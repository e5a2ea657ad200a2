#!/usr/bin/env bash
# Two builds of one commit give the same Windows zip, byte for byte: the zip
# that scripts/package-windows made (ZIP) against a second one made after
# Kelvaro.exe is linked anew and at least two seconds later (a zip's clock
# counts in steps of two), so neither the link's time nor the files' times
# can reach it.
#
#   tests/windows/test_reproducible_zip.sh ZIP     (KELVARO_WINDOWS_BUILD_DIR: the Windows build)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
zip=$(realpath "$1")
windows_build=${KELVARO_WINDOWS_BUILD_DIR:?}
first=$(mktemp --suffix=.zip)
trap 'rm -f "$first"' EXIT
cp "$zip" "$first"
rm -f "$windows_build/app/Kelvaro.exe"
sleep 2
again=$(KELVARO_WINDOWS_BUILD_DIR=$windows_build "$here/../../scripts/package-windows" --zip-only | tail -n 1)
if ! cmp -s "$first" "$again"; then
  echo "FAIL: two zips of one commit differ: $(cmp "$first" "$again" || true)" >&2
  exit 1
fi
echo "ok: the zip made again after a new link is the same, byte for byte ($(stat -c %s "$again") bytes)"
