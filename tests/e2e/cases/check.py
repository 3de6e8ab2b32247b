"""The page request check in the real engine, over both transports and from
the hosted site and another one."""

import json
import re

from harness import case, check, equal


def expect_all_refused(results, commands):
    equal(sorted(results), sorted(commands), "every command answered")
    for cmd in commands:
        equal(results[cmd], {"error": f"Command {cmd} not allowed by ACL"}, cmd)


@case
def every_command_is_refused_from_the_hosted_site(s):
    s.serve_commands()
    commands = s.commands()
    equal(len(commands), 163, "commands in the tables")
    s.start("probe:refusals")
    r = s.hosted.report(kind="refusals", timeout=60)
    expect_all_refused(r["results"], commands)


@case
def every_command_is_refused_over_the_fallback(s):
    s.serve_commands()
    commands = s.commands()
    s.start("fallback-refusals.html")
    r = s.hosted.report(kind="refusals", timeout=90)
    check(r["fallback"], "the page used the fallback")
    equal(r["usedFetchAfterWarmUp"], 1, "custom-scheme requests")
    expect_all_refused(r["results"], commands)


@case
def every_command_is_refused_from_another_site(s):
    s.serve_commands()
    commands = s.commands()
    s.start("to-other-refusals.html")
    r = s.other.report(kind="refusals", timeout=60)
    check(r["href"].startswith(s.other.origin), "ran on the other site")
    expect_all_refused(r["results"], commands)
    s2 = s.other.report(kind="refusals", timeout=90)
    check(s2["fallback"], "the second run used the fallback")
    expect_all_refused(s2["results"], commands)


@case
def commands_without_the_prefix(s):
    s.hosted.routes["/commands.json"] = (200, '["version", "plugin:", "plugin", "plugin:__NORVA_CHANNEL__|fetchx"]',
                                         "application/json", ())
    s.other.routes["/commands.json"] = s.hosted.routes["/commands.json"]
    s.start("to-other-refusals.html")
    local = s.hosted.report(kind="refusals")["results"]
    equal(local["version"], {"error": "Command version not found"}, "version, hosted")
    equal(local["plugin"], {"error": "Command plugin not found"}, "plugin, hosted")
    equal(local["plugin:"], {"error": "Command plugin: not allowed by ACL"}, "plugin:, hosted")
    equal(local["plugin:__NORVA_CHANNEL__|fetchx"],
          {"error": "Command plugin:__NORVA_CHANNEL__|fetchx not allowed by ACL"}, "fetch with more")
    remote = s.other.report(kind="refusals")["results"]
    equal(remote["version"], {"error": "Command version not allowed by ACL"}, "version, other site")


@case
def the_channel_fetch_reaches_its_group(s):
    s.start("probe:channel_fetch")
    report = s.hosted.report(kind="channel_fetch")
    r = report["results"]
    equal(r["none"], {"ok": False, "error": "missing channel id header"}, "no header")
    equal(r["abc"], {"ok": False, "error": "missing channel id header"}, "abc")
    equal(r["number"], {"ok": False, "error": "data not found"}, "a number")
    equal(r["collide"], {"ok": False, "error": "data not found"}, "extra headers in other cases")
    sent = report["headersSent"]
    equal(sorted(sent["none"][0]), ["content-type", "norva-callback", "norva-error", "norva-invoke-key"],
          "no extra headers: the bridge's four")
    collide = sent["collide"][0]
    equal(sorted(collide), ["content-type", "norva-callback", "norva-channel-id", "norva-error", "norva-invoke-key",
                            "x-extra"], "extra headers join the bridge's")
    equal((collide["content-type"], collide["x-extra"], collide["norva-channel-id"]), ("application/json", "y", "12345"),
          "the bridge's content type replaces the page's")
    check(collide["norva-error"] != "7" and re.match(r"^\d+$", collide["norva-error"]), "the bridge's error identifier")
    equal(collide["norva-invoke-key"], sent["none"][0]["norva-invoke-key"], "the bridge's key")


@case
def a_wrong_key_gets_no_answer_and_one_line(s):
    p = s.start("probe:wrong_key")
    r = s.hosted.report(kind="wrong_key", timeout=30)
    equal(r["bad"], "pending", "the wrong-key request")
    equal(r["good"], {"ok": False, "error": "Command plugin:app|version not allowed by ACL"}, "before")
    equal(r["after"], {"ok": False, "error": "Command plugin:app|version not allowed by ACL"}, "after")
    err = p.own_stderr()
    lines = [l for l in err.splitlines() if l.strip()]
    equal(len(lines), 1, f"standard error lines: {err!r}")
    check(r["key"] not in err and r["wrong"] not in err, "no key on standard error")


@case
def requests_left_open_past_their_budget_end_oldest_first(s):
    p = s.start("probe:open_requests", program=s.tool("quillmarsh_answering"), args=("small-open-budget",))
    r = s.hosted.report(kind="open_requests", timeout=30)
    refused = {"ok": False, "error": "Command plugin:app|version not allowed by ACL"}
    equal(r["first"], refused, "before")
    equal(r["within"], ["pending"] * 4, "within the budget no wrong key is answered")
    # A network error, which no callback of the bridge sees; the newest stay open.
    equal(r["past"], ["TypeError"] * 2 + ["pending"] * 4, "past the budget")
    equal(r["after"], refused, "the next call")
    equal(r["last"], r["past"], "after the next call")
    lines = [l for l in p.own_stderr().splitlines() if l.strip()]
    equal(len(lines), 6, f"one line per wrong key: {lines!r}")
    check(all("bridge key did not match" in l for l in lines), f"standard error: {lines!r}")


NESTING = "JSON nesting is deeper than the limit of 1000 levels"
REFUSED = {"ok": False, "error": "Command plugin:app|version not allowed by ACL"}


def run_on_both_transports(s, probe, timeout):
    """Runs a probe that sends over the scheme, then over the fallback, and
    checks what its runs share: the ordinary calls answered, a quiet console
    and standard error, the program alive. Returns the report."""
    p = s.start("probe:" + probe)
    r = s.hosted.report(kind=probe, timeout=timeout, program=p)
    equal(r["first"], REFUSED, "before")
    equal(r["switched"], REFUSED, "the first call over the fallback")
    equal(r["errors"], [], "the page's console errors")
    check(p.running(), "the program still runs")
    equal(p.own_stderr(), "", "standard error")
    return r


@case
def bodies_nested_past_the_limit_are_refused_on_both_transports(s):
    r = run_on_both_transports(s, "deep_bodies", 90)
    too_deep = {"status": 500, "contentType": "text/plain", "response": None, "body": NESTING}
    cases = {
        "1000": ({"status": 200, "contentType": "application/json", "response": "error",
                  "body": json.dumps(REFUSED["error"])}, REFUSED),
        "1001": (too_deep, {"ok": False, "error": NESTING}),
        "200000": (too_deep, {"ok": False, "error": NESTING}),
    }
    for levels, (over_scheme, over_fallback) in cases.items():
        equal(r["scheme"][levels], {"answer": over_scheme, "next": REFUSED}, f"{levels} levels over the scheme")
        equal(r["fallback"][levels], {"answer": over_fallback, "next": REFUSED}, f"{levels} levels over the fallback")
    equal(r["fallbackCalls"], 3, "the calls after each envelope took the fallback")


@case
def large_bodies_under_and_over_the_limit(s):
    p = s.start("probe:large_bodies")
    r = s.hosted.report(kind="large_bodies", timeout=280)
    refused = {"ok": False, "error": "Command plugin:app|version not allowed by ACL"}
    equal(r["first"], refused, "before")
    equal(r["under"], refused, "a 24 MiB body")
    equal(r["over"], {"status": 500, "contentType": "text/plain", "response": None,
                      "body": "request body is larger than the limit of 536870912 bytes"}, "a body past 512 MiB")
    equal(r["after"], refused, "the next call")
    check(p.running(), "the program still runs")
    equal(p.own_stderr(), "", "standard error")


@case
def a_wrong_key_with_a_large_body_is_dropped_unparsed(s):
    p = s.start("probe:wrong_key_large_body")
    r = s.hosted.report(kind="wrong_key_large_body", timeout=60)
    equal(r["bad"], "pending", "the wrong-key request")
    equal(r["after"], {"ok": False, "error": "Command plugin:app|version not allowed by ACL"}, "the next call")
    lines = [l for l in p.own_stderr().splitlines() if l.strip()]
    equal(len(lines), 1, f"standard error lines: {lines!r}")
