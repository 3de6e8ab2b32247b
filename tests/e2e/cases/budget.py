"""What the requests in flight may hold together: a body that grows past the
budget when parsed is refused on each transport, while a real page's large
payload passes. Large and slow, so kept apart from the sanitizer run."""

from harness import case, equal
from cases.check import REFUSED, run_on_both_transports

BUDGET = "IPC request needs more memory than the budget of 2147483648 bytes that requests in flight share"


@case
def an_expanding_body_is_refused_on_both_transports(s):
    r = run_on_both_transports(s, "expanding_bodies", 280)
    equal(r["scheme"], {"expanding": {"status": 500, "contentType": "text/plain", "response": None, "body": BUDGET},
                        "next": REFUSED, "file": REFUSED}, "over the scheme")
    equal(r["fallback"], {"expanding": {"ok": False, "error": BUDGET}, "next": REFUSED, "file": REFUSED},
          "over the fallback")
    equal(r["fallbackCalls"], 2, "the calls after the envelope took the fallback")
