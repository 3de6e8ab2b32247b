"""What the requests in flight may hold together: a body that grows past the
budget when parsed is refused on each transport, while a real page's large
payload passes. Large and slow, so kept apart from the sanitizer run."""

from harness import case, check, equal

BUDGET = "IPC request needs more memory than the budget of 2147483648 bytes that requests in flight share"


@case
def an_expanding_body_is_refused_on_both_transports(s):
    p = s.start("probe:expanding_bodies")
    r = s.hosted.report(kind="expanding_bodies", timeout=280, program=p)
    refused = {"ok": False, "error": "Command plugin:app|version not allowed by ACL"}
    equal(r["first"], refused, "before")
    equal(r["scheme"], {"expanding": {"status": 500, "contentType": "text/plain", "response": None, "body": BUDGET},
                        "next": refused, "file": refused}, "over the scheme")
    equal(r["switched"], refused, "the first call over the fallback")
    equal(r["fallback"], {"expanding": {"ok": False, "error": BUDGET}, "next": refused, "file": refused},
          "over the fallback")
    equal(r["fallbackCalls"], 2, "the calls after the envelope took the fallback")
    equal(r["errors"], [], "the page's console errors")
    check(p.running(), "the program still runs")
    equal(p.own_stderr(), "", "standard error")
