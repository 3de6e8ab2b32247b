"""The main window: size, limits, title, persistence, the asset scheme, the
web process, and how the program ends."""

import os
import signal

from harness import case, check, equal


@case
def opens_at_its_size_with_its_title(s):
    p = s.start("window.html")
    r = s.hosted.report(kind="loaded")
    equal((r["width"], r["height"]), (1280, 800), "inner size")
    equal(r["href"], s.hosted.origin + "/", "the page loaded")
    wid = s.window_id()
    name = s.display.run("xdotool", "getwindowname", wid).stdout.strip()
    equal(name, "Quillmarsh", "window title")
    s.screenshot("main-window.png")
    check(p.running(), "the program runs")


@case
def cannot_be_made_smaller_than_its_minimum(s):
    s.start("window.html")
    s.hosted.report(kind="loaded")
    wid = s.window_id()
    # The size asked for is below the minimum: the page sees the minimum.
    s.display.run("xdotool", "windowsize", "--sync", wid, "600", "400")
    r = s.hosted.report(kind="resized")
    check(r["width"] >= 1024 and r["height"] >= 700, f"page size {r} went below 1024 x 700")


@case
def keeps_cookies_and_local_storage_across_runs(s):
    first = s.start("storage.html")
    r = s.hosted.report(kind="storage")
    equal(r["local"], None, "local storage on the first run")
    # Closed at once: what the page stored must not wait on a timer to be kept.
    s.xtool("close", s.window_id())
    equal(first.wait(), 0, "exit status")
    second = s.start("storage.html")
    r = s.hosted.report(kind="storage")
    equal(r["local"], "local-value", "local storage on the second run")
    check("kept=cookie-value" in r["cookie"], f"cookie on the second run: {r['cookie']!r}")
    second.stop()


@case
def asset_scheme_answers_not_found(s):
    s.start("asset.html")
    r = s.hosted.report(kind="asset")
    bodies = {x["path"]: x for x in r["results"]}
    for path, shown in [("norva://localhost/", "index.html"),
                        ("norva://localhost/app/main.js?v=2#top", "app/main.js"),
                        ("norva://localhost/a%20b/", "a b")]:
        x = bodies[path]
        # The fetch is cross-origin: it is readable only because the answer's
        # Access-Control-Allow-Origin names the hosted site.
        check("error" not in x, f"{path}: {x}")
        equal(x["status"], 500, path)
        equal(x["body"], "asset not found: " + shown, path)
        equal(x["type"], "text/plain", path)


@case
def closing_the_window_exits_quietly(s):
    p = s.start("window.html")
    s.hosted.report(kind="loaded")
    s.xtool("close", s.window_id())
    equal(p.wait(), 0, "exit status")
    equal(p.stdout(), "", "standard output")
    equal(p.own_stderr(), "", "standard error")


@case
def a_killed_web_process_is_reloaded(s):
    p = s.start("window.html")
    first = s.hosted.report(kind="loaded")
    pids = p.web_processes()
    check(pids, "a web process runs")
    fetched = s.hosted.hits.count("/")
    for pid in pids:
        os.kill(pid, signal.SIGKILL)
    again = s.hosted.report(kind="loaded", timeout=30)
    check(again["documentId"] != first["documentId"], "a new document reported after the crash")
    equal(again["href"], s.hosted.origin + "/", "the same page")
    check(s.hosted.hits.count("/") > fetched, "the page was fetched again")
    check(not set(p.web_processes()) & set(pids), "a new web process shows it")
    check(p.running(), "the program runs on")


@case
def arguments_change_nothing(s):
    # Arguments a toolkit would read, and bytes that are not UTF-8.
    p = s.start("window.html", args=[b"--display=:999", b"--name=other", b"\xff\xfe", b"plain"])
    r = s.hosted.report(kind="loaded")
    equal((r["width"], r["height"]), (1280, 800), "inner size")
    check(p.running(), "the program runs")
