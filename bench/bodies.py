"""Large request bodies, the program beside a bare WebKitGTK handler
(bench/floor_window's "bare" scheme) in the same engine, in paired,
alternated rounds:
- latency of a small right-key call while 64 MiB wrong-key bodies arrive
  (the floor drops them unread);
- one genuine 256 MiB JSON body: time to its answer, the longest small call
  beside it (how long the window stood still), and the window process's
  peak memory.
Prints minimum, median and spread.

usage: bodies.py <quillmarsh built against http://127.0.0.1:PORT/> <floor> [rounds]"""

import os
import statistics
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
import harness  # noqa: E402
from measure import peak_rss_kib, summary  # noqa: E402


def run(session, binary, args, page):
    session.hosted.scenario = "roundtrip.html"
    session.hosted.routes["/"] = (302, b"", "text/plain", (("Location", page),))
    p = harness.Program(binary, session.display, session.home, args)
    try:
        r = session.hosted.report(kind="roundtrip", timeout=300)
        r["peak_kib"] = peak_rss_kib(p.proc.pid)
        return r
    finally:
        p.stop()


def main():
    program, floor = sys.argv[1], sys.argv[2]
    rounds = int(sys.argv[3]) if len(sys.argv) > 3 else 3
    harness.adopt_orphans()
    s = harness.Session(program, None, "/tmp")
    base = s.hosted.origin + "/roundtrip.html"
    lat = {"scheme": [], "bare": []}
    big = {"scheme": [], "bare": []}
    try:
        for i in range(rounds):
            sides = [("scheme", program, ()), ("bare", floor, None)]
            if i % 2:
                sides.reverse()
            for mode, binary, args in sides:
                page = "/roundtrip.html?body#" + mode
                r = run(s, binary, args if args is not None else (base + "?body#" + mode,), page)
                lat[mode].append(statistics.median(r["latencies"]))
                lat[mode + "_p95"] = lat.get(mode + "_p95", []) + [sorted(r["latencies"])[int(0.95 * len(r["latencies"]))]]
            for mode, binary, args in sides:
                page = "/roundtrip.html?big#" + mode
                r = run(s, binary, args if args is not None else (base + "?big#" + mode,), page)
                big[mode].append(r)
    finally:
        s.close()
    left = harness.survivors()
    if left:
        sys.exit("processes left running after the benchmark:\n" + "\n".join(f"  {pid} {c}" for pid, c in left))
    for mode, label in (("scheme", "program"), ("bare", "bare handler")):
        print(f"small call beside 64 MiB wrong-key bodies, {label:12s}: median {summary(lat[mode], 'ms', digits=2)}; "
              f"p95 {summary(lat[mode + '_p95'], 'ms', digits=2)}")
    ratios = [a / b for a, b in zip(lat["scheme"], lat["bare"])]
    print(f"  ratio program / bare, per round: {summary(ratios, 'x', digits=2)}")
    for mode, label in (("scheme", "program"), ("bare", "bare handler")):
        rs = big[mode]
        print(f"256 MiB JSON body, {label:12s}: answered {summary([r['answered'] / 1000 for r in rs], 's', digits=2)}; "
              f"window still {summary([r['longest'] / 1000 for r in rs], 's', digits=2)}; "
              f"peak {summary([r['peak_kib'] / 1024 for r in rs], 'MiB', digits=2)}")
    print(f"  peak difference program - bare, per round: "
          f"{summary([(a['peak_kib'] - b['peak_kib']) / 1024 for a, b in zip(big['scheme'], big['bare'])], 'MiB')} "
          f"(the body is 256 MiB)")


if __name__ == "__main__":
    main()
