"""Answers that succeed, in the real engine: a test build of the program with
an application command handler answers JSON, bytes and channel messages, over
the custom scheme and over the fallback message handler."""

from harness import Failure, case, check


def short(value, limit=300):
    text = repr(value)
    return text if len(text) <= limit else text[:limit] + f"... ({len(text)} characters)"


def equal(actual, expected, what):
    if actual != expected:
        raise Failure(f"{what}: expected {short(expected)}, got {short(actual)}")

BIG = [f"it's a \\ back-slash #{i}" for i in range(600)]
LONG_TEXT = "x" * 9000
BYTES_1100 = [i % 256 for i in range(1100)]


def run(s, probe):
    s.start(probe, program=s.tool("quillmarsh_answering"))
    return s.hosted.report(kind="answers", timeout=60)


# What both transports agree on. Bytes given as JSON numbers by the fallback
# arrive as an array; over the custom scheme they arrive as an ArrayBuffer.
def expect_common(results):
    equal(results["json"], {"ok": {"json": {"a": [1, "two", None, True], "b": {"c": "é'\\"}}}}, "a JSON object")
    equal(results["string"], {"ok": {"string": "plain text"}}, "a JSON string")
    equal(results["big"], {"ok": {"json": BIG}}, "a JSON text over 10,240 bytes")
    equal(results["echoJson"], {"ok": {"json": {"x": [1, 2]}}}, "a JSON body sent back")
    equal(results["reject"], {"error": {"json": {"code": 7}}}, "a rejection with a JSON value")
    equal(results["later"], {"ok": {"string": "from another thread"}}, "an answer from another thread")
    equal(results["declined"], {"error": {"string": "Command e2e_unknown not found"}}, "a declined command")


def expect_channel(channel, big_bytes):
    equal(channel["answer"], {"ok": {"json": 4}}, "the streaming command's own answer")
    got = channel["got"]
    equal(got.get("0"), {"json": {"n": 1}}, "channel message 0, inline JSON")
    equal(got.get("1"), {"string": LONG_TEXT}, "channel message 1, JSON fetched from the queue")
    equal(got.get("2"), {"arrayBuffer": [1, 2, 3]}, "channel message 2, inline bytes")
    equal(got.get("3"), big_bytes, "channel message 3, bytes fetched from the queue")
    equal(got.get("end"), 4, "the end notice counts the messages")


@case
def answers_over_the_custom_scheme(s):
    r = run(s, "probe:answers")
    check(not r["fallback"] and not r["warnings"], f"the page kept the custom scheme: {r['warnings']}")
    results = r["results"]
    expect_common(results)
    equal(results["bytes"], {"ok": {"arrayBuffer": [0, 1, 127, 128, 255]}}, "bytes")
    equal(results["echoRaw"], {"ok": {"arrayBuffer": [9, 8, 7]}}, "a raw body sent back")
    # A request the shell cannot read is answered in plain text, read as text.
    equal(results["text"], {"error": {"string": "missing Norva-Callback header"}}, "a plain-text answer")
    expect_channel(results["channel"], {"arrayBuffer": BYTES_1100})


@case
def answers_over_the_fallback(s):
    r = run(s, "probe:answers_fallback")
    check(r["fallback"], "the page used the fallback")
    equal(r["sent"], 1, "custom-scheme requests: only the one that failed")
    results = r["results"]
    expect_common(results)
    equal(results["bytes"], {"ok": {"json": [0, 1, 127, 128, 255]}}, "bytes")
    # The fallback carries the body as JSON: the bytes come back as numbers.
    equal(results["echoRaw"], {"ok": {"json": [9, 8, 7]}}, "a raw body sent back")
    expect_channel(results["channel"], {"json": BYTES_1100})
