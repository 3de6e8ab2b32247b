"""URLs as the URL standard reads them, in the real engine: request paths
the engine sends unencoded, and a hosted address written in capitals."""

import os

from harness import Program, case, check, equal

NOT_FOUND = {"ok": False, "error": "Command version not found"}


def expect_paths_reach_the_check(r):
    equal(r["bar"], {"status": 200, "response": "error",
                     "body": '"Command plugin:app|version not allowed by ACL"'}, "raw | in the path")
    equal(r["zz"], {"status": 200, "response": "error", "body": '"Command %zz not found"'}, "/%zz")


@case
def request_paths_are_read_as_the_engine_sends_them(s):
    s.start("url.html")
    r = s.hosted.report(kind="url")
    equal(r["scheme"], NOT_FOUND, "version over the scheme")
    equal(r["fallback"], NOT_FOUND, "version over the fallback")
    expect_paths_reach_the_check(r)


@case
def a_hosted_address_in_capitals_keeps_its_pages_local(s):
    # A build of the program whose hosted address is http://LOCALHOST:port/.
    s.hosted.scenario = "url.html"
    p = Program(os.path.join(s.tools, "quillmarsh_upper_host"), s.display, s.home)
    s.programs.append(p)
    r = s.hosted.report(kind="url", timeout=30)
    equal(r["href"], f"http://localhost:{s.hosted.port}/", "the page loaded")
    equal(r["scheme"], NOT_FOUND, "version over the scheme")
    equal(r["fallback"], NOT_FOUND, "version over the fallback")
    expect_paths_reach_the_check(r)
    check(p.own_stderr() == "", f"standard error: {p.own_stderr()!r}")
