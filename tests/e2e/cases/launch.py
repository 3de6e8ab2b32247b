"""Starts that fail for real: test builds of the program whose main window
cannot be made, or whose context build fails, end with the fatal report on
standard error and an abort."""

import re
import signal

from harness import case, check, equal

REPORT = re.compile(r"thread '(?P<thread>[^']*)' \((?P<number>\d+)\) failed at "
                    r"(?P<file>[^\n]+):(?P<line>\d+):(?P<column>\d+):\n(?P<message>[^\n]*)\n")


def failed_start(s, program, args=()):
    p = s.start("window.html", program=program, args=args)
    status = p.wait(30)
    equal(status, -signal.SIGABRT, "exit status: an abort")
    err = p.own_stderr() + "\n"
    m = REPORT.fullmatch(err)
    check(m, f"standard error is one fatal report: {err!r}")
    equal(p.stdout(), "", "standard output")
    return m


@case
def a_window_that_cannot_be_made_stops_the_start(s):
    for how, error in [
        ("label", "Window labels must only include alphanumeric characters, `-`, `/`, `:` and `_`."),
        ("data", "data URLs are not supported without the `webview-data-url` feature."),
    ]:
        m = failed_start(s, s.tool("quillmarsh_broken_window"), args=[how])
        equal(m["thread"], "main", f"{how}: thread")
        equal(m["message"], "Failed to setup app: " + error, f"{how}: message")
        check(m["file"].endswith(".cpp") and not m["file"].startswith("/"),
              f"{how}: a source position within the tree, got {m['file']!r}")
    r = s.display.run("xdotool", "search", "--name", "^Quillmarsh$")
    equal(r.stdout.strip(), "", "no window was shown")


@case
def a_context_build_that_fails_stops_the_start_on_its_thread(s):
    m = failed_start(s, s.tool("quillmarsh_broken_context"))
    equal(m["thread"], "generated norva context creation", "thread")
    equal((m["file"], m["line"], m["column"]), ("src/main/main.cpp", "8", "14"), "source position")
    prefix = "called `Result::unwrap()` on an `Err` value: "
    check(m["message"].startswith(prefix) and len(m["message"]) > len(prefix),
          f"message with the parser's description: {m['message']!r}")
    equal(s.hosted.hits, [], "nothing was loaded")
