"""The page bridge in the real engine: globals, the wire format, answers and
the fallback."""

import re

from harness import case, check, equal

HIDDEN = {"writable": False, "enumerable": False, "configurable": False}
Z85 = re.compile(r"^[0-9a-zA-Z.\-:+=^!/*?&<>()\[\]{}@%$#]{20}$")


def refused(cmd):
    return f"Command {cmd} not allowed by ACL"


@case
def globals_and_their_attributes(s):
    s.start("probe:globals")
    r = s.hosted.report(kind="globals")
    for name, d in r["window"].items():
        check(d is not None, f"window.{name} is defined")
        equal({k: d[k] for k in HIDDEN}, HIDDEN, f"attributes of window.{name}")
    for name, d in r["internals"].items():
        check(d is not None, f"__NORVA_INTERNALS__.{name} is defined")
        equal({k: d[k] for k in HIDDEN}, HIDDEN, f"attributes of __NORVA_INTERNALS__.{name}")
    equal(r["isNorva"], True, "isNorva")
    check(r["ipcFrozen"], "window.ipc is frozen")
    equal(r["metadata"], {"currentWindow": {"label": "main"}, "currentWebview": {"label": "main"}}, "metadata")
    equal(r["pattern"], {"pattern": "brownfield"}, "pattern")
    check(r["patternFrozen"], "the pattern is frozen")
    equal(r["path"], {"sep": "/", "delimiter": ":"}, "path globals")
    equal(r["unregisterListener"], "function", "unregisterListener")
    equal(r["print"], "function", "window.print")
    equal(r["convertFileSrc"], "asset://localhost/%2Fa%20b%2Fc", "convertFileSrc")
    check(r["callbacksIsMap"], "callbacks is a Map")
    equal(r["iframe"], {"isNorva": "undefined", "internals": "undefined"}, "an iframe gets no scripts")


@case
def payloads_go_with_their_content_type(s):
    s.start("probe:payloads")
    r = {x["name"]: x for x in s.hosted.report(kind="payloads")["results"]}
    json_sent = r["json"]["sent"][0]
    equal(json_sent["headers"]["content-type"], "application/json", "JSON content type")
    equal(json_sent["body"], '{"a":1,"nested":{"k":"v"},"bytes":[1,2]}', "JSON body")
    for name, data in [("buffer", [7, 8, 9]), ("typed", [4, 5]), ("array", [1, 2, 3])]:
        x = r[name]["sent"][0]
        equal(x["headers"]["content-type"], "application/octet-stream", name + " content type")
        equal(x["body"], {"bytes": data}, name + " body")
    for name in r:
        x = r[name]
        equal(x["sent"][0]["method"], "POST", "method")
        equal(x["sent"][0]["url"], "ipc://localhost/plugin%3Awindow%7Cset_title", "address")
        equal(x["result"], {"ok": False, "error": refused("plugin:window|set_title")}, name + " answer")
        for h in ("norva-callback", "norva-error"):
            check(re.match(r"^\d+$", x["sent"][0]["headers"][h]), f"{h} is a number")
        check(Z85.match(x["sent"][0]["headers"]["norva-invoke-key"]), "the key is 20 Z85 characters")


@case
def print_is_refused_without_a_dialog(s):
    s.start("probe:print")
    r = s.hosted.report(kind="print")
    equal(r["sent"][0]["url"], "ipc://localhost/plugin%3Awebview%7Cprint", "print address")
    equal(r["result"], {"ok": False, "error": refused("plugin:webview|print")}, "print answer")
    s.screenshot("after-print.png")
    r = s.display.run("xdotool", "search", "--onlyvisible", "--name", "Print")
    equal(r.stdout.strip(), "", "no print dialog")


@case
def the_key_is_new_each_start_and_shared_across_sites(s):
    first = s.start("probe:key_then_other")
    hosted = s.hosted.report(kind="key")
    other = s.other.report(kind="key")
    check(Z85.match(hosted["key"] or ""), f"key {hosted['key']!r}")
    equal(other["key"], hosted["key"], "the other site's page gets the same key")
    check(other["href"].startswith(s.other.origin), "the other site's page ran")
    first.stop()
    s.start("probe:key")
    again = s.hosted.report(kind="key")
    check(again["key"] != hosted["key"], "a new start makes a new key")


@case
def after_one_failure_the_page_uses_the_fallback(s):
    s.start("probe:fallback")
    r = s.hosted.report(kind="fallback")
    equal(r["first"], {"ok": False, "error": refused("plugin:window|set_title")}, "the first call, resent")
    equal(r["second"], {"ok": False, "error": refused("plugin:event|listen")}, "the second call")
    equal(r["sent"], r["sentAfterFirst"], "no custom-scheme request after the failure")
    check(any("IPC custom protocol failed, Norva will now use the postMessage interface instead" in w
              for w in r["warnings"]), f"the warning: {r['warnings']}")
    equal(r["blocked"], [True, True], "customProtocolIpcBlocked")


@case
def an_array_payload_goes_as_bytes_only_when_every_element_is_one(s):
    s.start("probe:array_payloads")
    r = s.hosted.report(kind="array_payloads")
    results = r["results"]
    for name, data in [("bytes", [0, 127, 255]), ("empty", [])]:
        x = results[name]
        equal(x["sent"], [{"type": "application/octet-stream", "body": {"bytes": data}}], name + " sent")
        equal(x["error"], refused("plugin:window|set_title"), name + " answer")
    for name, index, shown in [("too_big", 1, "300"), ("over", 0, "256"), ("negative", 0, "-1"),
                               ("fraction", 0, "1.5"), ("text", 0, "a"), ("numeric_text", 0, "7"), ("null", 1, "null"),
                               ("hole", 1, "undefined")]:
        x = results[name]
        equal(x["sent"], [], name + ": nothing sent")
        equal(x["pending"], False, name + " settled")
        equal(x["ok"], False, name + " rejected")
        equal(x["error"]["name"], "TypeError", name + " error")
        check(f"element {index} is {shown}" in x["error"]["message"] and "0 to 255" in x["error"]["message"],
              f"{name}: {x['error']['message']!r}")
    equal(r["envelopes"], 0, "no fallback message either")
