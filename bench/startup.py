"""Whole-process start-up benchmark: time from exec to the first page's load
event, and the UI process's peak memory, for the program and for a floor (a
bare GTK + WebKitGTK window loading the same page), measured alternately in
the same run. Prints both and their ratios.

usage: startup.py <quillmarsh built against http://127.0.0.1:PORT/> <floor> [runs]"""

import os
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
import harness  # noqa: E402


def peak_rss_kib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return 0


def one(session, binary, args):
    session.hosted.scenario = "loaded.html"
    start = time.monotonic()
    p = harness.Program(binary, session.display, session.home, args)
    try:
        session.hosted.report(kind="loaded", timeout=60)
        elapsed = time.monotonic() - start
        time.sleep(0.5)
        rss = peak_rss_kib(p.proc.pid)
    finally:
        p.stop()
    return elapsed, rss


def main():
    program, floor = sys.argv[1], sys.argv[2]
    runs = int(sys.argv[3]) if len(sys.argv) > 3 else 10
    harness.adopt_orphans()
    s = harness.Session(program, None, "/tmp")
    try:
        url = s.hosted.origin + "/"
        one(s, program, ())  # warm the caches once
        one(s, floor, (url,))
        t_prog, t_floor, m_prog, m_floor = [], [], [], []
        for _ in range(runs):
            t, m = one(s, program, ())
            t_prog.append(t)
            m_prog.append(m)
            t, m = one(s, floor, (url,))
            t_floor.append(t)
            m_floor.append(m)
    finally:
        s.close()
    left = harness.survivors()
    if left:
        sys.exit("processes left running after the benchmark:\n" + "\n".join(f"  {pid} {c}" for pid, c in left))
    tp, tf = statistics.median(t_prog), statistics.median(t_floor)
    mp, mf = statistics.median(m_prog), statistics.median(m_floor)
    print(f"start to load event (median of {runs}): program {tp * 1000:.1f} ms, floor {tf * 1000:.1f} ms, "
          f"ratio {tp / tf:.3f}")
    print(f"peak UI-process memory (median): program {mp / 1024:.1f} MiB, floor {mf / 1024:.1f} MiB, "
          f"difference {(mp - mf) / 1024:+.1f} MiB, ratio {mp / mf:.3f}")


if __name__ == "__main__":
    main()
