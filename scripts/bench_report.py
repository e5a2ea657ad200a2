"""The one table of scripts/bench: measure, value, spread, target, met?

  bench_report.py BENCH_JSON WINDOW_RESULTS

Reads Google Benchmark's JSON of one run whose repetitions of every
benchmark were interleaved (--benchmark_enable_random_interleaving), and the
"name value" lines of scripts/bench-window, whose lists hold one value per
repetition: the real window's figures for each screen (title, play, crash,
closing) against the empty window, then start-up. Every figure is a median over its repetitions with its spread
(the lowest and highest repetition); every ratio is the ratio of the two
sides' medians, with the spread of the ratios of repetitions taken together
(the i-th of one side with the i-th of the other). Prints the table and
exits 1 when a target is missed, 2 when a figure is missing.
"""
import json
import statistics
import sys


def repetitions(path):
    """Benchmark name -> its per-repetition CPU microseconds (manual time for
    the pygame peers, whose figure is the child's own CPU time), or an error."""
    runs = {}
    scale = {"ns": 1e-3, "us": 1.0, "ms": 1e3, "s": 1e6}
    for run in json.load(open(path))["benchmarks"]:
        name = run["run_name"]
        if run.get("error_occurred"):
            runs[name] = run.get("error_message", "failed")
            continue
        if run.get("run_type") != "iteration" or isinstance(runs.get(name), str):
            continue
        field = "real_time" if "manual_time" in name else "cpu_time"
        runs.setdefault(name, []).append(run[field] * scale[run["time_unit"]])
    return runs


def window_results(path):
    values = {}
    for line in open(path):
        parts = line.split()
        if len(parts) == 2:
            key, text = parts
            try:
                values[key] = [float(v) for v in text.split(",")]
            except ValueError:
                values[key] = text
    return values


class Figure:
    """A side's repetitions: median and spread."""

    def __init__(self, values):
        self.values = list(values)
        self.median = statistics.median(self.values)
        self.low, self.high = min(self.values), max(self.values)


def paired_ratios(a, b):
    return [x / y for x, y in zip(a.values, b.values) if y > 0]


class Table:
    def __init__(self):
        self.rows, self.missed, self.missing = [], 0, 0

    def add(self, measure, value, unit="", spread=None, target="", met=None, digits=1):
        if value is None:
            self.missing += 1
            self.rows.append((measure, "missing", "", target, "no"))
            return
        number = "%." + str(digits) + "f"
        text = number % value + (" " + unit if unit else "")
        spread_text = "" if spread is None else (number + " to " + number) % spread
        verdict = "" if met is None else ("yes" if met else "no")
        if met is False:
            self.missed += 1
        self.rows.append((measure, text, spread_text, target, verdict))

    def figure(self, measure, values, unit, digits=1):
        if not isinstance(values, list) or not values:
            self.add(measure, None)
            return None
        figure = Figure(values)
        self.add(measure, figure.median, unit, (figure.low, figure.high), digits=digits)
        return figure

    def section(self, title):
        self.rows.append(("-- " + title, "", "", "", ""))

    def print(self):
        header = ("measure", "median", "spread (min to max)", "target", "met?")
        widths = [max(len(str(row[i])) for row in self.rows + [header]) for i in range(5)]
        line = "  ".join("%-" + str(w) + "s" for w in widths)
        print(line % header)
        print("  ".join("-" * w for w in widths))
        for row in self.rows:
            print((line % row).rstrip())


FRAMES = [
    ("floor: clear 466x489 + copy 400x400", "BM_Floor"),
    ("frame: title", "BM_FrameTitle"),
    ("frame: ready", "BM_FrameReady"),
    ("frame: play, 5 planets", "BM_FramePlay/5"),
    ("frame: play, 20 planets", "BM_FramePlay/20"),
    ("frame: crash screen", "BM_FrameCrashScreen"),
    ("frame: complete", "BM_FrameComplete"),
    ("frame: closing screen", "BM_FrameClosingScreen"),
]

PEERS = [
    ("peer: SDL_FillRect on a surface", "BM_PeerCrashScreenFillRect"),
    ("peer: SDL software renderer, per bar", "BM_PeerCrashScreenRenderer"),
    ("peer: SDL software renderer, batched", "BM_PeerCrashScreenRendererBatched"),
    ("peer: pygame, idiomatic", "BM_PeerCrashScreenPygame/0/iterations:1/manual_time"),
    ("peer: pygame, careful", "BM_PeerCrashScreenPygame/1/iterations:1/manual_time"),
    ("peer: pygame + numpy", "BM_PeerCrashScreenPygame/2/iterations:1/manual_time"),
]


def frame_rows(table, runs):
    table.section("frames, headless, CPU per frame (us)")
    figures = {}
    for measure, name in FRAMES + PEERS:
        values = runs.get(name)
        if isinstance(values, str):
            table.add(measure + " [" + values + "]", None)
            continue
        figures[name] = table.figure(measure, values, "us")
    ours = figures.get("BM_FrameCrashScreen")
    peers = [(measure, figures.get(name)) for measure, name in PEERS]
    present = [(measure, f) for measure, f in peers if f is not None]
    if ours is None or len(present) < len(peers):
        table.add("fastest peer / ours, crash screen", None, target=">= 4x")
        return
    measure, fastest = min(present, key=lambda p: p[1].median)
    ratios = paired_ratios(fastest, ours)
    value = fastest.median / ours.median
    table.add("fastest peer (%s) / ours" % measure.split(": ", 1)[1], value, "x", (min(ratios), max(ratios)),
              ">= 4x", value >= 4, 2)


# The screens of scripts/bench-window, each with its CPU target against the
# empty window (None: no target of its own; the crash screen's is the
# frame's, against SDL_FillRect, above) and whether the frame period has
# one (play's: the game's pacing against the empty window's, as ever; on
# the other screens the difference is shown without one).
SCREENS = [("title", 0.5, False), ("play", 1.0, True), ("crash", None, False), ("closing", 0.5, False)]


def ratio_row(table, measure, game, empty, target, digits=2):
    """The ratio of two sides' medians, with the spread of the paired ratios;
    met when at most `target` (no verdict without one)."""
    if not game or not empty:
        table.add(measure, None, target="" if target is None else "<= %gx" % target)
        return
    ratios = paired_ratios(game, empty)
    value = game.median / empty.median
    table.add(measure, value, "x", (min(ratios), max(ratios)) if ratios else None,
              "" if target is None else "<= %gx" % target, None if target is None else value <= target, digits)


def screen_rows(table, window, screen, cpu_target, period_target):
    key = lambda name: window.get("%s_%s" % (screen, name))
    table.section("real window, %s screen: the game beside an empty SDL2 window, at the same time" % screen)
    stretches = len(key("game_cpu_percent") or [])
    game_cpu = table.figure("game: CPU (%% of a core), %d stretches" % stretches, key("game_cpu_percent"), "%", 3)
    empty_cpu = table.figure("empty window: CPU", key("empty_cpu_percent"), "%", 3)
    ratio_row(table, "game / empty window, CPU", game_cpu, empty_cpu, cpu_target)
    game_server = table.figure("X server of the game: CPU", key("game_server_cpu_percent"), "%", 3)
    empty_server = table.figure("X server of the empty window: CPU", key("empty_server_cpu_percent"), "%", 3)
    ratio_row(table, "game / empty window, CPU with each one's X server",
              Figure(a + b for a, b in zip(game_cpu.values, game_server.values)) if game_cpu and game_server else None,
              Figure(a + b for a, b in zip(empty_cpu.values, empty_server.values)) if empty_cpu and empty_server else None,
              None)
    table.figure("game: frames presented per second", key("game_presents_per_s"), "/s", 2)
    table.figure("empty window: frames presented per second", key("empty_presents_per_s"), "/s", 2)
    table.figure("game: rectangles a present", key("game_rects_per_present"), "", 2)

    game_rss, empty_rss = key("game_peak_rss_mb"), key("empty_peak_rss_mb")
    table.figure("game: peak resident memory (VmHWM), one reading", game_rss, "MB", 2)
    table.figure("empty window: peak resident memory", empty_rss, "MB", 2)
    if isinstance(game_rss, list) and isinstance(empty_rss, list):
        value = game_rss[0] / empty_rss[0]
        table.add("game / empty window, peak memory", value, "x", None, "<= 1.3x", value <= 1.3, 2)
    else:
        table.add("game / empty window, peak memory", None, target="<= 1.3x")

    game_period = table.figure("game: frame period, %d frames" % len(key("game_period_ms") or []),
                               key("game_period_ms"), "ms", 3)
    empty_period = table.figure("empty window: frame period", key("empty_period_ms"), "ms", 3)
    target = "<= 0.1 ms" if period_target else ""
    if game_period and empty_period:
        value = game_period.median - empty_period.median
        table.add("game - empty window, frame period median", value, "ms", None, target,
                  value <= 0.1 if period_target else None, 3)
    else:
        table.add("game - empty window, frame period median", None, target=target)


def window_rows(table, window):
    for screen, cpu_target, period_target in SCREENS:
        screen_rows(table, window, screen, cpu_target, period_target)
    table.section("real window: start-up, exec to the first picture on the screen")
    launches = len(window.get("game_startup_ms", []))
    game_start = table.figure("game: exec to title on screen, %d launches" % launches,
                              window.get("game_startup_ms"), "ms")
    empty_start = table.figure("empty window: exec to first picture", window.get("empty_startup_ms"), "ms")
    if game_start and empty_start:
        value = game_start.median - empty_start.median
        table.add("game - empty window, start-up median", value, "ms", None, "<= 2 ms", value <= 2)
        table.add("game - empty window, start-up worst", game_start.high - empty_start.high, "ms")
    else:
        table.add("game - empty window, start-up median", None, target="<= 2 ms")


def main():
    bench_json, window_file = sys.argv[1:3]
    window = window_results(window_file)
    table = Table()
    frame_rows(table, repetitions(bench_json))
    window_rows(table, window)
    table.print()
    tools = {window.get("%s_%s_period_tool" % (screen, side)) for screen, _, _ in SCREENS for side in ("game", "empty")}
    print("\nframe periods read with %s; spreads are the lowest and highest repetition" % "/".join(
        sorted(str(t) for t in tools)))
    sys.exit(2 if table.missing else 1 if table.missed else 0)


if __name__ == "__main__":
    main()
