"""The default menu bar under Xvfb: its keys, its items and the About panel."""

import json
import os
import time

from harness import Failure, case, check, equal


@case
def close_window_key_ends_the_program(s):
    p = s.start("window.html")
    s.hosted.report(kind="loaded")
    s.screenshot("menu-bar.png")
    s.key("ctrl+w")
    equal(p.wait(), 0, "exit status")
    equal(p.own_stderr(), "", "standard error")


@case
def quit_key_ends_the_program_without_a_close_request(s):
    p = s.start("edit.html")
    s.hosted.report(kind="ready")
    s.key("ctrl+q")
    equal(p.wait(), 0, "exit status")
    s.hosted.no_report(1.0)


@case
def copy_and_paste_move_a_selection_within_the_page(s):
    s.start("edit.html")
    s.hosted.report(kind="ready")
    wid = s.window_id()
    s.key("ctrl+a", wid)
    s.key("ctrl+c", wid)
    s.key("F2", wid)
    time.sleep(0.3)
    s.key("ctrl+v", wid)
    r = s.hosted.report(kind="pasted")
    equal(r["value"], "moved by the clipboard", "pasted text")


def shown_windows(path, title, timeout=10):
    """The widget dumps of the windows with this title, once one exists."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if os.path.exists(path):
            with open(path) as f:
                found = [w for w in map(json.loads, f.read().splitlines()) if w["title"] == title]
            if found:
                return found
        time.sleep(0.2)
    raise Failure(f"no window titled {title!r} was shown")


@case
def about_opens_a_dialog_with_the_name_and_version(s):
    dump = os.path.join(s.home, "widgets.jsonl")
    s.start("window.html", env={"GTK_MODULES": s.tool("widget_dump.so"), "QUILLMARSH_E2E_WIDGETS": dump})
    s.hosted.report(kind="loaded")
    wid = s.window_id()
    # The application menu is the bar's first title; About is its first item.
    s.display.run("xdotool", "mousemove", "--window", wid, "30", "10", "click", "1")
    time.sleep(0.8)
    s.display.run("xdotool", "mousemove", "--window", wid, "50", "36", "click", "1")
    check(s.window_id("About Quillmarsh", timeout=10), "an About dialog")
    s.screenshot("about.png")
    about = shown_windows(dump, "About Quillmarsh")[-1]
    # The name and the version, and nothing else but the dialog's own button.
    equal([t for t in about["labels"] if t != "Close"], ["Quillmarsh", "0.1.0"], "texts shown")
    logos = [i for i in about["images"] if i["kind"] != "pixbuf" or i["visiblePixels"] > 0]
    equal(logos, [], "images that show something (a logo)")


@case
def labels_carry_the_application_name(s):
    p = s.start("window.html", env=s.menu_module_env())
    s.hosted.report(kind="loaded")
    bar = s.menu_labels()
    equal([m["title"] for m in bar], ["Quillmarsh", "File", "Edit", "View", "Window", "Help"], "submenus")
    equal(bar[0]["items"], ["About Quillmarsh", None, "Services", None, "Hide Quillmarsh", "Hide Others", None,
                            "Quit Quillmarsh"], "application submenu")
    equal(bar[1]["items"], ["Close Window"], "File")
    equal(bar[2]["items"], ["Undo", "Redo", None, "Cut", "Copy", "Paste", "Select All"], "Edit")
    equal(bar[4]["items"], ["Minimize", "Zoom", None, "Close Window"], "Window")
    equal(bar[5]["items"], [], "Help")
    check(p.running(), "the program runs")
    equal(p.own_stderr(), "", "standard error")
