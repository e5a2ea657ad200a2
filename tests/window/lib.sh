# Helpers for the real-window tests. A test script tests/window/test_*.sh
# sources this file, starts its own X server and drives real windows in it:
#
#   source "$(dirname "$0")/lib.sh"
#   start_xvfb
#   start_program game "$KELVARO_BUILD_DIR/app/Kelvaro"   # stdout in $(output_of game)
#   wid=$(wait_window Kelvaro)
#
# Everything runs in a private Xvfb (1024x768x24, a free display found with
# -displayfd), so scripts run in parallel. On exit the programs started here
# and the server are stopped and the scratch folder is removed: scripts must
# not set an EXIT trap of their own. Colours are written as the game writes
# them, 0xBBGGRR: 0x0000FF is red. Window coordinates are client pixels.
# Run scripts with `set -euo pipefail`: a helper that prints a value fails
# inside $(...), and set -e carries that failure to the script.
#
# Good to know: unless a script starts one (start_openbox), there is no
# window manager, so a window's client area lies exactly where the program
# placed it, and the keyboard focus is where a program last put it.
# An error box is a separate top-level window captioned with the program's
# title; the game's title "Kelvaro" is its window's caption too, so pass the
# game window to find_box/wait_box as EXCLUDE. Run a program in a folder of
# its own with `start_program NAME env -C DIR CMD...`.
#
# Server and programs
#   start_xvfb [WxHxDEPTH [ARG...]]  start the server (default 1024x768x24, ARGs
#                                  go to Xvfb), export DISPLAY, make $SCRATCH
#   start_program NAME CMD...      run CMD in the background, stdout and stderr in
#                                  $SCRATCH/NAME.out and NAME.err; pid in $PROGRAM_PID
#   output_of NAME                 the path of NAME's standard output
#   wait_exit PID [SECONDS]        waits for the program to end, exit status in
#                                  $EXIT_STATUS; fails and kills it when it outlives
#                                  SECONDS (default 5)
#   stop_program PID [SECONDS]     SIGTERM (SDL makes it a quit request), then wait_exit
# Windows
#   wait_window NAME [SECONDS]     the id of the first visible window named exactly NAME
#   window_geometry WID            "X Y WIDTH HEIGHT" of the client area on the screen
#   find_box CAPTION [EXCLUDE]     the id of a shown top-level window with that caption
#                                  (message boxes too, which xdotool search misses),
#                                  leaving out the window EXCLUDE; empty if none
#   wait_box CAPTION [EXCLUDE] [SECONDS]   the same, waiting until one exists
#   wait_gone WID [SECONDS]        waits until the window no longer exists
#   stays_open WID [SECONDS]       fails if the window goes within SECONDS (default 1)
#   dismiss_box BOX                presses Return in the box
#   press_key WID KEY              presses and releases KEY (an xdotool key name) in WID
#   key_down KEY / key_up KEY      presses or releases KEY wherever the keyboard goes
#   key_repeat DELAY INTERVAL      turns the server's key repeat on: the first repeat
#                                  DELAY ms after a press, then one every INTERVAL ms
#   hold_key KEY COMMAND...        holds KEY down from 0.2 s before COMMAND to 0.8 s
#                                  after it (COMMAND runs in this shell)
#   focus_to WID|pointer|none      the keyboard focus to the window, to the pointer
#                                  (PointerRoot, where the server leaves it when a
#                                  window manager dies) or to no window
#   close_window WID               what a close box does: sends WM_DELETE_WINDOW
# Pointer (xdotool; works without a window manager)
#   click WID X Y [BUTTON] [COUNT] move to client (X, Y) and click (default button 1, once)
#   move_pointer WID X Y           move to client (X, Y); may lie outside the window
#   button_down BUTTON / button_up BUTTON   press or release where the pointer is
# Pictures
#   write_bmp FILE W H B G R       a 24-bit bitmap, channels as python expressions of x, y
#   $_PROBE_PICTURE                python: probe_colour(x, y), window_probe's client picture
#   snapshot WID NAME              capture the window's client area; prints the file
#   pixel FILE X Y                 the colour of one pixel, as 0xBBGGRR
#   check_pixels FILE              reads "X Y 0xBBGGRR" lines from stdin; fails listing
#                                  the first mismatches
#   picture_diff SHOT REF [quiet]  fails unless the two pictures are the same, pixel for pixel
#   wait_picture WID REF WHAT [SECONDS]   waits until the window shows REF; prints the shot
#   box_reference TEXT NAME [W H [SCALE]]   the picture of an error box showing TEXT,
#                                  drawn headless
#   probe_program                  the path of the window probe
# Processes and the window manager
#   children_of PID                the processes PID started
#   start_openbox                  runs openbox, waits until it manages the screen
#   client_message WID TYPE [root] [DATA...]   a format-32 client message about WID
#   icon_images WID                the images of _NET_WM_ICON: "WxH ARGB..." a line
# Output of a program
#   expect_line NAME TEXT [SECONDS]   the next line NAME prints (after those already
#                                     checked) must be exactly TEXT
#   wait_until SECONDS COMMAND...     retries COMMAND every 0.1 s until it succeeds, for
#                                     SECONDS times KELVARO_WAIT_FACTOR (3) at most
# Assertions (print what failed and exit 1)
#   fail MESSAGE / assert_eq ACTUAL EXPECTED WHAT / assert_true WHAT COMMAND...
#   pass MESSAGE                   prints "ok: MESSAGE"

SCRATCH=""
XVFB_PID=""
STARTED_PIDS=()
declare -A LINES_CHECKED=()

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

pass() { echo "ok: $*"; }

assert_eq() {
  [ "$1" == "$2" ] || fail "$3: got '$1', expected '$2'"
}

assert_true() {
  local what=$1
  shift
  "$@" || fail "$what"
}

# Every wait is a bound on something that should happen, and ends as soon as
# it does: on a machine loaded by other tests a window or a line can take
# several times as long, so each bound is stretched by KELVARO_WAIT_FACTOR (3).
wait_factor() { echo "${KELVARO_WAIT_FACTOR:-3}"; }

# The bound of the last wait, stretched, for the messages of a wait that failed.
WAIT_LIMIT=0

wait_until() {
  WAIT_LIMIT=$(($1 * $(wait_factor)))
  shift
  local deadline=$((SECONDS + WAIT_LIMIT))
  until "$@"; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.1
  done
}

_window_test_cleanup() {
  set +e  # every step runs, whatever the script's options and what is left
  local pid
  for pid in "${STARTED_PIDS[@]}"; do
    kill -TERM "$pid" 2>/dev/null
  done
  sleep 0.2
  for pid in "${STARTED_PIDS[@]}"; do
    kill -KILL "$pid" 2>/dev/null
  done
  if [ -n "$XVFB_PID" ]; then
    kill -TERM "$XVFB_PID" 2>/dev/null
    wait "$XVFB_PID" 2>/dev/null
  fi
  [ -n "$SCRATCH" ] && rm -rf "$SCRATCH"
}

start_xvfb() {
  local screen=${1:-1024x768x24}
  shift $(($# > 0 ? 1 : 0))
  SCRATCH=$(mktemp -d "${TMPDIR:-/tmp}/kelvaro-window.XXXXXX")
  trap _window_test_cleanup EXIT
  Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp "$@" 3>"$SCRATCH/display" \
    >"$SCRATCH/xvfb.log" 2>&1 &
  XVFB_PID=$!
  _display_known() { [ -s "$SCRATCH/display" ] || ! kill -0 "$XVFB_PID" 2>/dev/null; }
  wait_until 15 _display_known || fail "Xvfb did not report a display within $WAIT_LIMIT s"
  [ -s "$SCRATCH/display" ] || fail "Xvfb did not start: $(cat "$SCRATCH/xvfb.log")"
  export DISPLAY=":$(head -n1 "$SCRATCH/display")"
}

start_program() {
  local name=$1
  shift
  "$@" >"$SCRATCH/$name.out" 2>"$SCRATCH/$name.err" &
  PROGRAM_PID=$!
  STARTED_PIDS+=("$PROGRAM_PID")
  LINES_CHECKED[$name]=0
}

output_of() { echo "$SCRATCH/$1.out"; }

wait_exit() {
  local pid=$1 seconds=${2:-5}
  _exited() { ! kill -0 "$pid" 2>/dev/null; }
  if ! wait_until "$seconds" _exited; then
    kill -KILL "$pid" 2>/dev/null
    fail "process $pid did not end within $WAIT_LIMIT s"
  fi
  EXIT_STATUS=0
  wait "$pid" 2>/dev/null || EXIT_STATUS=$?
}

stop_program() {
  kill -TERM "$1" 2>/dev/null
  wait_exit "$@"
}

wait_window() {
  local name=$1 seconds=${2:-15} id
  seconds=$((seconds * $(wait_factor)))
  id=$(timeout "$seconds" xdotool search --sync --onlyvisible --name "^${name}\$" 2>/dev/null |
    head -n1) || true
  [ -n "$id" ] || fail "no visible window named '$name' within $seconds s"
  echo "$id"
}

window_geometry() {
  xwininfo -id "$1" | awk '
    /Absolute upper-left X:/ { x = $NF }
    /Absolute upper-left Y:/ { y = $NF }
    /^ *Width:/ { w = $NF }
    /^ *Height:/ { h = $NF }
    END { print x, y, w, h }'
}

# xwininfo lists a top-level window as:  0x600003 "caption": ("res" "class")  WxH+X+Y ...
# Only a window on the screen counts: a program's window that is not shown
# yet may carry the same caption.
find_box() {
  local caption=$1 exclude id
  exclude=$(printf '0x%x' "${2:-0}")
  for id in $(xwininfo -root -tree | CAPTION="$caption" EXCLUDE="$exclude" awk '
      index($0, "\"" ENVIRON["CAPTION"] "\":") && $1 != ENVIRON["EXCLUDE"] { print $1 }'); do
    if xwininfo -id "$id" 2>/dev/null | grep -q 'Map State: IsViewable'; then
      echo "$id"
      return 0
    fi
  done
}

wait_box() {
  local caption=$1 exclude=${2:-0} seconds=${3:-10} box=""
  _box_found() { box=$(find_box "$caption" "$exclude"); [ -n "$box" ]; }
  wait_until "$seconds" _box_found || fail "no window captioned '$caption' within $WAIT_LIMIT s"
  echo "$box"
}

wait_gone() {
  local id=$1 seconds=${2:-10}
  _gone() { ! xwininfo -id "$id" >/dev/null 2>&1; }
  wait_until "$seconds" _gone || fail "window $id still exists after $seconds s"
}

# The window must not go: a bound on something that should not happen, so
# it ends early only when the check fails.
stays_open() {
  local id=$1 seconds=${2:-1}
  _gone() { ! xwininfo -id "$id" >/dev/null 2>&1; }
  if wait_until "$seconds" _gone; then fail "window $id went"; fi
}

dismiss_box() { press_key "$1" Return; }

press_key() { xdotool key --window "$1" "$2" 2>/dev/null; }
key_down() { xdotool keydown "$1" 2>/dev/null; }
key_up() { xdotool keyup "$1" 2>/dev/null; }

# key_repeat DELAY INTERVAL and focus_to, through Xlib itself.
_keyboard() {
  python3 - "$@" <<'PYEOF' || fail "could not set the keyboard: $*"
import ctypes, sys
x11 = ctypes.CDLL("libX11.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
for name in ("XAutoRepeatOn", "XCloseDisplay"):
    getattr(x11, name).argtypes = [ctypes.c_void_p]
x11.XkbSetAutoRepeatRate.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_uint, ctypes.c_uint]
x11.XkbGetAutoRepeatRate.argtypes = [ctypes.c_void_p, ctypes.c_uint] + [ctypes.POINTER(ctypes.c_uint)] * 2
x11.XSetInputFocus.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_ulong]
display = x11.XOpenDisplay(None)
if not display:
    sys.exit(1)
core_keyboard = 0x100
if sys.argv[1] == "repeat":
    delay, interval = int(sys.argv[2]), int(sys.argv[3])
    x11.XAutoRepeatOn(display)
    got = [ctypes.c_uint(), ctypes.c_uint()]
    if not x11.XkbSetAutoRepeatRate(display, core_keyboard, delay, interval) or \
            not x11.XkbGetAutoRepeatRate(display, core_keyboard, *map(ctypes.byref, got)) or \
            [g.value for g in got] != [delay, interval]:
        sys.exit(1)
else:  # the focus window, and where the focus goes when that window goes
    focus = {"pointer": 1, "none": 0}.get(sys.argv[2]) if sys.argv[2] in ("pointer", "none") else int(sys.argv[2], 0)
    x11.XSetInputFocus(display, focus, 1, 0)
x11.XCloseDisplay(display)
PYEOF
}
key_repeat() { _keyboard repeat "$1" "$2"; }
hold_key() {
  local key=$1
  shift
  key_down "$key"
  sleep 0.2  # held this long before COMMAND: a key already down when it starts
  "$@"
  sleep 0.8  # and this long after, repeating all the while
  key_up "$key"
}
focus_to() { _keyboard focus "$1"; }

# What a window manager's close box does: a WM_DELETE_WINDOW client message.
close_window() { client_message "$1" WM_PROTOCOLS WM_DELETE_WINDOW 0; }

click() {
  local wid=$1 x=$2 y=$3 button=${4:-1} count=${5:-1}
  xdotool mousemove --window "$wid" -- "$x" "$y" click --repeat "$count" --delay 80 "$button" \
    2>/dev/null
}

move_pointer() { xdotool mousemove --window "$1" -- "$2" "$3" 2>/dev/null; }
button_down() { xdotool mousedown "$1" 2>/dev/null; }
button_up() { xdotool mouseup "$1" 2>/dev/null; }

snapshot() {
  local file="$SCRATCH/$2.ppm"
  # import waits without end for a window that went away meanwhile.
  timeout 10 import -window "$1" -depth 8 "ppm:$file" 2>/dev/null || fail "could not capture window $1"
  echo "$file"
}

# The pixel readers decode the binary PPM that snapshot writes, with the
# tests' one picture module.
_WINDOW_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
_PPM_READER="
import sys
sys.path.insert(0, '$_WINDOW_DIR')
from window_files import read_ppm, colour
"

# window_probe's client area when it shows a background made by
#   write_bmp FILE 452 451 "x + y" "y * 7" "x * 3"
# probe_colour(x, y) is the colour (0xBBGGRR) of client pixel (x, y): the
# playfield pattern at (25, 25) to (424, 424), the background elsewhere inside
# 449 x 449, the window colour 0xF0F0F0 beyond.
_PROBE_PICTURE='
def probe_colour(x, y):
    if 25 <= x < 425 and 25 <= y < 425:
        fx, fy = x - 25, y - 25
        return (fx & 255) | (fy & 255) << 8 | (0x10 + 0x40 * (fx >> 8) + 0x80 * (fy >> 8)) << 16
    if x < 449 and y < 449:
        return ((x * 3) & 255) | ((y * 7) & 255) << 8 | ((x + y) & 255) << 16
    return 0xF0F0F0
'

pixel() {
  python3 -c "$_PPM_READER"'
c = colour(read_ppm(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3]))
print("outside" if c is None else "0x%06X" % c)' "$1" "$2" "$3"
}

check_pixels() {
  python3 -c "$_PPM_READER"'
image = read_ppm(sys.argv[1])
wrong, total = [], 0
for line in sys.stdin:
    if not line.strip():
        continue
    x, y, expected = line.split()
    total += 1
    got = colour(image, int(x), int(y))
    if got != int(expected, 16):
        wrong.append("(%s, %s): %s, expected %s" % (x, y, "outside" if got is None else "0x%06X" % got, expected))
if wrong:
    print("%d of %d pixels differ, first ones:" % (len(wrong), total), file=sys.stderr)
    print("\n".join("  " + w for w in wrong[:10]), file=sys.stderr)
    sys.exit(1)
' "$1" || fail "pixels of $1 differ"
}

expect_line() {
  local name=$1 text=$2 seconds=${3:-5}
  local file="$SCRATCH/$name.out" next=$((LINES_CHECKED[$name] + 1)) line
  _line_arrived() { [ "$(wc -l <"$file")" -ge "$next" ]; }
  wait_until "$seconds" _line_arrived || fail "$name printed no line $next within $WAIT_LIMIT s (expected '$text')"
  line=$(sed -n "${next}p" "$file")
  LINES_CHECKED[$name]=$next
  [ "$line" == "$text" ] || fail "$name line $next: got '$line', expected '$text'"
}

# write_bmp FILE WIDTH HEIGHT B G R: a 24-bit bottom-up Windows bitmap whose
# pixel (x, y) has the blue, green and red given as python expressions of x
# and y (each taken & 255).
write_bmp() { python3 "$_WINDOW_DIR/window_files.py" write-bmp "$@"; }

# picture_diff SHOT REFERENCE [quiet]: silent when the two hold the same
# pixels; else fails, listing how many differ and the first ones unless quiet.
picture_diff() {
  python3 -c "$_PPM_READER"'
shot, ref = read_ppm(sys.argv[1]), read_ppm(sys.argv[2])
if shot[:2] != ref[:2]:
    sys.exit("size %dx%d, expected %dx%d" % (shot[0], shot[1], ref[0], ref[1]))
if shot[2] == ref[2]:
    sys.exit(0)
if sys.argv[3:] == ["quiet"]:
    sys.exit(1)
width, height, _ = ref
wrong = [(x, y) for y in range(height) for x in range(width) if colour(shot, x, y) != colour(ref, x, y)]
print("%d pixels differ, first ones (client x, y):" % len(wrong), file=sys.stderr)
for x, y in wrong[:10]:
    print("  (%d, %d): 0x%06X, expected 0x%06X" % (x, y, colour(shot, x, y), colour(ref, x, y)), file=sys.stderr)
sys.exit(1)' "$@"
}

# wait_picture WID REFERENCE WHAT [SECONDS]: waits until the window shows the
# reference exactly; prints the snapshot that matched.
wait_picture() {
  local wid=$1 ref=$2 what=$3 seconds=${4:-10} shot
  _shows_reference() { shot=$(snapshot "$wid" shown) && picture_diff "$shot" "$ref" quiet 2>/dev/null; }
  if ! wait_until "$seconds" _shows_reference; then
    shot=$(snapshot "$wid" last)
    picture_diff "$shot" "$ref" || true
    fail "the window did not show $what within $WAIT_LIMIT s"
  fi
  cp "$shot" "$SCRATCH/matched.ppm"
  echo "$SCRATCH/matched.ppm"
}

# probe_program: the path of the window probe (tests/window/window_probe.cpp).
probe_program() {
  local probe=${KELVARO_BUILD_DIR:?}/tests/window/window_probe
  [ -x "$probe" ] || fail "window_probe is not built: $probe"
  echo "$probe"
}

# box_reference TEXT NAME [SCREEN_WIDTH SCREEN_HEIGHT [SCALE]]: the picture of
# an error box showing TEXT exactly, as the headless backend draws it for the
# tests' 1024 x 768 screen (or that one, on a desktop with that scale
# factor); prints the file.
box_reference() {
  local file="$SCRATCH/$2.box.ppm"
  "${KELVARO_BUILD_DIR:?}/tests/window/window_reference" box "$1" "$file" "${@:3}" ||
    fail "no reference picture of the box showing '$1'"
  echo "$file"
}

# children_of PID: the ids of the processes that PID started, one a line.
children_of() { ps -o pid= --ppid "$1" 2>/dev/null || true; }

# Window-manager side -----------------------------------------------------------
# start_openbox: runs openbox on the server and waits until it manages the screen.
start_openbox() {
  start_program openbox openbox --sm-disable
  _wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
  wait_until 15 _wm_running || fail "openbox did not start: $(cat "$SCRATCH/openbox.err")"
}

# client_message WID TYPE [TO_ROOT] [DATA...]: sends a format-32 client
# message of atom TYPE about window WID, either to the window itself or (with
# TO_ROOT "root") to the root window for the window manager, as pagers do.
# DATA items are numbers or atom names.
client_message() {
  python3 - "$@" <<'PYEOF' || fail "could not send $2 about window $1"
import ctypes, sys
x11 = ctypes.CDLL("libX11.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XDefaultRootWindow.restype = ctypes.c_ulong
x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x11.XInternAtom.restype = ctypes.c_ulong
x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
class ClientMessage(ctypes.Structure):  # XClientMessageEvent, padded to the size of an XEvent
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                ("data", ctypes.c_long * 5), ("pad", ctypes.c_long * 12)]
display = x11.XOpenDisplay(None)
if not display:
    sys.exit(1)
window, kind, rest = int(sys.argv[1], 0), sys.argv[2].encode(), sys.argv[3:]
to_root = rest[:1] == ["root"]
rest = rest[1:] if to_root else rest
atom = lambda name: x11.XInternAtom(display, name.encode(), 0)
event = ClientMessage(type=33, window=window, format=32, message_type=atom(sys.argv[2]))  # 33: ClientMessage
for i, item in enumerate(rest):
    event.data[i] = int(item) if item.lstrip("-").isdigit() else atom(item)
if to_root:  # SubstructureNotify | SubstructureRedirect, as EWMH asks
    target, mask = x11.XDefaultRootWindow(display), (1 << 19) | (1 << 20)
else:
    target, mask = window, 0
sent = x11.XSendEvent(display, target, 0, mask, ctypes.byref(event))
x11.XCloseDisplay(display)
sys.exit(0 if sent else 1)
PYEOF
}

# icon_images WID: the images in the window's _NET_WM_ICON, one line each:
# "WIDTHxHEIGHT" and then its pixels as opaque ARGB, hexadecimal.
icon_images() {
  xprop -id "$1" -f _NET_WM_ICON 32c _NET_WM_ICON | python3 -c '
import sys
text = sys.stdin.read()
if "=" not in text:
    sys.exit("no _NET_WM_ICON")
values = [int(v) for v in text.split("=", 1)[1].split(",")]
while values:
    width, height = values[0], values[1]
    pixels, values = values[2:2 + width * height], values[2 + width * height:]
    print("%dx%d %s" % (width, height, " ".join("%08X" % p for p in pixels)))'
}
