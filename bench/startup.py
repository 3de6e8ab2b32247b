"""Whole-process start-up benchmark: time from exec to the first page's load
event, the UI process's peak memory, and the private memory of the whole
process tree (the window's process and the engine's web and network
processes), for the program and for a floor (a bare GTK + WebKitGTK window
loading the same page), measured alternately in the same run. Prints
minimum, median and spread of each, and the ratios of the medians.

usage: startup.py <quillmarsh built against http://127.0.0.1:PORT/> <floor> [runs]"""

import os
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
import harness  # noqa: E402
from measure import peak_rss_kib, summary  # noqa: E402


def private_kib(pid):
    total = 0
    try:
        with open(f"/proc/{pid}/smaps_rollup") as f:
            for line in f:
                if line.startswith(("Private_Clean:", "Private_Dirty:")):
                    total += int(line.split()[1])
    except OSError:
        pass
    return total


def tree_private_kib(proc):
    # The program starts a session of its own; the engine's processes join it.
    out = subprocess.run(["pgrep", "-s", str(proc.pid)], capture_output=True, text=True).stdout
    return sum(private_kib(int(p)) for p in out.split())


def one(session, binary, args):
    session.hosted.scenario = "loaded.html"
    start = time.monotonic()
    p = harness.Program(binary, session.display, session.home, args)
    try:
        session.hosted.report(kind="loaded", timeout=60)
        elapsed = time.monotonic() - start
        time.sleep(0.5)
        rss = peak_rss_kib(p.proc.pid)
        tree = tree_private_kib(p.proc)
    finally:
        p.stop()
    return elapsed, rss, tree


def main():
    program, floor = sys.argv[1], sys.argv[2]
    runs = int(sys.argv[3]) if len(sys.argv) > 3 else 10
    harness.adopt_orphans()
    s = harness.Session(program, None, "/tmp")
    results = {"program": [], "floor": []}
    try:
        url = s.hosted.origin + "/"
        one(s, program, ())  # warm the caches once
        one(s, floor, (url,))
        for i in range(runs):
            sides = [("program", program, ()), ("floor", floor, (url,))]
            if i % 2:
                sides.reverse()
            for name, binary, args in sides:
                results[name].append(one(s, binary, args))
    finally:
        s.close()
    left = harness.survivors()
    if left:
        sys.exit("processes left running after the benchmark:\n" + "\n".join(f"  {pid} {c}" for pid, c in left))
    for name in ("program", "floor"):
        r = results[name]
        print(f"{name:7s} start to load event: {summary([x[0] for x in r], 'ms', 1000, digits=1)}")
        print(f"{name:7s} peak UI-process memory: {summary([x[1] for x in r], 'MiB', 1 / 1024, digits=1)}")
        print(f"{name:7s} private memory of the process tree: {summary([x[2] for x in r], 'MiB', 1 / 1024, digits=1)}")
    med = {n: [statistics.median(x[i] for x in results[n]) for i in range(3)] for n in results}
    p, f = med["program"], med["floor"]
    print(f"ratios of the medians: start {p[0] / f[0]:.3f}, UI peak {p[1] / f[1]:.3f} ({(p[1] - f[1]) / 1024:+.1f} MiB), "
          f"tree private {p[2] / f[2]:.3f} ({(p[2] - f[2]) / 1024:+.1f} MiB)")


if __name__ == "__main__":
    main()
