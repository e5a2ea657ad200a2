#!/usr/bin/env bash
# No display, no game: wherever no real window system answers, the game
# says so in one line on standard error and ends with a non-zero status at
# once, instead of running on an off-screen driver where nobody sees it.
# Only a driver named in SDL_VIDEODRIVER runs without a window, and says so.
# A server that answers but has no output to show a window on says that
# instead.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

game=${KELVARO_BUILD_DIR:?}/app/Kelvaro
[ -x "$game" ] || fail "the game is not built: $game"

# For the cases of a display that answers but cannot be reached, and of one
# whose outputs are turned off: -noreset keeps that once the helper that
# turned them off has gone.
start_xvfb 1024x768x24 -noreset
cd "$SCRATCH"
real_display=$DISPLAY
unused_display=":$(($(head -n1 "$SCRATCH/display") + 4000))"
[ ! -e "/tmp/.X11-unix/X${unused_display#:}" ] || fail "display $unused_display is in use"

close_inherited_files() {
  local fd
  for fd in $(ls /proc/$BASHPID/fd); do
    [ "$fd" -le 2 ] || eval "exec $fd>&-"
  done
}

# run_without_display NAME FD_LIMIT ENV...: runs the game for at most 5 s;
# sets status, took (ms) and err (its standard error).
run_without_display() {
  local name=$1 limit=$2 start
  shift 2
  start=$EPOCHREALTIME
  status=0
  # Only the standard streams stay open, so the limit counts from 3.
  (close_inherited_files && ulimit -n "$limit" && exec env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$@" timeout 5 "$game") \
    >"$SCRATCH/$name.out" 2>"$SCRATCH/$name.err" || status=$?
  took=$(((${EPOCHREALTIME/./} - ${start/./}) / 1000))
  err=$(cat "$SCRATCH/$name.err")
}

# name | open files allowed | environment | the line
while IFS='|' read -r name limit environment line; do
  read -ra settings <<<"$environment"
  run_without_display "$name" "$limit" "${settings[@]}"
  [ "$status" -ne 0 ] && [ "$status" -ne 124 ] || fail "$name: exit status $status"
  assert_eq "$err" "$line" "$name: standard error"
  [ ! -s "$SCRATCH/$name.out" ] || fail "$name: wrote to standard output"
  [ "$took" -lt 3000 ] || fail "$name: took $took ms"
  pass "$name: exit $status after $took ms with \"$line\""
done <<EOF_CASES
DISPLAY unset|1024|-u DISPLAY|Kelvaro: no display: DISPLAY is not set
DISPLAY empty|1024|DISPLAY=|Kelvaro: no display: DISPLAY is not set
no server on the display|1024|DISPLAY=$unused_display|Kelvaro: no display: cannot open the X display "$unused_display"
not a display name|1024|DISPLAY=nonsense|Kelvaro: no display: cannot open the X display "nonsense"
too few files to reach the server|4|DISPLAY=$real_display|Kelvaro: no display: cannot open the X display "$real_display"
a driver named that does not start|1024|DISPLAY=$unused_display SDL_VIDEODRIVER=x11|Kelvaro: no display: the video driver "x11" named by SDL_VIDEODRIVER did not start (x11 not available)
EOF_CASES

# Named explicitly, SDL's off-screen driver runs the game unseen, but not
# silently. It keeps running until stopped.
run_without_display offscreen 1024 -u DISPLAY SDL_VIDEODRIVER=offscreen
assert_eq "$status" 124 "exit status on the off-screen driver (ended by timeout)"
assert_eq "$(head -n1 <<<"$err")" 'Kelvaro: no window: SDL_VIDEODRIVER asks for "offscreen", which shows nothing' \
  "the off-screen driver's line"
pass "SDL_VIDEODRIVER=offscreen runs without a window and says so"

# Every output of the server turned off (what `xrandr --fb 300x300` does to
# an output the smaller screen leaves out): the server answers, but there is
# nothing to show a window on.
python3 - <<'PYEOF' || fail "could not turn the outputs off"
import ctypes, sys
x11, xrandr = ctypes.CDLL("libX11.so.6"), ctypes.CDLL("libXrandr.so.2")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XDefaultRootWindow.restype = ctypes.c_ulong
x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
class Resources(ctypes.Structure):  # XRRScreenResources, as far as the CRTCs
    _fields_ = [("timestamp", ctypes.c_ulong), ("configTimestamp", ctypes.c_ulong), ("ncrtc", ctypes.c_int),
                ("crtcs", ctypes.POINTER(ctypes.c_ulong))]
xrandr.XRRGetScreenResources.restype = ctypes.POINTER(Resources)
xrandr.XRRGetScreenResources.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
xrandr.XRRSetCrtcConfig.argtypes = [ctypes.c_void_p, ctypes.POINTER(Resources), ctypes.c_ulong, ctypes.c_ulong,
                                    ctypes.c_int, ctypes.c_int, ctypes.c_ulong, ctypes.c_ushort, ctypes.c_void_p,
                                    ctypes.c_int]
display = x11.XOpenDisplay(None)
resources = xrandr.XRRGetScreenResources(display, x11.XDefaultRootWindow(display))
for i in range(resources.contents.ncrtc):  # no mode (0), rotation 0 degrees (1), no outputs
    if xrandr.XRRSetCrtcConfig(display, resources, resources.contents.crtcs[i], 0, 0, 0, 0, 1, None, 0) != 0:
        sys.exit(1)
x11.XCloseDisplay(display)
PYEOF
run_without_display no_output 1024 DISPLAY="$real_display"
assert_eq "$err" "Kelvaro: the display has no screen to show the window on" "a server with no output: standard error"
[ "$status" -ne 0 ] && [ "$status" -ne 124 ] || fail "a server with no output: exit status $status"
pass "a server whose outputs are all off: exit $status after $took ms with \"$err\""
