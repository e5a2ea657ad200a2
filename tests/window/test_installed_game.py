#!/usr/bin/env python3
"""The game as an install puts it on a desktop: `cmake --install` into a
scratch root gives the launcher, the game in its own folder, the data, the
desktop entry, the icons, the metainfo and the manual page, each clean
under its validator; the launcher answers --help and --version itself and
starts the game in its data folder from anywhere, showing the title screen
exactly as the game composes it headless, also without standard error.
(tests/launcher_cli.sh holds the launcher's whole argument table.)"""
import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from windowtest import core, game, pictures, x11  # noqa: E402
from windowtest.core import assert_eq, fail, ok  # noqa: E402

core.start_xvfb()
folder = core.scratch()
build = core.build_dir()

root = folder / "root"
core.run(["cmake", "--install", build, "--prefix", "/usr"], "cmake --install failed", env={"DESTDIR": str(root)})
usr = root / "usr"
stage_files = ["share/kelvaro/%s.txt" % name for name in game.stage_files()]
for file in ["bin/kelvaro", "libexec/kelvaro/Kelvaro", "share/kelvaro/Bk.bmp", *stage_files,
             "share/applications/kelvaro.desktop", "share/metainfo/example.quillmoor.kelvaro.metainfo.xml",
             "share/man/man6/kelvaro.6", "share/doc/kelvaro/LICENSE", "share/doc/kelvaro/licences.txt"]:
    if not (usr / file).is_file():
        fail("the install lacks /usr/" + file)
icons = usr / "share/icons/hicolor"
for size in (16, 32, 48, 64, 128, 256):
    icon = icons / ("%dx%d/apps/kelvaro.png" % (size, size))
    assert_eq(core.run(["identify", "-format", "%w %h", icon], "identify"), "%d %d" % (size, size),
              "the %d-pixel icon's size" % size)
assert_eq(len(list((usr / "share/kelvaro").rglob("St*.txt"))), len(stage_files), "stage files installed")
ok("the install tree")

# Scaled by whole factors: every 2 x 2 block of the 64-pixel icon is one
# pixel of the 32-pixel one.
halved = folder / "halved.png"
core.run(["convert", icons / "64x64/apps/kelvaro.png", "-sample", "50%", halved], "convert")
compared = subprocess.run(["compare", "-metric", "AE", halved, icons / "32x32/apps/kelvaro.png", "null:"],
                          capture_output=True, text=True)
assert_eq(compared.stdout + compared.stderr, "0", "64-pixel icon against the 32-pixel one")
ok("icons scaled with nearest-neighbour pixels")

core.run(["desktop-file-validate", usr / "share/applications/kelvaro.desktop"], "desktop-file-validate")
core.run(["appstreamcli", "validate", "--no-net", usr / "share/metainfo/example.quillmoor.kelvaro.metainfo.xml"],
         "appstreamcli validate")
manual = subprocess.run(["man", "--warnings", "-E", "UTF-8", "-l", "-Tutf8", "-Z", usr / "share/man/man6/kelvaro.6"],
                        env=dict(os.environ, LC_ALL="C.UTF-8", MANROFFSEQ=""), stdout=subprocess.DEVNULL,
                        stderr=subprocess.PIPE, text=True)
assert_eq(manual.stderr.rstrip("\n"), "", "warnings of the manual page")
ok("desktop entry, metainfo and manual page validate")

version = core.project_version(build)
launcher = usr / "bin/kelvaro"
assert_eq(core.run([launcher, "--version"], "kelvaro --version").rstrip("\n"), "kelvaro " + version,
          "kelvaro --version")
if not any(line.startswith("Usage: kelvaro") for line in core.run([launcher, "--help"], "kelvaro --help").splitlines()):
    fail("kelvaro --help prints no usage")
bogus = subprocess.run([launcher, "--fullscreen"], capture_output=True, text=True)
assert_eq(bogus.returncode, 2, "exit status for an unknown option")
if "unknown option '--fullscreen'" not in bogus.stderr:
    fail("no line naming the unknown option")
ok("the launcher's own options")

# Started from an empty folder through a symbolic link, as a menu or a
# PATH entry may start it.
home = folder / "home"
home.mkdir()
link = folder / "kelvaro-link"
link.symlink_to(launcher)
title = game.reference("title", usr / "share/kelvaro", "frames 3").picture
installed = core.start("installed", [link], cwd=home)
wid = x11.wait_window("Kelvaro")
pictures.wait_picture(wid, title, "the title screen of the installed game")
# A dock matches the window to the desktop entry by the class of WM_CLASS.
named = re.fullmatch(r'.*", "(.*)"', x11.xprop(wid, "WM_CLASS"))
window_class = named.group(1) if named else ""
entry_class = [line.split("=", 1)[1] for line in (usr / "share/applications/kelvaro.desktop").read_text().splitlines()
               if line.startswith("StartupWMClass=")]
assert_eq(window_class, "\n".join(entry_class), "the window's class against the desktop entry's StartupWMClass")
if any(home.iterdir()):
    fail("the game wrote into the folder it was started from")
installed.stop()
ok("the installed game starts from any folder on the title screen")

# Without standard error, under a font configuration that fontconfig warns
# about (an old <blank> element): the game still shows its title.
game.write_warned_font_config(folder / "blank.conf")
closed = core.start("closed", ["sh", "-c", 'exec "$@" 2>&-', "sh", link], cwd=home,
                    env={"FONTCONFIG_FILE": str(folder / "blank.conf")})
wid = x11.wait_window("Kelvaro")
pictures.wait_picture(wid, title, "the title screen of the installed game without standard error")
assert_eq(closed.stop(), 0, "exit status of the installed game without standard error")
ok("the installed game started without standard error shows its title and ends on SIGTERM")
