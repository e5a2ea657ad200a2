#!/usr/bin/env python3
"""No display, no game: wherever no real window system answers, the game
says so in one line on standard error and ends with a non-zero status at
once, instead of running on an off-screen driver where nobody sees it.
Only a driver named in SDL_VIDEODRIVER runs without a window, and says so.
A server that answers but has no output to show a window on says that
instead."""
import os
import resource
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from windowtest import core, game, x11  # noqa: E402
from windowtest.core import assert_eq, fail, ok  # noqa: E402

# For the cases of a display that answers but cannot be reached, and of one
# whose outputs are turned off: -noreset keeps that once the helper that
# turned them off has gone.
real_display = core.start_xvfb("1024x768x24", "-noreset")
unused_display = ":%d" % (int(real_display[1:]) + 4000)
if os.path.exists("/tmp/.X11-unix/X" + unused_display[1:]):
    fail("display %s is in use" % unused_display)


def run_without_display(name, limit, settings):
    """Runs the game for at most 5 s with only the standard streams open and
    at most LIMIT open files, without WAYLAND_DISPLAY and SDL_VIDEODRIVER
    but for SETTINGS ("NAME=VALUE", or "-u NAME" to remove one); returns its
    status, the milliseconds it took and its standard error (its standard
    output is in $SCRATCH/NAME.out)."""
    environment = {k: v for k, v in os.environ.items() if k not in ("WAYLAND_DISPLAY", "SDL_VIDEODRIVER")}
    for setting in settings:
        if setting.startswith("-u "):
            environment.pop(setting[3:], None)
        else:
            variable, value = setting.split("=", 1)
            environment[variable] = value
    folder = core.scratch()
    began = time.monotonic()
    with open(folder / (name + ".out"), "w") as out, open(folder / (name + ".err"), "w") as err:
        status = subprocess.run(["timeout", "5", game.game()], cwd=folder, env=environment, stdin=subprocess.DEVNULL,
                                stdout=out, stderr=err, close_fds=True,
                                preexec_fn=lambda: resource.setrlimit(resource.RLIMIT_NOFILE, (limit, limit))).returncode
    took = int((time.monotonic() - began) * 1000)
    return core.exit_status(status), took, (folder / (name + ".err")).read_text().rstrip("\n")


for name, limit, settings, line in [
        ("DISPLAY unset", 1024, ["-u DISPLAY"], "Kelvaro: no display: DISPLAY is not set"),
        ("DISPLAY empty", 1024, ["DISPLAY="], "Kelvaro: no display: DISPLAY is not set"),
        ("no server on the display", 1024, ["DISPLAY=" + unused_display],
         'Kelvaro: no display: cannot open the X display "%s"' % unused_display),
        ("not a display name", 1024, ["DISPLAY=nonsense"], 'Kelvaro: no display: cannot open the X display "nonsense"'),
        ("too few files to reach the server", 4, ["DISPLAY=" + real_display],
         'Kelvaro: no display: cannot open the X display "%s"' % real_display),
        ("a driver named that does not start", 1024, ["DISPLAY=" + unused_display, "SDL_VIDEODRIVER=x11"],
         'Kelvaro: no display: the video driver "x11" named by SDL_VIDEODRIVER did not start (x11 not available)')]:
    status, took, err = run_without_display(name, limit, settings)
    if status in (0, 124):
        fail("%s: exit status %d" % (name, status))
    assert_eq(err, line, name + ": standard error")
    if (core.scratch() / (name + ".out")).stat().st_size:
        fail("%s: wrote to standard output" % name)
    if took >= 3000:
        fail("%s: took %d ms" % (name, took))
    ok('%s: exit %d after %d ms with "%s"' % (name, status, took, line))

# Named explicitly, SDL's off-screen driver runs the game unseen, but not
# silently. It keeps running until stopped.
status, took, err = run_without_display("offscreen", 1024, ["-u DISPLAY", "SDL_VIDEODRIVER=offscreen"])
assert_eq(status, 124, "exit status on the off-screen driver (ended by timeout)")
assert_eq(err.split("\n")[0], 'Kelvaro: no window: SDL_VIDEODRIVER asks for "offscreen", which shows nothing',
          "the off-screen driver's line")
ok("SDL_VIDEODRIVER=offscreen runs without a window and says so")

# Every output of the server turned off: the server answers, but there is
# nothing to show a window on.
x11.outputs_off()
status, took, err = run_without_display("no_output", 1024, ["DISPLAY=" + real_display])
assert_eq(err, "Kelvaro: the display has no screen to show the window on", "a server with no output: standard error")
if status in (0, 124):
    fail("a server with no output: exit status %d" % status)
ok('a server whose outputs are all off: exit %d after %d ms with "%s"' % (status, took, err))
