#!/usr/bin/env bash
# Unpacks the Windows zip into a folder whose name holds a space and
# non-ASCII letters, starts Kelvaro.exe there under Wine as a double-click
# does (its own folder the current one) and checks that it shows the title
# screen, every pixel as the Linux build composes it headless from the same
# data files, and that the zip holds nothing but what a player needs.
#
#   tests/windows/check_package.sh ZIP      (KELVARO_BUILD_DIR: the Linux build)
set -euo pipefail
zip=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../window/lib.sh"
source "$here/../window/game_lib.sh"
source "$here/../../scripts/wine-env.sh"
wine_prepare_prefix

start_xvfb
folder="$SCRATCH/Kelvaro ゲーム Ordner"
mkdir -p "$folder"
python3 -c 'import sys, zipfile; zipfile.ZipFile(sys.argv[1]).extractall(sys.argv[2])' "$zip" "$folder"
game_folder=$(find "$folder" -mindepth 1 -maxdepth 1 -type d)
[ -n "$game_folder" ] || fail "the zip holds no folder"

expected="Bk.bmp LICENSE.txt README.txt St10.txt St11.txt St12.txt St13.txt St2.txt St3.txt St4.txt St5.txt St6.txt St7.txt St8.txt Kelvaro.exe"
assert_eq "$(cd "$game_folder" && ls | sort | tr '\n' ' ')" "$(tr ' ' '\n' <<<"$expected" | sort | tr '\n' ' ')" "the zip's files"
if x86_64-w64-mingw32-objdump -p "$game_folder/Kelvaro.exe" | grep 'DLL Name' |
  grep -viE 'DLL Name: (kernel32|user32|gdi32|winmm|imm32|ole32|oleaut32|version|advapi32|setupapi|shell32|msvcrt|cfgmgr32|ws2_32)\.dll'; then
  fail "Kelvaro.exe needs a DLL that Windows does not have"
fi
pass "the zip: Kelvaro.exe needing only Windows' own DLLs, the data, the licence and the read-me"

# The read-me gives every Japanese text of the game in English, and the
# licence the notices of what Kelvaro.exe holds; both in CR LF for Notepad.
python3 - "$game_folder" "$here/../.." <<'PY' || fail "the read-me or the licence of the zip"
import re, sys
folder, tree = sys.argv[1], sys.argv[2]
readme = open(folder + "/README.txt", "rb").read()
licence = open(folder + "/LICENSE.txt", "rb").read()
for name, text in (("README.txt", readme), ("LICENSE.txt", licence)):
    if text.count(b"\n") != text.count(b"\r\n") or b"\r\n" not in text:
        sys.exit(name + " has line ends other than CR LF")
readme, licence = readme.decode("utf-8"), licence.decode("utf-8")
japanese = re.compile("[\u3000-\u9fff\uff00-\uffef]")
missing = []
for source in ("platform/errors.cpp", "draw/screens.cpp"):
    for literal in re.findall(r'"([^"]*)"', open(tree + "/" + source, encoding="utf-8").read()):
        if japanese.search(literal) and literal.strip() not in readme:
            missing.append(literal.strip())
if missing:
    sys.exit("README.txt does not explain: " + ", ".join(missing))
for notice in ("MIT License", "Portions of this software are copyright", "The FreeType Project LICENSE",
               "Sam Lantinga", "winpthreads", "Zope Public License"):
    if notice not in licence:
        sys.exit("LICENSE.txt lacks " + repr(notice))
PY
pass "README.txt explains every Japanese text of the game; LICENSE.txt carries the notices; both CR LF"

# The reference reads a copy of the zip's data: a replay names its data
# folder in one word.
mkdir "$SCRATCH/plain"
cp "$game_folder"/*.bmp "$game_folder"/*.txt "$SCRATCH/plain/"
title=$(reference packaged_title "$SCRATCH/plain" 'frames 3')
start_program packaged env -C "$game_folder" wine "$game_folder/Kelvaro.exe"
wid=$(wait_window Kelvaro 30)
wait_picture "$wid" "$title" "the title screen from \"$(basename "$folder")\"" 20 >/dev/null
pass "started from \"$(basename "$folder")\", it shows the title screen as the Linux build composes it"
