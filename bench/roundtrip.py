"""Round trips from a page through the bridge, each beside a floor of its own
kind in the same engine (bench/floor_window), in paired, alternated rounds:
- invoke over the custom scheme, against the bridge's own request (its URL
  form, headers, body and CORS answers) to a bare handler, and against a
  bare custom-scheme echo; between them, the same request from the bare
  page's code to the program's own handler, which parts the handler's cost
  from the page script's;
- invoke over the fallback, against a bare script message handler that
  answers by evaluating runCallback;
- the page script's own cost: invoke against the same request from the bare
  page's code, in alternating batches within one page of the program. Both
  share one run, so this ratio holds to a per cent or two where the ratios
  between runs move by several.
Prints minimum, median and spread of each rate and of each round's ratio.

With --cpus, the whole run (display, sites, programs and their engines) is
held to those CPUs. On one CPU a round trip costs what its processes spend,
not how long they take to wake each other, and the spread falls from tens
of per cent to a few.

usage: roundtrip.py [--cpus LIST] <quillmarsh built against http://127.0.0.1:PORT/> <floor> [rounds]
  LIST: CPU numbers, such as 3 or 2,3"""

import os
import statistics
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
import harness  # noqa: E402
from measure import summary  # noqa: E402


def run_page(session, binary, args, page, kind="roundtrip", timeout=180):
    session.hosted.scenario = "roundtrip.html"
    session.hosted.routes["/"] = (302, b"", "text/plain", (("Location", page),))
    p = harness.Program(binary, session.display, session.home, args)
    try:
        return session.hosted.report(kind=kind, timeout=timeout)
    finally:
        p.stop()


def main():
    args = sys.argv[1:]
    if args[:1] == ["--cpus"]:
        # Children inherit it: everything started from here runs there.
        os.sched_setaffinity(0, {int(c) for c in args[1].split(",")})
        args = args[2:]
    program, floor = args[0], args[1]
    rounds = int(args[2]) if len(args) > 2 else 5
    harness.adopt_orphans()
    s = harness.Session(program, None, "/tmp")
    url = s.hosted.origin + "/roundtrip.html#"
    rates = {m: [] for m in ("scheme", "rawipc", "bare", "echo", "fallback", "barepost")}
    page_ratios = []
    try:
        for i in range(rounds):
            # Alternate which side goes first, so drift on the machine falls on both.
            order = [("scheme", program, ()), ("rawipc", program, ()), ("bare", floor, (url + "bare",)),
                     ("echo", floor, (url + "echo",)), ("fallback", program, ()), ("barepost", floor, (url + "barepost",))]
            if i % 2:
                order.reverse()
            for mode, binary, args in order:
                rates[mode].append(run_page(s, binary, args, "/roundtrip.html#" + mode)["rate"])
            batches = run_page(s, program, (), "/roundtrip.html#interleave")["batches"]
            page_ratios.append(statistics.median(batches["rawipc"]) / statistics.median(batches["invoke"]))
    finally:
        s.close()
    left = harness.survivors()
    if left:
        sys.exit("processes left running after the benchmark:\n" + "\n".join(f"  {pid} {c}" for pid, c in left))
    for mode, label in (("scheme", "invoke, custom scheme"),
                        ("rawipc", "the bridge's request, program's handler"), ("bare", "floor: bridge request, bare handler"),
                        ("echo", "floor: bare scheme echo"), ("fallback", "invoke, fallback"),
                        ("barepost", "floor: bare message handler, evaluated reply")):
        print(f"{label:48s} {summary(rates[mode], 'round trips/s')}")
    for a, b in (("scheme", "bare"), ("scheme", "echo"), ("rawipc", "bare"), ("scheme", "rawipc"),
                 ("fallback", "barepost")):
        ratios = [x / y for x, y in zip(rates[a], rates[b])]
        print(f"ratio {a} / {b:9s} per round: {summary(ratios, 'x')}")
    print(f"ratio invoke / rawipc interleaved in one page, per round: {summary(page_ratios, 'x')}")
    print(f"call time, median: scheme {1000 / statistics.median(rates['scheme']):.3f} ms, "
          f"rawipc {1000 / statistics.median(rates['rawipc']):.3f} ms, bare {1000 / statistics.median(rates['bare']):.3f} ms, echo {1000 / statistics.median(rates['echo']):.3f} ms, "
          f"fallback {1000 / statistics.median(rates['fallback']):.3f} ms, "
          f"barepost {1000 / statistics.median(rates['barepost']):.3f} ms")


if __name__ == "__main__":
    main()
