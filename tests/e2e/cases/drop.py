"""Drag and drop in the main window: files, links and text dragged onto it
from another application over XDND on the Xvfb display, and the page's own
drags under the real mouse."""

import contextlib
import json
import os
import select
import subprocess

from cases.groups import Mouse
from harness import Failure, case, check, end_process, equal


def drag_onto(s, wid, kind, value):
    """Drags the value from another application's window onto the page;
    returns what the source made of the drag's end."""
    env = dict(s.display.env(), HOME=s.home, NO_AT_BRIDGE="1")
    source = subprocess.Popen([os.path.join(s.tools, "drag_source"), kind, value], env=env, stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL, text=True, start_new_session=True)
    s.helpers.append(source)
    equal(source.stdout.readline().strip(), "ready", "the drag source")
    s.window_id("drag source")
    steps = [("mousemove", "75", "75"), ("mousedown", "1"), ("mousemove", "90", "90"), ("mousemove", "120", "120")]
    for args in steps:
        s.display.run("xdotool", *args)
    # A user's hand lingers over the target; the engine answers each position.
    for x, y in [(200, 300), (400, 400), (600, 450)] + [(600 + 4 * i, 450 + 2 * i) for i in range(20)]:
        s.display.run("xdotool", "mousemove", "--window", wid, str(x), str(y))
    s.display.run("xdotool", "mouseup", "1")
    ready, _, _ = select.select([source.stdout], [], [], 20)
    check(ready, f"the drag of the {kind} did not end")
    ended = source.stdout.readline().split()
    equal(ended[:1], ["ended"], "the drag ended")
    # Its window would lie under the next source's.
    end_process(source)
    return ended[1]


@case
def a_dropped_file_or_link_never_replaces_the_page(s):
    # The dropped file would tell the hosted site if the web view loaded it.
    dropped = os.path.join(s.home, "dropped.html")
    with open(dropped, "w") as f:
        f.write("<!doctype html><script>fetch('%s/report', {method: 'POST', mode: 'no-cors', "
                "body: '{\"kind\":\"dropped-file-loaded\"}'})</script>" % s.hosted.origin)
    s.start("drop.html")
    s.hosted.report(kind="loaded")
    wid = s.window_id()
    link = s.other.origin + "/loaded.html"
    # The shell takes files and links: the page never sees them, and the
    # source is told that nothing lands here. Plain text stays the engine's,
    # and a link written as text is no drop that loads.
    for what, kind, value, shell in [("file", "uri", "file://" + dropped, True), ("link", "uri", link, True),
                                     ("browser's link", "netscape", link, True), ("text", "text", link, False)]:
        outcome = drag_onto(s, wid, kind, value)
        s.key("F2", wid)
        try:
            r = s.hosted.report()
            while r["kind"] not in ("where", "dropped-file-loaded"):
                r = s.hosted.report()
        except Failure:
            check("/loaded.html" not in s.other.hits, f"the web view loaded the dropped {what} in place of the page")
            raise
        check(r["kind"] == "where", f"the web view loaded the dropped {what} in place of the page")
        equal(r["href"], s.hosted.origin + "/", f"the page after a dropped {what}")
        if shell:
            equal(r["seen"], [], f"the page's own drag events for a dropped {what}")
            equal(outcome, "no-target", f"what the source made of a dropped {what}")
    # A source that drops all the same is told that the drop was declined.
    r = s.xtool("xdnd-drop", wid, "600", "450", "file://" + dropped)
    equal(r.stdout.splitlines(), ["status 0 none", "finished 0 none"], "what the view told a careless source")
    s.hosted.no_report(2.0)
    s.other.no_report(0.5)


@case
def without_drag_and_drop_the_page_gets_the_drag_itself(s):
    # dragDropEnabled false (no window of this program): the web view's own
    # handling, so the page's own drag events.
    from cases.window_settings import probe_env
    s.helper([os.path.join(s.tools, "window_probe"), "--page", s.hosted.origin + "/drop.html",
              json.dumps({"label": "w", "dragDropEnabled": False})], probe_env(s))
    s.hosted.report(kind="loaded", timeout=30)
    wid = s.window_id("Norva App")
    drag_onto(s, wid, "text", "a few plain words")
    s.key("F2", wid)
    r = s.hosted.report(kind="where")
    equal(r["href"], s.hosted.origin + "/drop.html", "the page")
    check("dragenter" in r["seen"] and "dragover" in r["seen"], f"the page's drag events: {r['seen']}")


def drag_in_page(s, mouse, source, to):
    """Drags with the real mouse from one element of the page onto another:
    press, move in steps, release. The hand moves on once the page has seen
    the drag start, and lets go once it has seen the drag over the target.
    Returns the page's number for the drag."""
    def at(id_, dx=0, dy=0):
        r = mouse.rects[id_]
        return ["mousemove", "--window", mouse.wid, str(r["x"] + mouse.dx + dx), str(r["y"] + mouse.dy + dy)]

    def run(*args):
        r = s.display.run("xdotool", *args)
        check(r.returncode == 0, f"xdotool: {r.stderr}")

    run(*at(source), "mousedown", "1")
    # Past the engine's threshold for a link, the farthest a press must move.
    for i in range(1, 11):
        run(*at(source, 5 * i, 2 * i))
    started = s.hosted.report(kind="dragstart")
    equal(started["source"], source, "the drag's source")
    a, b = mouse.rects[source], mouse.rects[to]
    for i in range(1, 11):
        run(*at(source, 50 + (b["x"] - a["x"] - 50) * i // 10, 20 + (b["y"] - a["y"] - 20) * i // 10))
    for i in range(5):
        run(*at(to, i, i))
        with contextlib.suppress(Failure):
            r = s.hosted.report(kind="dragover", timeout=3)
            if (r["over"], r["drag"]) == (to, started["drag"]):
                break
    else:
        raise Failure(f"the page saw no dragover on {to} when dragging the {source}")
    run(*at(to, 6, 6))
    run("mouseup", "1")
    return started["drag"]


@case
def the_page_s_own_drags_reach_the_page(s):
    s.window_manager()
    s.start("dnd.html")
    mouse = Mouse(s)
    s.active_window(mouse.wid)
    for source in ["item", "link", "image"]:
        drag_in_page(s, mouse, source, "target")
        r = s.hosted.report(kind="dragged")
        for event in [f"dragstart {source}", "dragover target", "drop target", f"dragend {source}"]:
            check(event in r["events"], f"{event} when dragging the {source}: {r['events']}")
        equal(r["href"], s.hosted.origin + "/", f"the page after dropping the {source}")
    s.key("F3", mouse.wid)
    equal(s.hosted.report(kind="selected")["text"], "selected words", "the selection")
    drag_in_page(s, mouse, "words", "field")
    r = s.hosted.report(kind="field")
    equal(r["value"], "selected words", "the field after the selection was dropped on it")
    # Let go where nothing takes the link: the drag ends without a drop, the
    # page sees it leave, and the link is not loaded.
    drag = drag_in_page(s, mouse, "link", "words")
    try:
        r = s.hosted.report(kind="dragleave")
        while (r["from"], r["drag"]) != ("words", drag):
            r = s.hosted.report(kind="dragleave")
    except Failure:
        raise Failure("the page never saw the link it let go of leave the words")
    s.other.no_report(0.5)
