"""The main window on a desktop: a real window manager (openbox) on the Xvfb
display activates windows as a desktop does."""

from harness import case, check, equal


@case
def the_activating_click_only_activates_the_window(s):
    s.window_manager()
    s.start("clicks.html")
    s.hosted.report(kind="loaded")
    wid = s.window_id()
    s.active_window(wid)
    # Another application's window takes the activation.
    other = s.other_window("other application", 0, 0, 120, 120)
    s.display.run("xdotool", "mousemove", "60", "60", "click", "1")
    s.active_window(other)

    # The first click lands on the page of the inactive window and activates it.
    s.display.run("xdotool", "mousemove", "--window", wid, "300", "400", "click", "1")
    s.active_window(wid)
    # The second click reaches the page.
    s.display.run("xdotool", "mousemove", "--window", wid, "500", "450", "click", "1")
    r = s.hosted.report(kind="clicks")
    types = [e["type"] for e in r["log"]]
    equal(types, ["mousedown", "mouseup", "click"], "the events the page saw")
    x, y = r["log"][0]["x"], r["log"][0]["y"]
    check(x > 400, f"the events are the second click's (at {x}, {y})")
