#!/usr/bin/env python3
"""Unpacks the Windows zip into a folder whose name holds a space and
non-ASCII letters, starts Kelvaro.exe there under Wine as a double-click
does (its own folder the current one) and checks that it shows the title
screen, every pixel as the Linux build composes it headless from the same
data files, and that the zip holds nothing but what a player needs.

    check_package.py ZIP      (KELVARO_BUILD_DIR: the Linux build; started
                               by check_package.sh, which sets Wine up)"""
import os
import re
import shutil
import sys
import zipfile
from pathlib import Path

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "window"))
from windowtest import core, game, pictures, x11  # noqa: E402
from windowtest.core import assert_eq, fail, ok  # noqa: E402

archive = Path(sys.argv[1]).resolve()
core.start_xvfb()
folder = core.scratch() / "Kelvaro ゲーム Ordner"
folder.mkdir()
zipfile.ZipFile(archive).extractall(folder)
folders = [entry for entry in folder.iterdir() if entry.is_dir()]
if not folders:
    fail("the zip holds no folder")
game_folder = folders[0]

expected = ["Bk.bmp", "LICENSE.txt", "README.txt", "Kelvaro.exe"] + [name + ".txt" for name in game.stage_files()]
assert_eq(sorted(entry.name for entry in game_folder.iterdir()), sorted(expected), "the zip's files")
windows_own = re.compile(r"DLL Name: (kernel32|user32|gdi32|winmm|imm32|ole32|oleaut32|version|advapi32|setupapi|"
                         r"shell32|msvcrt|cfgmgr32|ws2_32)\.dll", re.I)
dlls = [line for line in core.run(["x86_64-w64-mingw32-objdump", "-p", game_folder / "Kelvaro.exe"],
                                  "objdump").splitlines() if "DLL Name" in line]
if any(not windows_own.search(line) for line in dlls):
    fail("Kelvaro.exe needs a DLL that Windows does not have: %s" % [l for l in dlls if not windows_own.search(l)])
ok("the zip: Kelvaro.exe needing only Windows' own DLLs, the data, the licence and the read-me")

# The read-me gives every Japanese text of the game in English, and the
# licence the notices of what Kelvaro.exe holds; both in CR LF for Notepad.
tree = Path(__file__).resolve().parent.parent.parent
readme, licence = (game_folder / "README.txt").read_bytes(), (game_folder / "LICENSE.txt").read_bytes()
for name, text in (("README.txt", readme), ("LICENSE.txt", licence)):
    if text.count(b"\n") != text.count(b"\r\n") or b"\r\n" not in text:
        fail("the read-me or the licence of the zip: %s has line ends other than CR LF" % name)
readme, licence = readme.decode("utf-8"), licence.decode("utf-8")
japanese = re.compile("[\u3000-\u9fff\uff00-\uffef]")
missing = [literal.strip() for source in ("platform/errors.cpp", "draw/screens.cpp")
           for literal in re.findall(r'"([^"]*)"', (tree / source).read_text(encoding="utf-8"))
           if japanese.search(literal) and literal.strip() not in readme]
if missing:
    fail("the read-me or the licence of the zip: README.txt does not explain: " + ", ".join(missing))
for notice in ("MIT License", "Portions of this software are copyright", "The FreeType Project LICENSE",
               "Sam Lantinga", "winpthreads", "Zope Public License"):
    if notice not in licence:
        fail("the read-me or the licence of the zip: LICENSE.txt lacks %r" % notice)
ok("README.txt explains every Japanese text of the game; LICENSE.txt carries the notices; both CR LF")

# The reference reads a copy of the zip's data: a replay names its data
# folder in one word.
plain = core.scratch() / "plain"
plain.mkdir()
for data in list(game_folder.glob("*.bmp")) + list(game_folder.glob("*.txt")):
    shutil.copy(data, plain)
title = game.reference("packaged_title", plain, "frames 3").picture
core.start("packaged", ["wine", game_folder / "Kelvaro.exe"], cwd=game_folder)
wid = x11.wait_window("Kelvaro", 30)
pictures.wait_picture(wid, title, 'the title screen from "%s"' % folder.name, 20)
ok('started from "%s", it shows the title screen as the Linux build composes it' % folder.name)
