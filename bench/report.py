#!/usr/bin/env python3
"""Runs the benchmark executables and prints one table: measure, player, baseline, ratio.

usage: report.py BENCH_DIR RESULTS_JSON [NAME]
NAME picks one executable (bench_NAME), e.g. "labels". Each measure is registered as
"<measure>/player/<size>" and "<measure>/baseline/<size>"; the ratio is the player's time over
the baseline's, from the same run: processor time for work done in the benchmark's own
thread, the clock for benchmarks marked real_time (whole processes, other threads) or timed by
hand (manual_time). A counter both sides report (peak_MiB) gets a row of its own. A measure of the
player alone (no baseline registered) gets "—" for baseline and ratio (null in the JSON), and each
memory counter it reports (see COUNTER_ROWS) a row whose value is the counter. A measure run with
repetitions shows their median. Measures named in INSTRUCTION_ROWS also get a row of the
instructions the whole process runs, counted under callgrind when valgrind is installed.
"""
import json
import os
import re
import shutil
import subprocess
import sys


# Counters shown as rows of their own: counter name → what follows the measure in the row.
COUNTER_ROWS = {"peak_rss_MiB": "peak resident", "peak_anon_MiB": "peak anonymous"}
NONE = "—"


def fmt_time(ms):
    if ms >= 1000:
        return f"{ms / 1000:.2f} s"
    if ms >= 1:
        return f"{ms:.2f} ms"
    return f"{ms * 1000:.1f} us"


# Measures whose goal is counted in instructions of the whole process, under callgrind when it is
# installed: executable → measure. The processor time of the same measure is shown as well.
INSTRUCTION_ROWS = {"bench_mixer": "play 60 s CBR 128 into the capture"}


def bench_env():
    env = dict(os.environ)
    env.setdefault("SDL_AUDIODRIVER", "dummy")
    env.setdefault("SDL_VIDEODRIVER", "offscreen")
    return env


def instructions(exe, measure, side):
    """Instructions the whole process executes running one side once, or None without valgrind."""
    if not shutil.which("valgrind"):
        return None
    done = subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null", exe, "--smoke",
                           f"--benchmark_filter=^{measure}/{side}"], env=bench_env(), stdout=subprocess.DEVNULL,
                          stderr=subprocess.PIPE, text=True)
    found = re.search(r"Collected\s*:\s*(\d+)", done.stderr)
    return int(found.group(1)) if done.returncode == 0 and found else None


def run(exe, out, rows_path):
    """The benchmark's results, and the rows it measured by itself (see bench::addRow)."""
    env = bench_env()
    env["LIRVO_BENCH_ROWS"] = rows_path
    if os.path.exists(rows_path):
        os.remove(rows_path)
    subprocess.run([exe, f"--benchmark_out={out}", "--benchmark_out_format=json",
                    "--benchmark_min_time=0.5"], check=True, env=env, stdout=sys.stderr)
    rows = []
    if os.path.exists(rows_path):
        with open(rows_path) as f:
            rows = [json.loads(line) for line in f if line.strip()]
    with open(out) as f:
        return json.load(f)["benchmarks"], rows


def main():
    bench_dir, results, *rest = sys.argv[1:]
    names = sorted(n for n in os.listdir(bench_dir) if n.startswith("bench_") and "." not in n)
    if rest:
        names = [n for n in names if n == "bench_" + rest[0]]
        if not names:
            sys.exit(f"no benchmark named {rest[0]}")
    rows = {}
    order = []
    counted = []
    # Measures a side of which failed: a player row alone would read as a measure without baseline.
    failed = set()
    for name in names:
        if name in INSTRUCTION_ROWS:
            exe = os.path.join(bench_dir, name)
            p, b = instructions(exe, INSTRUCTION_ROWS[name], "player"), instructions(exe, INSTRUCTION_ROWS[name], "baseline")
            if p and b:
                counted.append({"measure": INSTRUCTION_ROWS[name] + ", whole process, instructions",
                                "player": f"{p / 1e6:.1f} M", "baseline": f"{b / 1e6:.1f} M", "ratio": round(p / b, 3)})
        measured, own_rows = run(os.path.join(bench_dir, name), os.path.join(bench_dir, name + ".json"),
                                 os.path.join(bench_dir, name + ".rows"))
        counted += own_rows
        for b in measured:
            if b.get("error_occurred"):
                print(f"{b['name']}: {b.get('error_message')}", file=sys.stderr)
                failed.add(b["run_name"].split("/")[0])
                continue
            # Of a measure run with repetitions, only its median stands in the table.
            if b.get("run_type") == "aggregate" and b.get("aggregate_name") != "median":
                continue
            parts = b["run_name"].split("/")
            # What follows the side is the input size, then how the benchmark was run.
            how = ("real_time", "manual_time", "iterations:", "repeats:")
            measure, side, size = parts[0], parts[1], "/".join(p for p in parts[2:] if not p.startswith(how))
            # A benchmark that writes its own rows has nothing to show of its timing.
            if side == "rows":
                continue
            key = (measure, size)
            if key not in rows:
                rows[key] = {}
                order.append(key)
            rows[key][side] = b
    table = []
    for key in order:
        sides = rows[key]
        if "player" not in sides or key[0] in failed:
            continue
        p, b = sides["player"], sides.get("baseline")
        label = key[0] + (f" ({key[1]})" if key[1] else "")
        scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}
        # Work in this process: its processor time, steadier than the clock on a busy machine.
        # Whole processes and other threads' work: the clock (or the time the benchmark took by hand).
        field = "real_time" if p["run_name"].endswith(("/real_time", "/manual_time")) else "cpu_time"
        pt = p[field] * scale[p["time_unit"]]
        if b is None:
            median = f", median of {p['repetitions']}" if p.get("run_type") == "aggregate" else ""
            table.append({"measure": label + median, "player": fmt_time(pt), "baseline": None, "ratio": None,
                          "player_ms": pt, "baseline_ms": None})
            for counter, what in COUNTER_ROWS.items():
                if counter in p:
                    table.append({"measure": f"{label} {what}", "player": f"{p[counter]:.1f} MiB",
                                  "baseline": None, "ratio": None, "player_MiB": p[counter]})
            continue
        bt = b[field] * scale[b["time_unit"]]
        table.append({"measure": label, "player": fmt_time(pt), "baseline": fmt_time(bt),
                      "ratio": round(pt / bt, 3), "player_ms": pt, "baseline_ms": bt})
        # Audio played: the same time per second of audio.
        if p.get("audio_s", 0) > 0 and b.get("audio_s", 0) > 0:
            pa, ba = pt / p["audio_s"], bt / b["audio_s"]
            table.append({"measure": label + ", per second of audio", "player": fmt_time(pa), "baseline": fmt_time(ba),
                          "ratio": round(pa / ba, 3), "player_ms": pa, "baseline_ms": ba})
        if "peak_MiB" in p and "peak_MiB" in b and b["peak_MiB"] > 0:
            table.append({"measure": label + " peak heap", "player": f"{p['peak_MiB']:.1f} MiB",
                          "baseline": f"{b['peak_MiB']:.1f} MiB", "ratio": round(p["peak_MiB"] / b["peak_MiB"], 3)})
    table += counted
    for r in table:
        if isinstance(r.get("ratio"), float):
            r["ratio"] = round(r["ratio"], 3)
    # A measure without baseline has none (null in the JSON): it prints as a dash.
    shown = lambda v: NONE if v is None else str(v)
    widths = [max(len(shown(r[c])) for r in table + [{c: c}]) for c in ("measure", "player", "baseline", "ratio")]
    line = lambda cells: "  ".join(str(c).ljust(w) for c, w in zip(cells, widths))
    print(line(["measure", "player", "baseline", "ratio"]))
    for r in table:
        print(line([r["measure"], r["player"], shown(r["baseline"]), NONE if r["ratio"] is None else f"{r['ratio']:.2f}x"]))
    with open(results, "w") as f:
        json.dump(table, f, indent=2)


if __name__ == "__main__":
    main()
