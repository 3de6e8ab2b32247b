"""The bridge's fallback entry point in every frame: each message speaks for
the frame that posted it, and its answer runs in that frame alone."""

from harness import case, check, equal

HIDDEN = {"writable": False, "enumerable": False, "configurable": False}
LIMIT = 536870912


def expect_entry_sealed(entry, where):
    equal(entry["descriptor"], HIDDEN, f"attributes of window.ipc, {where}")
    check(entry["frozen"], f"window.ipc is frozen, {where}")
    equal(entry["postMessage"], "function", f"window.ipc.postMessage, {where}")
    equal(entry["messageHandler"], "undefined", f"no other message handler, {where}")
    check(entry["unchanged"], f"page script changed the entry point, {where}: {entry['tries']!r}")
    for name in ("define", "defineMethod"):
        check(entry["tries"][name]["threw"], f"{name} is refused, {where}")


@case
def a_frame_speaks_for_itself_and_hears_its_own_answer(s):
    p = s.start("frames.html")
    r = s.hosted.report(kind="frames", timeout=60)
    cross, same = r["results"]["cross"], r["results"]["same"]
    equal(cross["ready"]["origin"], s.other.origin, "the cross-origin frame")
    equal(same["ready"]["origin"], s.hosted.origin, "the same-origin frame")
    # A subframe of another site is remote; one of the hosted site is local.
    equal(cross["answer"].get("data"), "Command version not allowed by ACL", "cross-origin frame")
    equal(cross["answer"].get("id"), r["error"], "the frame's error identifier")
    equal(same["answer"].get("data"), "Command version not found", "same-origin frame")
    equal(r["own"], "Command version not found", "the main frame's own message")
    equal(r["mainRan"], [], "callbacks of the main frame run for a subframe's answer")
    expect_entry_sealed(r["entry"], "main frame")
    expect_entry_sealed(cross["entry"], "cross-origin frame")
    equal(p.own_stderr(), "", "standard error")


@case
def a_kept_entry_point_of_a_departed_document_is_refused(s):
    p = s.start("to-other-stale.html")
    r = s.other.report(kind="stale", timeout=60)
    equal(r["before"], {"id": 32, "data": "Command version not allowed by ACL"}, "while the child is current")
    check(r["call"]["threw"], f"the kept function still sends: {r['call']!r}")
    equal(r["call"]["name"], "TypeError", "refusal")
    equal(r["after"], {"pending": True}, "an answer reached the child's new document")
    equal(p.own_stderr(), "", "standard error")


@case
def a_fallback_message_above_the_limit_never_leaves_the_page(s):
    p = s.start("too-large.html")
    r = s.hosted.report(kind="too_large", timeout=90)
    d = r["direct"]
    check(d["threw"], f"postMessage accepted {LIMIT + 1} characters")
    equal(d["name"], "RangeError", "refusal")
    equal(d["message"], f"IPC message of {LIMIT + 1} bytes is larger than the limit of {LIMIT} bytes", "message")
    inv = r["invoked"]
    check(not inv["ok"], "the oversized invoke failed")
    check(isinstance(inv["error"], str) and inv["error"].startswith("IPC message of ") and
          inv["error"].endswith(f" bytes is larger than the limit of {LIMIT} bytes"), f"invoke error: {inv!r}")
    equal(r["after"], {"error": "Command version not found"}, "the next message")
    equal(p.own_stderr(), "", "standard error")
