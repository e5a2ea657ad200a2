"""Failures, waits, the private X server, the scratch folder and the programs
a test starts.

Everything runs in a private Xvfb (1024x768x24 unless asked otherwise, a
free display found with -displayfd), so tests run side by side. At exit the
programs started here and the server are stopped and the scratch folder is
removed, also when a test fails or is sent SIGTERM.

Good to know: unless a test starts one (x11.start_openbox), there is no
window manager, so a window's client area lies exactly where the program
placed it, and the keyboard focus is where a program last put it.
"""
import atexit
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
from pathlib import Path


def fail(message):
    """Says what failed and ends the test with status 1."""
    print("FAIL: " + message, file=sys.stderr, flush=True)
    raise SystemExit(1)


def ok(message):
    print("ok: " + message, flush=True)


def assert_eq(actual, expected, what):
    if actual != expected:
        fail("%s: got %r, expected %r" % (what, actual, expected))


# Every wait is a bound on something that should happen, and ends as soon as
# it does: on a machine loaded by other tests a window or a line can take
# several times as long, so each bound is stretched by KELVARO_WAIT_FACTOR.
def stretched(seconds):
    """The bound actually waited for a wait of `seconds`."""
    return seconds * float(os.environ.get("KELVARO_WAIT_FACTOR", "3"))


def wait_until(seconds, check, every=0.1):
    """Retries check() every `every` s until it is true, for stretched(seconds)
    at most. True when it came true."""
    deadline = time.monotonic() + stretched(seconds)
    while not check():
        if time.monotonic() >= deadline:
            return False
        time.sleep(every)
    return True


def stays_true(seconds, check, every=0.1):
    """A bound on something that should not happen: check() must hold for
    all of stretched(seconds); False as soon as it does not."""
    return not wait_until(seconds, lambda: not check(), every)


# --- The session ------------------------------------------------------------------
_scratch = None
_servers = {}  # display name: the Xvfb process
_programs = []


def scratch():
    """The test's scratch folder, removed at exit."""
    global _scratch
    if _scratch is None:
        _scratch = Path(tempfile.mkdtemp(prefix="kelvaro-window.", dir=os.environ.get("TMPDIR", "/tmp")))
    return _scratch


def _clean_up():
    for program in _programs:
        program.signal(signal.SIGTERM)
    if _programs:
        time.sleep(0.2)
    for program in _programs:
        program.signal(signal.SIGKILL)
    for server in _servers.values():
        server.terminate()
        try:
            server.wait(5)
        except subprocess.TimeoutExpired:
            server.kill()
    if _scratch is not None:
        shutil.rmtree(_scratch, ignore_errors=True)


atexit.register(_clean_up)
signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))


def start_server(screen="1024x768x24", *arguments):
    """Starts an Xvfb of its own (ARGUMENTS go to Xvfb); returns its display
    name, ":N". The first one becomes DISPLAY: start_xvfb."""
    folder = scratch()
    number = len(_servers)
    display_file = folder / ("display%d" % number)
    with open(display_file, "w") as report, open(folder / ("xvfb%d.log" % number), "w") as log:
        server = subprocess.Popen(
            ["Xvfb", "-displayfd", str(report.fileno()), "-screen", "0", screen, "-nolisten", "tcp", *arguments],
            pass_fds=(report.fileno(),), stdin=subprocess.DEVNULL, stdout=log, stderr=log)
    _servers[display_file] = server
    known = lambda: display_file.stat().st_size > 0 or server.poll() is not None
    if not wait_until(15, known):
        fail("Xvfb did not report a display within %g s" % stretched(15))
    if display_file.stat().st_size == 0:
        fail("Xvfb did not start: " + (folder / ("xvfb%d.log" % number)).read_text())
    display = ":" + display_file.read_text().split()[0]
    _servers[display] = _servers.pop(display_file)
    return display


def server_pid(display):
    """The process id of the Xvfb started here for that display."""
    return _servers[display].pid


def start_xvfb(screen="1024x768x24", *arguments):
    """The test's server, which every program started later is shown on."""
    os.environ["DISPLAY"] = start_server(screen, *arguments)
    return os.environ["DISPLAY"]


# --- Programs ----------------------------------------------------------------------
def exit_status(returncode):
    """A process's status as a shell reports it: 128 + N for signal N."""
    return 128 - returncode if returncode < 0 else returncode


class Program:
    """A program started in the background, its standard output and error in
    the scratch folder as NAME.out and NAME.err."""

    def __init__(self, name, process):
        self.name, self.process, self.pid = name, process, process.pid
        self.out = scratch() / (name + ".out")
        self.err = scratch() / (name + ".err")
        self.lines_checked = 0
        self.status = None

    def running(self):
        return self.process.poll() is None

    def signal(self, number):
        if self.running():
            try:
                self.process.send_signal(number)
            except ProcessLookupError:
                pass

    def output(self):
        """Its standard output so far, line ends as written (CR LF stays)."""
        with open(self.out, newline="", errors="replace") as out:
            return out.read()

    def errors(self):
        return self.err.read_text(errors="replace")

    def lines(self):
        """The lines it has finished, each without its LF."""
        return self.output().split("\n")[:-1]

    def wait_exit(self, seconds=5):
        """Waits for the program to end and returns its exit status; fails
        and kills it when it outlives the bound."""
        if not wait_until(seconds, lambda: not self.running()):
            self.process.kill()
            fail("process %d (%s) did not end within %g s" % (self.pid, self.name, stretched(seconds)))
        self.status = exit_status(self.process.wait())
        return self.status

    def stop(self, seconds=5):
        """SIGTERM (SDL makes it a quit request), then wait_exit."""
        self.signal(signal.SIGTERM)
        return self.wait_exit(seconds)

    def expect_line(self, text, seconds=5):
        """The next line the program prints (after those already checked)
        must be exactly TEXT."""
        wanted = self.lines_checked + 1
        if not wait_until(seconds, lambda: len(self.lines()) >= wanted):
            fail("%s printed no line %d within %g s (expected %r)" % (self.name, wanted, stretched(seconds), text))
        line = self.lines()[wanted - 1]
        self.lines_checked = wanted
        if line != text:
            fail("%s line %d: got %r, expected %r" % (self.name, wanted, line, text))


def start(name, command, cwd=None, env=None, unset=(), stdin=subprocess.DEVNULL, **popen):
    """Runs COMMAND in the background in CWD with ENV added to the test's
    environment (and the names in UNSET removed); stopped at exit. Its
    standard output and error go to the scratch folder unless POPEN says
    where."""
    environment = dict(os.environ)
    environment.update(env or {})
    for variable in unset:
        environment.pop(variable, None)
    folder = scratch()
    with open(folder / (name + ".out"), "w") as out, open(folder / (name + ".err"), "w") as err:
        popen.setdefault("stdout", out)
        popen.setdefault("stderr", err)
        process = subprocess.Popen([str(part) for part in command], cwd=cwd, env=environment, stdin=stdin, **popen)
    program = Program(name, process)
    _programs.append(program)
    return program


def run(command, what, env=None, **kwargs):
    """Runs a helper to its end, with ENV added to the test's environment,
    and returns its standard output; fails with its standard error when it
    fails."""
    environment = dict(os.environ, **(env or {}))
    done = subprocess.run([str(part) for part in command], capture_output=True, text=True, env=environment,
                          **kwargs)
    if done.returncode != 0:
        fail("%s: %s" % (what, (done.stderr or done.stdout).strip()))
    return done.stdout


def children_of(pid):
    """The ids of the processes PID started."""
    done = subprocess.run(["ps", "-o", "pid=", "--ppid", str(pid)], capture_output=True, text=True)
    return [int(p) for p in done.stdout.split()]


def memory_kb(pid, field="VmRSS", must=False):
    """A memory figure of process PID in kB from /proc/PID/status: VmRSS its
    resident size, VmHWM the peak of that. None when the process is gone or
    has no such figure (a zombie has none), unless it must."""
    try:
        with open("/proc/%d/status" % pid) as status:
            for line in status:
                if line.startswith(field + ":"):
                    return int(line.split()[1])
    except OSError:
        pass
    if must:
        fail("no %s for process %d" % (field, pid))
    return None


def build_dir():
    folder = os.environ.get("KELVARO_BUILD_DIR")
    if not folder:
        fail("KELVARO_BUILD_DIR is not set")
    return Path(folder)


def built(relative):
    """A program of the build, which must exist."""
    path = build_dir() / relative
    if not os.access(path, os.X_OK):
        fail("not built: %s" % path)
    return path


def project_version(build):
    """The project's version as the build in that folder was configured."""
    for line in open(Path(build) / "CMakeCache.txt"):
        if line.startswith("CMAKE_PROJECT_VERSION:STATIC="):
            return line.split("=", 1)[1].strip()
    fail("no project version in %s" % (Path(build) / "CMakeCache.txt"))
