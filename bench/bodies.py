"""Large request bodies, the program beside a bare WebKitGTK handler
(bench/floor_window's "bare" scheme, which for the shapes below holds the
same body in one buffer until it answers) in the same engine, in paired,
alternated rounds.

For each shape and size (site/bodies.html): the window process's peak memory
(whole process), the time to the request's answer, the longest gap of the
window's main loop while it was on its way (written from inside the process
by bench/loop_gaps.so) and the longest small call beside it. Shapes:
  string   one long JSON string
  objects  many empty objects
  numbers  many small numbers
  nesting  arrays nested 999 levels deep, over and over
  keys     an object with many keys
  eight    eight requests of numbers at once
  open     100,000 wrong-key requests left open, then one small call
           (one size only)
  latency  small right-key calls while 64 MiB wrong-key bodies arrive, which
           the floor drops unread (one size only)
Prints minimum, median and spread, and per round the difference of peaks and
the ratio of times, program against floor.

usage: bodies.py [--rounds N] [--sizes LIST] [--shapes LIST]
                 <quillmarsh built against http://127.0.0.1:PORT/> <floor_window>
  LIST: comma-separated; sizes in MiB, "max" for just under the 512 MiB
  limit (default 16,64,256,max); shapes as above (default all).
  A short run: --rounds 1 --sizes 16 --shapes string,numbers,open
Eight requests just under the limit send 4 GiB at once: the page's process
alone needs that much."""

import argparse
import os
import statistics
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))
import harness  # noqa: E402
from measure import peak_rss_kib, summary  # noqa: E402

MiB = 1 << 20
SHAPES = ("string", "objects", "numbers", "nesting", "keys", "eight", "open", "latency")
ONE_SIZE = ("open", "latency")


def size_of(token):
    return 512 * MiB - 4096 if token == "max" else int(token) * MiB


def longest_gap_ms(path, start, end):
    """The longest main-loop gap that overlaps [start, end] (monotonic s)."""
    longest = 0.0
    with open(path) as f:
        for line in f:
            at, length = (int(x) / 1e6 for x in line.split())
            if at < end and at + length > start:
                longest = max(longest, length * 1000)
    return longest


def start(session, binary, floor, page, gaps, hold=False):
    """The program (the hosted site sends it to the page) or the floor (given
    the page; holding each body in one buffer when `hold`), with the loop-gap
    module loaded."""
    env = {"GTK_MODULES": os.path.join(os.path.dirname(floor), "loop_gaps.so"),
           "QUILLMARSH_BENCH_LOOP_GAPS": gaps}
    if binary == floor:
        args = (session.hosted.origin + page,) + (("--hold",) if hold else ())
        return harness.Program(floor, session.display, session.home, args, env)
    session.hosted.routes["/"] = (302, b"", "text/plain", (("Location", page),))
    return harness.Program(binary, session.display, session.home, (), env)


def run_shape(session, binary, floor, shape, size, mode):
    gaps = os.path.join(session.home, "gaps.txt")
    p = start(session, binary, floor, f"/bodies.html?shape={shape}&size={size}#{mode}", gaps, hold=True)
    try:
        session.hosted.report(kind="ready", timeout=600)
        t0 = time.monotonic()
        r = session.hosted.report(kind="done", timeout=900)
        t1 = time.monotonic()
        r["peak_kib"] = peak_rss_kib(p.proc.pid)
        r["gap"] = longest_gap_ms(gaps, t0, t1)
        return r
    finally:
        p.stop()


def run_latency(session, binary, floor, mode):
    """The small calls of roundtrip.html beside 64 MiB wrong-key bodies."""
    session.hosted.scenario = "roundtrip.html"
    page = "/roundtrip.html?body#" + ("bare" if mode == "bare" else "scheme")
    gaps = os.path.join(session.home, "gaps.txt")
    p = start(session, binary, floor, page, gaps)
    try:
        r = session.hosted.report(kind="roundtrip", timeout=300)
        lat = sorted(r["latencies"])
        return {"median": statistics.median(lat), "p95": lat[int(0.95 * len(lat))], "peak_kib": peak_rss_kib(p.proc.pid)}
    finally:
        p.stop()


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--rounds", type=int, default=3)
    ap.add_argument("--sizes", default="16,64,256,max")
    ap.add_argument("--shapes", default=",".join(SHAPES))
    ap.add_argument("program")
    ap.add_argument("floor")
    a = ap.parse_args()
    shapes = a.shapes.split(",")
    for shape in shapes:
        if shape not in SHAPES:
            sys.exit(f"unknown shape {shape!r}; known: {', '.join(SHAPES)}")
    sizes = a.sizes.split(",")
    floor = os.path.abspath(a.floor)
    for tool in (floor, os.path.join(os.path.dirname(floor), "loop_gaps.so")):
        if not os.path.exists(tool):
            sys.exit(f"missing {tool}: build with -DQUILLMARSH_BENCH=ON")

    harness.adopt_orphans()
    s = harness.Session(a.program, None, tempfile.gettempdir())
    results = {}
    try:
        for shape in shapes:
            for token in (["-"] if shape in ONE_SIZE else sizes):
                size = 0 if token == "-" else size_of(token)
                got = results.setdefault((shape, token), {"program": [], "floor": []})
                for i in range(a.rounds):
                    sides = [("program", a.program, "ipc"), ("floor", floor, "bare")]
                    if i % 2:
                        sides.reverse()
                    for side, binary, mode in sides:
                        if shape == "latency":
                            got[side].append(run_latency(s, binary, floor, mode))
                        else:
                            got[side].append(run_shape(s, binary, floor, shape, size, mode))
    finally:
        s.close()
    left = harness.survivors()
    if left:
        sys.exit("processes left running after the benchmark:\n" + "\n".join(f"  {pid} {c}" for pid, c in left))

    for (shape, token), got in results.items():
        what = shape if token == "-" else f"{shape} {token} MiB" if token != "max" else f"{shape} just under 512 MiB"
        print(what)
        for side, label in (("program", "program"), ("floor", "bare handler")):
            rs = got[side]
            if shape == "latency":
                print(f"  {label:12s} small call median {summary([r['median'] for r in rs], 'ms', digits=2)}; "
                      f"p95 {summary([r['p95'] for r in rs], 'ms', digits=2)}")
                continue
            print(f"  {label:12s} peak {summary([r['peak_kib'] / 1024 for r in rs], 'MiB', digits=0)}")
            print(f"  {'':12s} answered {summary([r['answered'] / 1000 for r in rs], 's', digits=2)}; "
                  f"longest loop gap {summary([r['gap'] for r in rs], 'ms', digits=0)}; "
                  f"longest small call {summary([r['longest'] for r in rs], 'ms', digits=0)}")
            answers = sorted({r["answer"] for r in rs})
            print(f"  {'':12s} answer: {' | '.join(answers)}")
        pairs = list(zip(got["program"], got["floor"]))
        if shape == "latency":
            # The page's clock is coarse: a median of 0 ms gives no ratio.
            ratios = [p['median'] / f['median'] for p, f in pairs if f['median'] > 0]
            print(f"  program / bare, per round: {summary(ratios, 'x', digits=2) if ratios else 'below the clock'}")
            continue
        print(f"  peak program - bare, per round: "
              f"{summary([(p['peak_kib'] - f['peak_kib']) / 1024 for p, f in pairs], 'MiB', digits=0)}")
        print(f"  answered program / bare, per round: "
              f"{summary([p['answered'] / f['answered'] for p, f in pairs], 'x', digits=2)}")


if __name__ == "__main__":
    main()
