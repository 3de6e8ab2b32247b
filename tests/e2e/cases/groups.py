"""The command groups' page scripts in the real engine."""

from harness import case, equal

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
