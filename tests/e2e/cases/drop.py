"""Files and text dragged onto the main window from another application,
over XDND on the Xvfb display."""

import json
import os
import subprocess

from harness import case, check, equal


def drag_onto(s, wid, kind, value):
    """Drags the value from another application's window onto the page."""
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
    equal(source.stdout.readline().strip(), "ended", "the drag ended")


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
    for kind, value in [("uri", "file://" + dropped), ("text", s.other.origin + "/loaded.html")]:
        drag_onto(s, wid, kind, value)
        s.key("F2", wid)
        r = s.hosted.report()
        while r["kind"] not in ("where", "dropped-file-loaded"):
            r = s.hosted.report()
        check(r["kind"] == "where", "the web view loaded the dropped file in place of the page")
        equal(r["href"], s.hosted.origin + "/", f"the page after a dropped {kind}")
        equal(r["seen"], [], "the page's own drag events")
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
