"""Invoke round trips per second from a page, through the bridge's custom
scheme and through its fallback, beside a floor: a bare custom-scheme echo in
the same engine (bench/floor_window), measured in the same run.

usage: roundtrip.py <quillmarsh built against http://127.0.0.1:PORT/> <floor> [runs]"""

import os
import statistics
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
import harness  # noqa: E402


def rate(session, binary, args, hash_):
    session.hosted.scenario = "roundtrip.html"
    session.hosted.routes["/"] = (302, b"", "text/plain", (("Location", "/roundtrip.html#" + hash_),))
    p = harness.Program(binary, session.display, session.home, args)
    try:
        return session.hosted.report(kind="roundtrip", timeout=120)["rate"]
    finally:
        p.stop()


def main():
    program, floor = sys.argv[1], sys.argv[2]
    runs = int(sys.argv[3]) if len(sys.argv) > 3 else 3
    harness.adopt_orphans()
    s = harness.Session(program, None, "/tmp")
    try:
        url = s.hosted.origin + "/roundtrip.html#echo"
        scheme, fallback, echo = [], [], []
        for _ in range(runs):
            scheme.append(rate(s, program, (), "scheme"))
            fallback.append(rate(s, program, (), "fallback"))
            echo.append(rate(s, floor, (url,), "echo"))
    finally:
        s.close()
    left = harness.survivors()
    if left:
        sys.exit("processes left running after the benchmark:\n" + "\n".join(f"  {pid} {c}" for pid, c in left))
    e = statistics.median(echo)
    for name, values in (("custom scheme", scheme), ("fallback", fallback)):
        v = statistics.median(values)
        print(f"invoke through the {name}: {v:.0f} round trips/s, {100 * v / e:.0f} % of the floor")
    print(f"floor (bare custom-scheme echo): {e:.0f} round trips/s")


if __name__ == "__main__":
    main()
