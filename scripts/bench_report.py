"""The one table of scripts/bench: measure, value, target, met?

  bench_report.py BENCH_JSON WINDOW_RESULTS PROBE DATA_DIR [RUNS]

Reads Google Benchmark's JSON (with repetitions: the medians), the
"name value" lines of scripts/bench-window, and runs the start-up probe RUNS
times (default 20) in DATA_DIR, each in a fresh process. Prints the table and
exits 1 when a target is missed, 2 when a figure is missing.
"""
import json
import statistics
import subprocess
import sys
import time


def benchmark_medians(path):
    """Benchmark name -> its median run (or its only run)."""
    runs = {}
    for run in json.load(open(path))["benchmarks"]:
        if run.get("error_occurred"):
            runs[run["run_name"]] = {"error": run.get("error_message", "failed")}
        elif run.get("run_type") == "aggregate" and run.get("aggregate_name") == "median":
            runs[run["run_name"]] = run
        elif run.get("run_type") == "iteration":
            runs.setdefault(run["run_name"], run)
    return runs


def window_results(path):
    values = {}
    for line in open(path):
        parts = line.split()
        if len(parts) == 2:
            values[parts[0]] = parts[1]
    return values


def probe_startups(probe, data_dir, runs):
    """(own milliseconds, whole-process milliseconds) of each run."""
    own, whole = [], []
    for _ in range(runs):
        start = time.perf_counter()
        done = subprocess.run([probe], cwd=data_dir, capture_output=True, text=True)
        spent = (time.perf_counter() - start) * 1000
        if done.returncode != 0 or not done.stdout.startswith("startup_ms "):
            sys.exit("start-up probe failed: " + done.stdout + done.stderr)
        own.append(float(done.stdout.split()[1]))
        whole.append(spent)
    return own, whole


class Table:
    def __init__(self):
        self.rows, self.missed, self.missing = [], 0, 0

    def add(self, measure, value, unit="", target="", met=None, digits=1):
        if value is None:
            self.missing += 1
            self.rows.append((measure, "missing", target, "no"))
            return
        text = ("%." + str(digits) + "f") % value + (" " + unit if unit else "")
        verdict = "" if met is None else ("yes" if met else "no")
        if met is False:
            self.missed += 1
        self.rows.append((measure, text, target, verdict))

    def print(self):
        header = ("measure", "value", "target", "met?")
        widths = [max(len(str(row[i])) for row in self.rows + [header]) for i in range(4)]
        line = "  ".join("%-" + str(w) + "s" for w in widths)
        print(line % header)
        print("  ".join("-" * w for w in widths))
        for row in self.rows:
            print(line % row)


def cpu_us(run):
    if run is None or "error" in run:
        return None
    scale = {"ns": 1e-3, "us": 1.0, "ms": 1e3, "s": 1e6}[run["time_unit"]]
    return run["cpu_time"] * scale


def frame_rows(table, runs):
    frames = [
        ("floor: memset 466x489 buffer + copy 400x400", "BM_Floor"),
        ("frame: title", "BM_FrameTitle"),
        ("frame: ready", "BM_FrameReady"),
        ("frame: play, 5 planets", "BM_FramePlay/5"),
        ("frame: play, 20 planets", "BM_FramePlay/20"),
        ("frame: crash screen", "BM_FrameCrashScreen"),
        ("frame: complete", "BM_FrameComplete"),
        ("frame: closing screen", "BM_FrameClosingScreen"),
    ]
    for measure, name in frames:
        table.add(measure + " (CPU)", cpu_us(runs.get(name)), "us")
    crash = runs.get("BM_FrameCrashScreen", {})
    ratio = crash.get("x_floor")
    table.add("crash screen / floor", ratio, "x", "<= 2x", ratio is not None and ratio <= 2, 2)
    peer = runs.get("BM_PeerCrashScreenPygame/iterations:1/manual_time", {})
    table.add("pygame peer: crash screen (CPU)", peer.get("peer_us"), "us")
    cheaper = peer.get("x_cheaper")
    table.add("pygame peer / ours", cheaper, "x", ">= 30x", cheaper is not None and cheaper >= 30, 1)


def startup_rows(table, own, whole, window):
    table.add("start-up: FormCreate to first frame, median of %d" % len(own), statistics.median(own), "ms",
              "<= 100 ms", statistics.median(own) <= 100)
    table.add("start-up: the same, worst of %d" % len(own), max(own), "ms", "<= 100 ms", max(own) <= 100)
    table.add("start-up: whole process (exec to exit), median", statistics.median(whole), "ms")
    if "window_startup_median_ms" in window:
        value = float(window["window_startup_median_ms"])
        table.add("start-up in the real window, median", value, "ms", "<= 100 ms", value <= 100)


def window_rows(table, window):
    def number(key):
        return float(window[key]) if key in window else None

    cpu, rss = number("window_cpu_percent"), number("window_peak_rss_mb")
    median, p95 = number("window_period_median_ms"), number("window_period_p95_ms")
    table.add("real window: CPU over the play stretch", cpu, "% of a core", "<= 2%",
              cpu is not None and cpu <= 2, 2)
    table.add("real window: peak resident memory (VmHWM)", rss, "MB", "<= 40 MB", rss is not None and rss <= 40)
    table.add("real window: frame period, median", median, "ms", "50 +- 1 ms",
              median is not None and abs(median - 50) <= 1, 2)
    table.add("real window: frame period, 95th percentile", p95, "ms", "", None, 2)
    table.add("real window: frame period, worst", number("window_period_max_ms"), "ms", "", None, 2)


def main():
    bench_json, window_file, probe, data_dir = sys.argv[1:5]
    runs = int(sys.argv[5]) if len(sys.argv) > 5 else 20
    own, whole = probe_startups(probe, data_dir, runs)
    window = window_results(window_file)
    table = Table()
    frame_rows(table, benchmark_medians(bench_json))
    startup_rows(table, own, whole, window)
    window_rows(table, window)
    table.print()
    if "window_period_tool" in window:
        print("\nframe period read with %s over %s frames" % (window["window_period_tool"],
                                                          window.get("window_frames", "?")))
    sys.exit(2 if table.missing else 1 if table.missed else 0)


if __name__ == "__main__":
    main()
