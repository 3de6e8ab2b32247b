"""Runs end-to-end cases: `run.py --list`, or `run.py <case> --program P --tools T
[--build B --cmake C]` (the build folder and the cmake that made it, for the
cases that install it)."""

import argparse
import importlib
import os
import pkgutil
import sys
import traceback

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import harness  # noqa: E402

CASES = {}


def case(fn):
    CASES[fn.__module__.split(".")[-1] + "." + fn.__name__] = fn
    return fn


harness.case = case


def load():
    import cases
    for m in pkgutil.iter_modules(cases.__path__):
        importlib.import_module("cases." + m.name)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("name", nargs="?")
    ap.add_argument("--list", action="store_true")
    ap.add_argument("--program")
    ap.add_argument("--tools")
    ap.add_argument("--build")
    ap.add_argument("--cmake")
    ap.add_argument("--artifacts", default=os.path.join(os.getcwd(), "e2e-artifacts"))
    a = ap.parse_args()
    load()
    if a.list:
        print(";".join(sorted(CASES)))
        return 0
    fn = CASES[a.name]
    harness.adopt_orphans()
    s = harness.Session(a.program, a.tools, a.artifacts)
    s.build, s.cmake = a.build, a.cmake
    failed = False
    try:
        fn(s)
    except Exception:
        failed = True
        traceback.print_exc()
        try:
            shot = s.screenshot(a.name + ".failed.png")
            print("screenshot:", shot)
        except Exception:
            pass
        for p in s.programs:
            print("--- program stderr ---\n" + p.stderr())
    finally:
        s.close()
    # A sanitizer build reports a fault on standard error and may carry on.
    for p in s.programs:
        report = harness.sanitizer_report(p.stderr())
        if report:
            failed = True
            print("--- sanitizer report ---\n" + report)
    left = harness.survivors()
    if left:
        failed = True
        print("processes left running after the case:")
        for pid, cmdline in left:
            print(f"  {pid} {cmdline}")
    if failed:
        return 1
    print("ok", a.name)
    return 0


if __name__ == "__main__":
    sys.exit(main())
