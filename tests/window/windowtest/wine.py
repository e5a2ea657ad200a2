"""Kelvaro.exe under Wine, for the Windows real-window tests: the Windows
build's programs and wine_helper (tests/windows/wine_helper.cpp), which
reads message boxes and windows as Windows sees them. The Wine set-up
itself (the prefix, its server) is scripts/wine-env.sh's: a test is started
by a short driver that sources it."""
import os
import subprocess
from pathlib import Path

from . import core


def windows_build():
    folder = os.environ.get("KELVARO_WINDOWS_BUILD_DIR")
    if not folder:
        core.fail("KELVARO_WINDOWS_BUILD_DIR is not set")
    return Path(folder)


def windows_program(relative):
    path = windows_build() / relative
    if not path.is_file():
        core.fail("not built: %s" % path)
    return path


def ask(*arguments, must=False):
    """wine_helper's answer, without the CR that the Windows runtime adds;
    None when it fails, unless it must not."""
    helper = windows_program("tests/windows/wine_helper.exe")
    try:
        done = subprocess.run(["wine", helper, *arguments], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL, timeout=20)
    except subprocess.TimeoutExpired:
        done = None
    if done is None or done.returncode != 0:
        if must:
            core.fail("wine_helper %s failed" % " ".join(map(str, arguments)))
        return None
    return done.stdout.decode(errors="replace").replace("\r", "")


def start_game(name, folder):
    """Kelvaro.exe started in FOLDER, as a double-click does."""
    return core.start(name, ["wine", windows_program("app/Kelvaro.exe")], cwd=folder)


def close_game(game):
    """Closes the game as its close box does and expects it to end normally.
    The helper is asked again while it finds no window to close, so that one
    slow or missed look at Wine's window list does not fail the run."""
    if not core.wait_until(10, lambda: ask("close", "Kelvaro") is not None):
        core.fail("no game window to close within %g s" % core.stretched(10))
    core.assert_eq(game.wait_exit(10), 0, "exit status after the close box")


def wait_box_text(caption="Kelvaro"):
    """The text of the message box with that caption, once one is up."""
    texts = []
    if not core.wait_until(15, lambda: texts.append(ask("box-text", caption)) or bool(texts[-1])):
        core.fail("no error box captioned %s within %g s" % (caption, core.stretched(15)))
    return texts[-1].rstrip("\n")
