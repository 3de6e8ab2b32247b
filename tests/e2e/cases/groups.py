"""The command groups' page scripts in the real engine."""

from harness import case, check, equal

DRAG = "plugin:window|start_dragging"
MAXIMIZE = "plugin:window|internal_toggle_maximize"


@case
def drag_regions_send_what_their_markings_say(s):
    s.start("probe:drag")
    results = s.hosted.report(kind="drag")["results"]
    expected = [
        ("deepButton", "mousedown1", []),
        ("deepSpan", "mousedown1", [DRAG]),
        ("marked", "mousedown1", [DRAG]),
        ("child", "mousedown1", []),
        ("top", "mousedown1", [DRAG]),
        ("offChild", "mousedown1", []),
        ("plain", "mousedown1", []),
        ("top", "mousedown1", []),  # the right button
        ("top", "mousedown2,mouseup2", []),  # the pointer moved
        ("top", "mousedown2,mouseup2", [MAXIMIZE]),
    ]
    equal(len(results), len(expected), "steps")
    for got, (id_, events, commands) in zip(results, expected):
        equal(got["id"], id_, "step")
        equal(got["events"], events, id_)
        equal(got["commands"], commands, f"{id_} {events}")


def refusal(cmd):
    return f"Command {cmd} not allowed by ACL"


class Mouse:
    """Real pointer events on the drag page, in page coordinates."""

    def __init__(self, s):
        self.s = s
        layout = s.hosted.report(kind="layout")
        self.rects = layout["rects"]
        self.wid = s.window_id()
        geometry = s.display.run("xdotool", "getwindowgeometry", "--shell", self.wid).stdout
        values = dict(line.split("=", 1) for line in geometry.split())
        # The page fills the window below the menu bar.
        self.dx = int(values["WIDTH"]) - layout["width"]
        self.dy = int(values["HEIGHT"]) - layout["height"]

    def at(self, target, shift=0):
        r = self.rects[target]
        return ["mousemove", "--window", self.wid, str(r["x"] + self.dx + shift), str(r["y"] + self.dy)]

    def step(self, *actions):
        """Runs the pointer actions, then ends the step on the checkpoint and
        returns what the page saw and sent."""
        r = self.s.display.run("xdotool", *actions)
        check(r.returncode == 0, f"xdotool: {r.stderr}")
        self.s.display.run("xdotool", *self.at("checkpoint"), "click", "1")
        return self.s.hosted.report(kind="step")

    def click(self, target, button=1):
        return self.step(*self.at(target), "click", str(button))

    def context_click(self, target):
        # The right button opens the page's context menu; Escape closes it.
        return self.step(*self.at(target), "click", "3", "sleep", "0.5", "key", "Escape", "sleep", "0.2")

    def double_click(self, target):
        return self.step(*self.at(target), "click", "--repeat", "2", "--delay", "80", "1")

    def double_click_moving(self, target):
        # The pointer moves between the second press and its release.
        return self.step(*self.at(target), "click", "1", "mousedown", "1", *self.at(target, shift=3), "mouseup", "1")


@case
def drag_regions_under_the_real_mouse(s):
    s.start("drag.html")
    mouse = Mouse(s)
    single = [
        ("marked", True),           # marked with the empty value, clicked itself
        ("markedTrueBox", True),    # marked "true", clicked itself
        ("markedChild", False),     # a child of an element marked "true"
        ("deepSpan", True),         # anywhere under "deep"
        ("deepButton", False),      # a button under "deep"
        ("markedButton", True),     # a button marked itself
        ("deepLink", False),        # a link under "deep"
        ("offChild", False),        # under "false", itself under "deep"
        ("odd", True),              # another value counts as absent
        ("roleTab", False),         # role tab
        ("editable", False),        # contenteditable
        ("notEditable", True),      # contenteditable="false"
        ("focusable", False),       # tabindex 0
        ("unfocusable", True),      # tabindex -1
        ("shadowHost", True),       # inside a shadow root under "deep"
        ("plain", False),           # unmarked
    ]
    for target, drags in single:
        r = mouse.click(target)
        equal(r["events"], ["mousedown1:0", "mouseup1:0"], f"{target}: the events")
        equal(r["sent"], [DRAG] if drags else [], f"{target}: requests")
        equal(r["rejected"], [refusal(DRAG)] if drags else [], f"{target}: refusals")

    r = mouse.click("marked", 2)
    equal(r["events"][:1], ["mousedown1:1"], "the middle button: the event")
    equal(r["sent"], [], "the middle button")
    r = mouse.context_click("marked")
    equal(r["sent"], [], "the right button")

    r = mouse.double_click("marked")
    equal(r["events"], ["mousedown1:0", "mouseup1:0", "mousedown2:0", "mouseup2:0"], "double click: the events")
    equal(r["sent"], [DRAG, MAXIMIZE], "double click: the second press sends nothing, its release the toggle")
    equal(r["rejected"], [refusal(DRAG), refusal(MAXIMIZE)], "double click: refusals")

    r = mouse.double_click_moving("marked")
    equal(r["events"], ["mousedown1:0", "mouseup1:0", "mousedown2:0", "mouseup2:0"], "moved double click: the events")
    equal(r["sent"], [DRAG], "moved double click: no toggle")

    r = mouse.double_click("plain")
    equal(r["sent"], [], "double click outside a drag region")


@case
def path_event_and_print_globals(s):
    s.start("probe:group_globals")
    r = s.hosted.report(kind="group_globals")
    equal(r["path"]["value"], {"sep": "/", "delimiter": ":"}, "path globals")
    equal(r["path"]["descriptor"], {"writable": False, "enumerable": False, "configurable": False, "type": "object"},
          "plugins.path is defined, not assigned")
    equal(r["eventInternals"], {"writable": False, "enumerable": False, "configurable": False, "type": "object"},
          "__NORVA_EVENT_PLUGIN_INTERNALS__ is defined, not assigned")
    equal(r["unregister"], {"withoutRegistry": {"registered": True, "threw": None}, "unknownId": True,
                            "otherEvent": True, "itsListener": False},
          "unregisterListener drops exactly the listener's callback")
    p = r["print"]
    check(p["isPromise"], "window.print() returns a promise")
    equal(p["sent"], ["ipc://localhost/plugin%3Awebview%7Cprint"], "print's request")
    equal(p["result"], {"ok": False, "error": refusal("plugin:webview|print")}, "print is refused")
    equal(p["replaced"], "replaced", "the page may put its own print in place")
