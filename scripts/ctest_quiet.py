#!/usr/bin/env python3
"""Runs ctest with its output in a log and prints little: the closing
summary line when every test passes; otherwise the first failing test's
output, then the list of failures and the summary line. A test that was
skipped fails the run, since every test is meant to run.

usage: ctest_quiet.py <build folder> [ctest arguments...]"""

import contextlib
import os
import subprocess
import sys
import xml.etree.ElementTree as ET


def main():
    build = sys.argv[1]
    log = os.path.join(build, "ctest.log")
    junit = os.path.abspath(os.path.join(build, "ctest.xml"))
    with contextlib.suppress(FileNotFoundError):
        os.remove(junit)
    with open(log, "w") as f:
        rc = subprocess.run(["ctest", "--test-dir", build, "--output-on-failure", "--output-junit", junit,
                             *sys.argv[2:]], stdout=f, stderr=subprocess.STDOUT).returncode
    with open(log, errors="replace") as f:
        lines = f.read().splitlines()
    summary = [l for l in lines if "tests failed out of" in l]
    try:
        cases = list(ET.parse(junit).iter("testcase"))
    except (OSError, ET.ParseError):
        print("\n".join(lines[-60:]))
        print(f"ctest wrote no results (exit status {rc}); its log: {log}")
        return 1

    failed, skipped = [], []
    for c in cases:
        status = c.get("status")
        if c.find("failure") is not None or status == "fail":
            failed.append(c)
        elif c.find("skipped") is not None or status in ("notrun", "disabled"):
            skipped.append(c)

    if failed:
        first = failed[0]
        out = first.find("system-out")
        print(f"first failing test: {first.get('name')}")
        print((out.text or "").rstrip() if out is not None else "(no output)")
        print()
        print("failed:")
        for c in failed:
            print(f"  {c.get('name')}")
    if skipped:
        print("did not run, which fails the run: every test must run here:")
        for c in skipped:
            out = c.find("system-out")
            text = (out.text or "") if out is not None else ""
            reason = [l.strip() for l in text.splitlines() if "SKIPPED" in l] or [c.find("skipped").get("message", "")
                                                                                 if c.find("skipped") is not None else ""]
            print(f"  {c.get('name')}: {reason[-1]}")
    print("\n".join(summary) if summary else f"ctest printed no summary; its log: {log}")
    if failed or skipped or rc != 0 or not summary:
        if not failed and not skipped:
            print("\n".join(lines[-40:]))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
