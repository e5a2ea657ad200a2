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
# Good to know: there is no window manager, so a window's client area lies
# exactly where the program placed it and nothing has the keyboard focus.
# An error box is a separate top-level window captioned with the program's
# title; the game's title "Kelvaro" is its window's caption too, so pass the
# game window to find_box/wait_box as EXCLUDE. Run a program in a folder of
# its own with `start_program NAME env -C DIR CMD...`.
#
# Server and programs
#   start_xvfb                     start the server, export DISPLAY, make $SCRATCH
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
#   dismiss_box BOX                presses Return in the box
#   close_window WID               what a close box does: sends WM_DELETE_WINDOW
# Pointer (xdotool; works without a window manager)
#   click WID X Y [BUTTON] [COUNT] move to client (X, Y) and click (default button 1, once)
#   move_pointer WID X Y           move to client (X, Y); may lie outside the window
#   button_down BUTTON / button_up BUTTON   press or release where the pointer is
# Pictures
#   write_bmp FILE W H B G R       a 24-bit bitmap, channels as python expressions of x, y
#   box_text_width FILE            width of the text line in an error box's snapshot
#   snapshot WID NAME              capture the window's client area; prints the file
#   pixel FILE X Y                 the colour of one pixel, as 0xBBGGRR
#   check_pixels FILE              reads "X Y 0xBBGGRR" lines from stdin; fails listing
#                                  the first mismatches
# Output of a program
#   expect_line NAME TEXT [SECONDS]   the next line NAME prints (after those already
#                                     checked) must be exactly TEXT
#   wait_until SECONDS COMMAND...     retries COMMAND every 0.1 s until it succeeds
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

wait_until() {
  local seconds=$1
  shift
  local deadline=$((SECONDS + seconds))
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
  SCRATCH=$(mktemp -d "${TMPDIR:-/tmp}/kelvaro-window.XXXXXX")
  trap _window_test_cleanup EXIT
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$SCRATCH/display" \
    >"$SCRATCH/xvfb.log" 2>&1 &
  XVFB_PID=$!
  _display_known() { [ -s "$SCRATCH/display" ] || ! kill -0 "$XVFB_PID" 2>/dev/null; }
  wait_until 15 _display_known || fail "Xvfb did not report a display within 15 s"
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
    fail "process $pid did not end within $seconds s"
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
  wait_until "$seconds" _box_found || fail "no window captioned '$caption' within $seconds s"
  echo "$box"
}

wait_gone() {
  local id=$1 seconds=${2:-10}
  _gone() { ! xwininfo -id "$id" >/dev/null 2>&1; }
  wait_until "$seconds" _gone || fail "window $id still exists after $seconds s"
}

dismiss_box() { xdotool key --window "$1" Return 2>/dev/null; }

# What a window manager's close box does: a WM_DELETE_WINDOW client message.
close_window() {
  python3 - "$1" <<'EOF' || fail "could not send WM_DELETE_WINDOW to window $1"
import ctypes, sys
x11 = ctypes.CDLL("libX11.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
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
window = int(sys.argv[1], 0)
event = ClientMessage(type=33, window=window, format=32,  # 33: ClientMessage
                      message_type=x11.XInternAtom(display, b"WM_PROTOCOLS", 0))
event.data[0] = x11.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
sent = x11.XSendEvent(display, window, 0, 0, ctypes.byref(event))
x11.XCloseDisplay(display)
sys.exit(0 if sent else 1)
EOF
}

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
  import -window "$1" -depth 8 "ppm:$file" 2>/dev/null || fail "could not capture window $1"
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
  wait_until "$seconds" _line_arrived || fail "$name printed no line $next within $seconds s (expected '$text')"
  line=$(sed -n "${next}p" "$file")
  LINES_CHECKED[$name]=$next
  [ "$line" == "$text" ] || fail "$name line $next: got '$line', expected '$text'"
}

# write_bmp FILE WIDTH HEIGHT B G R: a 24-bit bottom-up Windows bitmap whose
# pixel (x, y) has the blue, green and red given as python expressions of x
# and y (each taken & 255).
write_bmp() { python3 "$_WINDOW_DIR/window_files.py" write-bmp "$@"; }

# box_text_width FILE: the width in pixels of the text line drawn in an error
# box's snapshot (above its button), 0 when it shows no text.
box_text_width() {
  python3 -c "$_PPM_READER"'
image = read_ppm(sys.argv[1])
width, height, _ = image
text, border = 0xCDCFD1, 0x81878C  # the box text colour and the button border
button_top = min(y for y in range(height) for x in range(width) if colour(image, x, y) == border)
columns = [x for x in range(width) if any(colour(image, x, y) == text for y in range(button_top))]
print(max(columns) - min(columns) + 1 if columns else 0)' "$1"
}
