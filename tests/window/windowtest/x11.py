"""Windows, the pointer and the keyboard, on the test's X server (DISPLAY).

Windows are found and read with xdotool, xwininfo and xprop; the pointer
and keys go through xdotool (a key sent to a window is an event sent to
that window alone); what those tools cannot do (key repeat, the focus,
client messages, the server's outputs, floods of presses) goes through
Xlib itself; a window's presents are counted by present_counter.
Coordinates given with a window are its client pixels and may lie outside
it.

An error box is a separate top-level window captioned with the program's
title; the game's title "Kelvaro" is its window's caption too, so pass the
game window to find_box/wait_box as `exclude`.

    python3 x11.py flood RATE SECONDS
        left clicks where the pointer is, RATE a second for SECONDS, each
        with a pointer move away and back, through the XTest extension;
        prints how many it sent (run in a process of its own by flood())
"""
import ctypes
import os
import subprocess
import sys
import time

if __package__:
    from .core import built, fail, run, stretched, wait_until, stays_true, start
else:  # run as a program of its own: the flood
    from core import built, fail, run, stretched, wait_until, stays_true, start


def xdotool(*arguments, check=True):
    """Runs xdotool; fails when it does (unless check is false)."""
    done = subprocess.run(["xdotool", *[str(a) for a in arguments]], stdout=subprocess.PIPE,
                          stderr=subprocess.DEVNULL, text=True)
    if check and done.returncode != 0:
        fail("xdotool %s failed" % " ".join(str(a) for a in arguments))
    return done.stdout


# --- Finding windows ----------------------------------------------------------------
def wait_window(name, seconds=15, display=None):
    """The id of the first visible window named exactly NAME, on DISPLAY
    when given (another server than the test's). xdotool's own wait gives
    up at once when a window it looks at goes meanwhile (an error box being
    dismissed), so it is asked again until the bound."""
    limit = stretched(seconds)
    deadline = time.monotonic() + limit
    environment = dict(os.environ, DISPLAY=display) if display else None
    while (left := deadline - time.monotonic()) > 0:
        try:
            found = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--name", "^%s$" % name],
                                   stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, timeout=left,
                                   env=environment).stdout
        except subprocess.TimeoutExpired:
            break
        if found.split():
            return int(found.split()[0])
        time.sleep(0.1)
    fail("no visible window named %r within %g s" % (name, limit))


def visible_windows(name):
    """The ids of the visible windows named exactly NAME, now."""
    return [int(w) for w in xdotool("search", "--onlyvisible", "--name", "^%s$" % name, check=False).split()]


def window_info(wid):
    done = subprocess.run(["xwininfo", "-id", str(wid)], capture_output=True, text=True)
    return done.stdout if done.returncode == 0 else None


def exists(wid):
    return window_info(wid) is not None


def geometry(wid):
    """(x, y, width, height) of the client area on the screen."""
    info = window_info(wid)
    if info is None:
        fail("window %s does not exist" % wid)
    fields = {}
    for line in info.splitlines():
        for label, key in (("Absolute upper-left X:", "x"), ("Absolute upper-left Y:", "y"),
                           ("Width:", "w"), ("Height:", "h")):
            if line.strip().startswith(label):
                fields[key] = int(line.split()[-1])
    return fields["x"], fields["y"], fields["w"], fields["h"]


def centre(wid):
    x, y, w, h = geometry(wid)
    return x + w // 2, y + h // 2


def top_level(caption=None, display=None, children=False):
    """The windows that `xwininfo -root -tree` lists (lines such as
    0x600003 "caption": ("res" "class")  WxH+X+Y), as (id, line); only the
    root's own children with `children`, only those with that caption when
    one is given. DISPLAY names another screen."""
    command = ["xwininfo", "-root", "-children" if children else "-tree"] + (["-display", display] if display else [])
    lines = subprocess.run(command, capture_output=True, text=True).stdout.splitlines()
    found = []
    for line in lines:
        if caption is None or '"%s":' % caption in line:
            words = line.split()
            if words and words[0].startswith("0x"):
                found.append((int(words[0], 16), line))
    return found


def map_state(wid):
    for line in (window_info(wid) or "").splitlines():
        if "Map State:" in line:
            return line.split()[-1]
    return None


def find_box(caption, exclude=0):
    """The id of a shown top-level window with that caption (message boxes
    too, which xdotool search misses), leaving out `exclude`; None if none.
    Only a window on the screen counts: a program's window that is not shown
    yet may carry the same caption."""
    for wid, _ in top_level(caption):
        if wid != int(exclude) and map_state(wid) == "IsViewable":
            return wid
    return None


def wait_box(caption, exclude=0, seconds=10):
    box = []
    if not wait_until(seconds, lambda: box.append(find_box(caption, exclude)) or box[-1] is not None):
        fail("no window captioned %r within %g s" % (caption, stretched(seconds)))
    return box[-1]


def wait_gone(wid, seconds=10):
    if not wait_until(seconds, lambda: not exists(wid)):
        fail("window %s still exists after %g s" % (wid, stretched(seconds)))


def stays_open(wid, seconds=1):
    """The window must not go within the bound."""
    if not stays_true(seconds, lambda: exists(wid)):
        fail("window %s went" % wid)


def xprop(wid, *arguments):
    """What xprop prints about the window, its last line end dropped."""
    return subprocess.run(["xprop", "-id", str(wid), *arguments], capture_output=True, text=True).stdout.rstrip("\n")


def hex_id(wid):
    return "0x%x" % wid


def icon_images(wid):
    """The images in the window's _NET_WM_ICON: a list of ("WxH", [ARGB...])."""
    text = xprop(wid, "-f", "_NET_WM_ICON", "32c", "_NET_WM_ICON")
    if "=" not in text:
        fail("window %s has no _NET_WM_ICON" % wid)
    values = [int(v) for v in text.split("=", 1)[1].split(",")]
    images = []
    while values:
        width, height = values[0], values[1]
        images.append(("%dx%d" % (width, height), values[2:2 + width * height]))
        values = values[2 + width * height:]
    return images


# --- Presents --------------------------------------------------------------------------
def presents_of(report):
    """present_counter's report, "presents N rects M largest W H", as
    (presents, rectangles, largest width, largest height)."""
    words = report.split()
    if len(words) != 7 or words[0:5:2] != ["presents", "rects", "largest"]:
        fail("present_counter reported %r" % report)
    return int(words[1]), int(words[3]), int(words[5]), int(words[6])


def count_presents(wid, seconds, display=None):
    """presents_of the window's presents over SECONDS (a fraction allowed),
    as its X server (DISPLAY when given) sees them."""
    report = run([built("tests/window/present_counter"), wid, seconds],
                 "present_counter could not watch window %s" % wid, env={"DISPLAY": display} if display else None)
    return presents_of(report)


# --- Pointer and keys ------------------------------------------------------------------
def click(wid, x, y, button=1, count=1):
    """Moves to client (x, y) and clicks, COUNT times 80 ms apart."""
    xdotool("mousemove", "--window", wid, "--", x, y, "click", "--repeat", count, "--delay", 80, button)


def move_pointer(wid, x, y):
    xdotool("mousemove", "--window", wid, "--", x, y)


def button_down(button):
    xdotool("mousedown", button)


def button_up(button):
    xdotool("mouseup", button)


def press_key(wid, key):
    """Presses and releases KEY (an xdotool key name), sent to WID alone."""
    xdotool("key", "--window", wid, key)


def key(key_name):
    """Presses and releases KEY wherever the keyboard goes."""
    xdotool("key", key_name)


def key_down(key_name):
    xdotool("keydown", key_name)


def key_up(key_name):
    xdotool("keyup", key_name)


def dismiss_box(box):
    press_key(box, "Return")


def hold_key(key_name, action):
    """Holds KEY down from 0.2 s before ACTION to 0.8 s after it."""
    key_down(key_name)
    time.sleep(0.2)  # held this long before: a key already down when it starts
    result = action()
    time.sleep(0.8)  # and this long after, repeating all the while
    key_up(key_name)
    return result


# --- Through Xlib ---------------------------------------------------------------------
_x11 = None


def _xlib():
    global _x11
    if _x11 is None:
        x11 = ctypes.CDLL("libX11.so.6")
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        for name in ("XAutoRepeatOn", "XCloseDisplay", "XFlush"):
            getattr(x11, name).argtypes = [ctypes.c_void_p]
        x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        x11.XkbSetAutoRepeatRate.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_uint, ctypes.c_uint]
        x11.XkbGetAutoRepeatRate.argtypes = [ctypes.c_void_p, ctypes.c_uint] + [ctypes.POINTER(ctypes.c_uint)] * 2
        x11.XSetInputFocus.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_ulong]
        x11.XDefaultRootWindow.restype = ctypes.c_ulong
        x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x11.XInternAtom.restype = ctypes.c_ulong
        x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
        _x11 = x11
    return _x11


class _Display:
    """The test's display, opened for one request and closed after it."""

    def __enter__(self):
        self.handle = _xlib().XOpenDisplay(None)
        if not self.handle:
            fail("cannot open the display")
        return self.handle

    def __exit__(self, *_):
        _xlib().XCloseDisplay(self.handle)


def key_repeat(delay, interval):
    """Turns the server's key repeat on: the first repeat DELAY ms after a
    press, then one every INTERVAL ms."""
    x11, core_keyboard = _xlib(), 0x100
    with _Display() as display:
        x11.XAutoRepeatOn(display)
        got = [ctypes.c_uint(), ctypes.c_uint()]
        if not x11.XkbSetAutoRepeatRate(display, core_keyboard, delay, interval) or \
                not x11.XkbGetAutoRepeatRate(display, core_keyboard, *map(ctypes.byref, got)) or \
                [g.value for g in got] != [delay, interval]:
            fail("could not set the key repeat to %d, %d ms" % (delay, interval))


def focus_to(target):
    """The keyboard focus to a window, to "pointer" (PointerRoot, where the
    server leaves it when a window manager dies) or to "none"; when the
    focus window goes, the focus goes to the root."""
    focus = {"pointer": 1, "none": 0}.get(target, target)
    with _Display() as display:
        _xlib().XSetInputFocus(display, int(focus), 1, 0)


class _ClientMessage(ctypes.Structure):  # XClientMessageEvent, padded to the size of an XEvent
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                ("data", ctypes.c_long * 5), ("pad", ctypes.c_long * 12)]


def client_message(wid, kind, *data, to_root=False):
    """Sends a format-32 client message of atom KIND about WID, either to the
    window itself or (to_root) to the root window for the window manager,
    as pagers do. DATA items are numbers or atom names."""
    x11 = _xlib()
    with _Display() as display:
        atom = lambda name: x11.XInternAtom(display, name.encode(), 0)
        event = _ClientMessage(type=33, window=wid, format=32, message_type=atom(kind))  # 33: ClientMessage
        for i, item in enumerate(data):
            event.data[i] = item if isinstance(item, int) else atom(item)
        if to_root:  # SubstructureNotify | SubstructureRedirect, as EWMH asks
            target, mask = x11.XDefaultRootWindow(display), (1 << 19) | (1 << 20)
        else:
            target, mask = wid, 0
        if not x11.XSendEvent(display, target, 0, mask, ctypes.byref(event)):
            fail("could not send %s about window %s" % (kind, wid))


def close_window(wid):
    """What a window manager's close box does: a WM_DELETE_WINDOW message."""
    client_message(wid, "WM_PROTOCOLS", "WM_DELETE_WINDOW", 0)


def outputs_off():
    """Turns every output of the server off (what `xrandr --fb 300x300` does
    to an output the smaller screen leaves out): the server answers, but
    there is nothing to show a window on."""
    x11, xrandr = _xlib(), ctypes.CDLL("libXrandr.so.2")

    class Resources(ctypes.Structure):  # XRRScreenResources, as far as the CRTCs
        _fields_ = [("timestamp", ctypes.c_ulong), ("configTimestamp", ctypes.c_ulong), ("ncrtc", ctypes.c_int),
                    ("crtcs", ctypes.POINTER(ctypes.c_ulong))]

    xrandr.XRRGetScreenResources.restype = ctypes.POINTER(Resources)
    xrandr.XRRGetScreenResources.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    xrandr.XRRSetCrtcConfig.argtypes = [ctypes.c_void_p, ctypes.POINTER(Resources), ctypes.c_ulong, ctypes.c_ulong,
                                        ctypes.c_int, ctypes.c_int, ctypes.c_ulong, ctypes.c_ushort,
                                        ctypes.c_void_p, ctypes.c_int]
    with _Display() as display:
        resources = xrandr.XRRGetScreenResources(display, x11.XDefaultRootWindow(display))
        for i in range(resources.contents.ncrtc):  # no mode (0), rotation 0 degrees (1), no outputs
            if xrandr.XRRSetCrtcConfig(display, resources, resources.contents.crtcs[i], 0, 0, 0, 0, 1, None, 0):
                fail("could not turn the outputs off")


def set_resources(text):
    """The desktop's X resources, as xrdb leaves them in the root window; a
    program reads them when it opens the display. None removes them. (The
    server must run with -noreset: a reset, when the last client leaves,
    would drop them.)"""
    if text is None:
        command = ["xprop", "-root", "-remove", "RESOURCE_MANAGER"]
    else:
        command = ["xprop", "-root", "-f", "RESOURCE_MANAGER", "8s", "-set", "RESOURCE_MANAGER", text]
    if subprocess.run(command).returncode != 0:
        fail("could not set the X resources")


def start_openbox():
    """Runs openbox on the server and waits until it manages the screen;
    returns its program."""
    openbox = start("openbox", ["openbox", "--sm-disable"])
    running = lambda: "window id" in subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"],
                                                    capture_output=True, text=True).stdout
    if not wait_until(15, running):
        fail("openbox did not start: " + openbox.errors())
    return openbox


def flood(name, rate, seconds):
    """Starts a flood of clicks in a process of its own (see the module's
    comment); returns its program, whose output is the number sent."""
    return start(name, [sys.executable, __file__, "flood", rate, seconds])


def flood_clicks(rate, seconds):
    """A flood of clicks to its end; returns how many were sent."""
    done = subprocess.run([sys.executable, __file__, "flood", str(rate), str(seconds)], capture_output=True, text=True)
    if done.returncode != 0:
        fail("the flood of clicks failed: " + done.stderr)
    return int(done.stdout)


def _flood(rate, seconds):
    x11, xtst = _xlib(), ctypes.CDLL("libXtst.so.6")
    xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
    xtst.XTestFakeRelativeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_ulong]
    display = x11.XOpenDisplay(None)
    if not display:
        sys.exit("no display")
    batch, sent, began = max(1, int(rate / 100)), 0, time.monotonic()
    while time.monotonic() - began < seconds:
        for _ in range(batch):
            xtst.XTestFakeRelativeMotionEvent(display, 1, 0, 0)
            xtst.XTestFakeRelativeMotionEvent(display, -1, 0, 0)
            xtst.XTestFakeButtonEvent(display, 1, 1, 0)
            xtst.XTestFakeButtonEvent(display, 1, 0, 0)
        sent += batch
        x11.XFlush(display)
        delay = began + sent / rate - time.monotonic()
        if delay > 0:
            time.sleep(delay)
    x11.XSync(display, 0)
    x11.XCloseDisplay(display)
    print(sent)


if __name__ == "__main__":
    if len(sys.argv) == 4 and sys.argv[1] == "flood":
        _flood(float(sys.argv[2]), float(sys.argv[3]))
    else:
        sys.exit(__doc__)
